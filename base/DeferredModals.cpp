#include "base/DeferredModals.h"

#include "base/ServerText.h"

#include <QDebug>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// The start of a text, at most so many lines and characters of it, with an ellipsis when
// that is not the whole text.
QString startOf(const QString& text, int lines, int characters)
{
    int end = 0;
    for (int line = 0; line < lines && end >= 0; ++line)
        end = text.indexOf(QLatin1Char('\n'), end + (line > 0 ? 1 : 0));
    int cut = end < 0 ? text.size() : end;
    cut = std::min(cut, characters);
    return cut >= text.size() ? text : text.left(cut) + QChar(0x2026);
}

} // namespace

DeferredModals::DeferredModals(QObject* parent)
    : QObject(parent)
{
}

void DeferredModals::post(const QString& what, std::function<void()> show)
{
    if (m_waiting.size() >= MaxWaiting) {
        qWarning() << "DeferredModals::post() - too many boxes waiting; not shown:" << what;
        return;
    }
    m_waiting.append(qMakePair(what, std::move(show)));
    // While one is open, the loop below takes the new one up when it closes.
    if (m_running || m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, &DeferredModals::runWaiting);
}

void DeferredModals::runWaiting()
{
    m_scheduled = false;
    if (m_running)
        return;
    m_running = true;
    const QPointer<DeferredModals> self(this);
    while (!m_waiting.isEmpty()) {
        const std::function<void()> show = m_waiting.takeFirst().second;
        show();
        // The owner, and this queue with it, may have gone while the box was open.
        if (!self)
            return;
    }
    m_running = false;
}

void DeferredModals::postMessage(QMessageBox::Icon icon, const QString& title, const QString& text,
                                 const QString& informativeText, QWidget* parent, const QString& styleSheet)
{
    const QPointer<QWidget> owner(parent);
    // A box that has to be dropped is at least in the log, with what it would have said.
    post(informativeText.isEmpty() ? text : text + QLatin1Char(' ') + informativeText,
         [icon, title, text, informativeText, owner, styleSheet] {
             // On the heap: a parent that goes while the box waits takes it along.
             const QPointer<QMessageBox> box = newPlainMessageBox(icon, title, text, informativeText, owner.data());
             if (!styleSheet.isEmpty())
                 box->setStyleSheet(styleSheet);
             box->raise();
             box->exec();
             delete box.data();
         });
}

QMessageBox* DeferredModals::newPlainMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                                                const QString& informativeText, QWidget* parent)
{
    auto* box = new QMessageBox(icon, title, QString(), QMessageBox::Ok, parent);
    // A message box is as tall as its texts: each shows no more than a third of the screen
    // holds, and a text cut short is whole in the box's details, which scroll.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const int screenHeight = screen ? screen->availableGeometry().height() : 768;
    const int lines = std::max(4, screenHeight / 3 / std::max(1, box->fontMetrics().lineSpacing()));
    const int characters = lines * CharactersPerLine;
    const QString shownText = startOf(text, lines, characters);
    const QString shownInformative = startOf(informativeText, lines, characters);
    box->setText(ServerText::forAutoText(shownText));
    box->setInformativeText(ServerText::forAutoText(shownInformative));
    QStringList whole;
    if (shownText != text)
        whole << text;
    if (shownInformative != informativeText)
        whole << informativeText;
    if (!whole.isEmpty())
        box->setDetailedText(whole.join(QStringLiteral("\n\n")));
    return box;
}

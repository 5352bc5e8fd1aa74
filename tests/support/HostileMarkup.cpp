/*
 * Builds markup that names a bait file, collects what a user would read of a text in a widget, and
 * judges the result. The fixture's inotify watch runs from construction, while lookAt and
 * lookAtModal fill a SeenText by reading the text first and painting the window after it.
 * problemSeeing then weighs that record together with the bait. Asking about the bait uses up its
 * pending events, so it belongs after the painting.
 */
#include "support/HostileMarkup.h"

#include "base/SafeTextDocument.h"
#include "support/ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QMessageBox>
#include <QStringList>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace vutest {

// A failure at any step leaves m_watch at -1, which isReady() reports, so a test must ask it
// before relying on the bait.
HostileMarkup::HostileMarkup()
{
    QFile bait(baitPath());
    if (!bait.open(QIODevice::WriteOnly) || bait.write("GIF89a not really a picture") < 0)
        return;
    // The bait is written and closed before the watch exists, so the fixture's own opening is not
    // counted.
    bait.close();
    // Without IN_NONBLOCK the loop in baitOpened() would wait for ever once the events ran out.
    m_watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_watch >= 0 && inotify_add_watch(m_watch, QFile::encodeName(baitPath()).constData(), IN_OPEN) < 0) {
        ::close(m_watch);
        m_watch = -1;
    }
}

HostileMarkup::~HostileMarkup()
{
    if (m_watch >= 0)
        ::close(m_watch);
}

QString HostileMarkup::baitPath() const
{
    return m_dir.filePath(QStringLiteral("bait.gif"));
}

QStringList HostileMarkup::names()
{
    return { QStringLiteral("bold"),  QStringLiteral("link"),        QStringLiteral("device"),
             QStringLiteral("image"), QStringLiteral("style sheet"), QStringLiteral("background") };
}

QString HostileMarkup::text(const QString& name) const
{
    const QString bait = baitPath();
    if (name == QLatin1String("bold"))
        return QStringLiteral("<b>x</b>");
    if (name == QLatin1String("link"))
        return QStringLiteral("<a href=\"file:///etc/passwd\">x</a>");
    if (name == QLatin1String("device"))
        return QStringLiteral("<img src=\"/dev/zero\">");
    if (name == QLatin1String("image"))
        return QStringLiteral("<img src=\"%1\"> x").arg(bait);
    if (name == QLatin1String("style sheet"))
        return QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"%1\"></head><body>x</body></html>")
            .arg(bait);
    // One arg() call fills both places of %1, so the bait is named as an attribute and as a style.
    // An unknown name gets past all these tests and gives a null string.
    if (name == QLatin1String("background"))
        return QStringLiteral("<table background=\"%1\"><tr><td style=\"background-image:url(%1)\">x</td></tr></table>")
            .arg(bait);
    return QString();
}

bool HostileMarkup::baitOpened()
{
    bool opened = false;
    char buffer[4096];
    // The watch asks for openings alone, so the events need no decoding; reading goes on until the
    // queue is empty, and several openings count as one answer.
    while (m_watch >= 0 && ::read(m_watch, buffer, sizeof buffer) > 0)
        opened = true;
    // Both are read each time, so that neither reports an old opening later.
    return m_pipe.opened() || opened;
}

// AutoText follows Qt's own guess: "a < b" stays as it is, while "<b>x</b>" is read as markup and
// gives "x".
QString shownText(const QString& text, int textFormat)
{
    const bool markup = textFormat == Qt::RichText || (textFormat == Qt::AutoText && Qt::mightBeRichText(text));
    if (!markup)
        return text;
    // Read as a widget would, through a document that loads nothing, so that reading it
    // here opens nothing either.
    SafeTextDocument document;
    // The qualified name calls Qt's own setHtml, even if the derived class declares one of that
    // name.
    document.QTextDocument::setHtml(text);
    return document.toPlainText();
}

QString shownText(const QLabel* label)
{
    return shownText(label->text(), label->textFormat());
}

bool paintAndAnswer(QWidget* widget)
{
    widget->show();
    // grab() lays out and paints before it returns, so the timer set after it can fire only if the
    // loop gets going again once that work is done.
    widget->grab();
    bool answered = false;
    QTimer::singleShot(0, widget, [&answered] { answered = true; });
    return QTest::qWaitFor([&answered] { return answered; }, 5000);
}

QString showToolTip(QWidget* widget, const QString& tip)
{
    QToolTip::showText(widget->mapToGlobal(QPoint(1, 1)), tip, widget);
    QString shown;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // QTipLabel is private to Qt, so it is told by its class name. A hidden tip left from
        // before is passed over, which keeps the result null when nothing came up.
        if (top->inherits("QTipLabel") && top->isVisible()) {
            top->grab();
            shown = shownText(qobject_cast<QLabel*>(top));
        }
    }
    QToolTip::hideText();
    return shown;
}

QString shownBoxText(const QWidget* box)
{
    QStringList parts;
    // These are the object names Qt gives the labels; a box without informative text has no second
    // label and yields one part.
    for (const char* name : { "qt_msgbox_label", "qt_msgbox_informativelabel" }) {
        if (const auto* label = box->findChild<QLabel*>(QLatin1String(name)))
            parts << shownText(label);
    }
    return parts.join(QLatin1Char('\n'));
}

QString shownWidgetText(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return shownText(label);
    // This comes before the general search, which would also gather the label that holds the box's
    // icon.
    if (qobject_cast<const QMessageBox*>(widget))
        return shownBoxText(widget);
    QStringList parts;
    for (const QLabel* label : widget->findChildren<QLabel*>())
        parts << shownText(label);
    return parts.join(QLatin1Char('\n'));
}

SeenText lookAt(QWidget* widget, const QString& shown)
{
    SeenText seen;
    if (!widget)
        return seen;
    seen.found = true;
    seen.shown = shown;
    QWidget* window = widget->window();
    seen.answered = paintAndAnswer(window);
    // The size is taken after painting, when showing the window has settled its layout.
    seen.windowSize = window->size();
    seen.screen = window->screen()->availableGeometry();
    if (const auto* box = qobject_cast<const QMessageBox*>(window)) {
        seen.details = box->detailedText();
        for (const QAbstractButton* button : box->buttons())
            seen.buttons << button->text();
    }
    return seen;
}

SeenText lookAt(QWidget* widget)
{
    // The null test must come first, since the argument shownWidgetText(widget) would be worked
    // out before lookAt could turn a null away.
    return widget ? lookAt(widget, shownWidgetText(widget)) : SeenText();
}

SeenText lookAtModal(const std::function<void()>& open, const QString& closeWith)
{
    SeenText seen;
    // The answerer is set up before open(), which may not return until the modal window closes.
    // The look is taken before the button is pressed, as the press may destroy the window.
    ModalAnswerer answer([&seen, closeWith](QWidget* modal) {
        seen = lookAt(modal);
        ModalAnswerer::pressButton(modal, closeWith);
    });
    open();
    // If no window was answered in time, the empty record has found false, which problemSeeing()
    // reports as text not shown.
    if (!QTest::qWaitFor([&answer] { return answer.answered(); }, 10000))
        return SeenText();
    return seen;
}

void addServerTextRows(const QStringList& places)
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("markup");
    for (const QString& place : places) {
        // Two places give twelve rows. The "markup" column holds only the text's name, because the
        // markup itself needs a fixture's bait path; text() makes it.
        for (const QString& name : HostileMarkup::names())
            QTest::newRow(qPrintable(place + QStringLiteral(", ") + name)) << place << name;
    }
}

// The first problem found is the one told. If a window renders "<b>x</b>" as bold, the answer is
// "shown instead: x". An earlier failure returns before the bait is asked, so its events stay
// pending.
QString problemSeeing(const SeenText& seen, const QString& text, HostileMarkup& hostile)
{
    if (!seen.found)
        return QStringLiteral("the text was not shown");
    if (!seen.shown.contains(text))
        return QStringLiteral("shown instead: ") + seen.shown;
    if (!seen.answered)
        return QStringLiteral("the event loop did not answer");
    if (hostile.baitOpened())
        return QStringLiteral("the bait file was opened");
    return QString();
}

} // namespace vutest

#include "base/MessageBoxTexts.h"

#include "base/LayoutRuns.h"
#include "base/ServerText.h"

#include <QMessageBox>
#include <QScreen>
#include <QStringList>
#include <QTextEdit>

#include <algorithm>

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

// Whether a text holds a word wider than many lines: a text edit that breaks lines at
// words looks for its end again for every line it breaks out of it.
bool holdsLongWord(const QString& text)
{
    const QVector<LayoutRuns::Addition> additions = LayoutRuns::plan(text, LayoutRuns::Words::Broken).additions;
    return std::any_of(additions.cbegin(), additions.cend(), [](const LayoutRuns::Addition& addition) {
        return addition.character == LayoutRuns::BreakCharacter;
    });
}

} // namespace

void MessageBoxTexts::set(QMessageBox* box, const QString& text, const QString& informativeText)
{
    const QWidget* parent = box->parentWidget();
    const QScreen* screen = parent ? parent->screen() : box->screen();
    const int screenHeight = screen ? screen->availableGeometry().height() : 768;
    // The third of the screen is shared between the texts that are given.
    const int texts = (text.isEmpty() ? 0 : 1) + (informativeText.isEmpty() ? 0 : 1);
    const int lines
        = std::max(4, screenHeight / 3 / std::max(1, box->fontMetrics().lineSpacing()) / std::max(1, texts));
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
    if (whole.isEmpty())
        return;
    const QString details = whole.join(QStringLiteral("\n\n"));
    box->setDetailedText(details);
    // The details are the box's own text edit, which copies what it holds: nothing is added
    // to their text. Where it holds a long word, their lines break anywhere instead, at the
    // cost of ordinary text.
    if (holdsLongWord(details)) {
        if (auto* edit = box->findChild<QTextEdit*>())
            edit->setWordWrapMode(QTextOption::WrapAnywhere);
    }
}

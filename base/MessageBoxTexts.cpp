#include "base/MessageBoxTexts.h"

#include "base/ServerText.h"

#include <QMessageBox>
#include <QScreen>
#include <QStringList>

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
    if (!whole.isEmpty())
        box->setDetailedText(whole.join(QStringLiteral("\n\n")));
}

#pragma once

#include <QString>

class QMessageBox;

// The texts of a message box that may hold the server's words. A message box is as tall as
// its texts, and a text without blanks as wide as it is long: its texts show together no more
// than a third of the screen holds, and a text cut short is whole in the box's details, which
// scroll (where the details hold runs that cost Qt's layout more than their length, a text
// box of ours that adds what their layout needs shows them; the box copies them as they came).
// Texts that fit show as they are, as plain text (ServerText::forAutoText).
class MessageBoxTexts
{
public:
    // The characters shown of each line the box holds.
    static constexpr int CharactersPerLine = 80;

    // Sets the box's text and informative text; when either is cut short, the box's
    // details hold the whole of what was cut.
    static void set(QMessageBox* box, const QString& text, const QString& informativeText = QString());
};

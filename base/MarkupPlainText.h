#pragma once

#include <QString>

// The text of markup without its tags, for markup past the largest bound of what is laid
// out as markup (BoundedMarkup): read in one pass, in time in proportion to its length. What
// a head, a style sheet, a script or a title holds is left out, comments too; references to
// markup characters, blanks and numbered characters are resolved; blanks run together
// outside preformatted text; a block or a line break starts a new line, at most MaxLines of
// them (past that, a blank), so that the text stays far from the height at which Qt's layout
// stops returning.
class MarkupPlainText
{
public:
    static constexpr int MaxLines = 1 << 16;

    static QString of(const QString& markup);
};

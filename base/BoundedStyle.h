#pragma once

#include "base/MarkupStyle.h"

#include <QSet>
#include <QString>

// Style read from the server's markup (MarkupStyle), written out again for Qt's reader in a
// plain form that names nothing outside the markup and keeps every length within its bound:
// - only the properties that Qt's documents use are written, each value as Qt reads it (a
//   name, a number and its unit, a colour, a quoted word of plain characters, a colour
//   function); a declaration with any other value is left out, and so is a picture (url(),
//   of a background or anywhere else);
// - each length within its bound (StyleLengths), and the lengths that make a document
//   taller (top and bottom margins, paddings and borders, line heights) or wider (those at
//   the sides, indents, the spacing of letters and words) scaled by the document's scales
//   (MarkupExtent) when what they add up to would be too tall or too wide; font sizes by the
//   smaller of the two;
// - floating left out where the document may have no more floating tables;
// - at most MaxFontFamilies different font families (or font shorthands) in a document: Qt
//   compares the text format of each with that of every other (their families hash alike),
//   so that twenty thousand cost it seconds; further ones are left out;
// - selectors written plainly, those that cannot be left out.
// Within these bounds a style means what it meant.
class BoundedStyle
{
public:
    struct Bounds
    {
        qreal height = 1;
        qreal width = 1;
        bool floats = true;
        // The font families written so far in the document, where they are bounded.
        QSet<QString>* fontFamilies = nullptr;
    };
    static constexpr int MaxFontFamilies = 256;

    // Whether a font family (as a key of its own, lower case) may be written: it was written
    // before, or the document has room for another.
    static bool keepFontFamily(const QString& key, QSet<QString>* families);

    static QString declarations(const QVector<MarkupStyle::Declaration>& declarations, const Bounds& bounds);
    static QString sheet(const QVector<MarkupStyle::Rule>& rules, const Bounds& bounds);
};

#pragma once

#include "base/MarkupStyle.h"

#include <QString>
#include <QVector>

// The lengths of the server's markup as Qt's rich-text reader takes them (which values it
// reads for which property, in which unit, how a later declaration overrides an earlier one),
// and the bound each is kept within. Qt lays a document out with coordinates that stop
// working past about 8.4 million pixels (it then never returns), so no single value may
// come near that; what they add up to is bounded by MarkupExtent. The bounds are far past
// what documents use.
class StyleLengths
{
public:
    // Margins, paddings, indents and the spacing of letters and words, in pixels either way.
    static constexpr qreal MaxBox = 1000;
    // Borders and a table's cell spacing and padding, in pixels.
    static constexpr qreal MaxBorder = 100;
    // Font sizes.
    static constexpr qreal MaxFontPoints = 150;
    static constexpr int MaxFontPixels = 200;
    // Line heights: in pixels, and in per cent of the font's own.
    static constexpr qreal MaxLinePixels = 500;
    static constexpr qreal MaxLinePercent = 1000;
    // Widths and heights of tables, cells and rules, in pixels.
    static constexpr qreal MaxWidth = 10000;
    // Levels of indent (each 40 pixels).
    static constexpr int MaxIndent = 100;
    // Pixels assumed for one em and one ex where they bound a value: a value in em or ex is
    // bounded as the same number of pixels would be, divided by these.
    static constexpr qreal EmPixels = 16;
    static constexpr qreal ExPixels = 8;

    enum class Unit : quint8
    {
        Pixels,
        Em,
        Ex,
    };
    struct Length
    {
        qreal value = 0;
        Unit unit = Unit::Pixels;
        qreal pixels(qreal em) const;
    };

    // A margin's, padding's or border's value as Qt reads it (pixels, em or ex; a value it
    // cannot read is 0), and the same within the bound (MaxBox, or MaxBorder for a border).
    static Length boxLength(const MarkupStyle::Value& value);
    static Length bounded(Length length, qreal max);
    // The value written for a length: its number, then its unit.
    static QString write(const Length& length);

    // A font size in pixels, as Qt reads a value of font-size: 0 when it reads none.
    static qreal fontPixels(const MarkupStyle::Value& value);
    // The value of a font size within its bound, and what it adds to the usual size scaled;
    // the value itself where Qt reads none.
    static MarkupStyle::Value boundedFontSize(const MarkupStyle::Value& value, qreal scale);
    // The usual size of text, in points and pixels.
    static constexpr qreal UsualFontPoints = 12;
    // The value that a font shorthand reads as its size, or -1.
    static int fontSizeIndex(const QVector<MarkupStyle::Value>& values);

    // A number as Qt reads the text of one (QString::toDouble): whether it reads, and the
    // number it gives all the same (infinite past the largest).
    static bool readNumber(const QString& text, qreal* number);
    // A number written plainly (no exponent), as Qt reads it back.
    static QString number(qreal value);

    // The box of an element's declarations, as Qt extracts it: each side's margin, padding
    // and border width (later declarations override earlier ones), in pixels for the font of
    // the declarations themselves (em of the given size when they set none).
    struct Box
    {
        qreal margin[4] = { 0, 0, 0, 0 }; // top, right, bottom, left
        qreal padding[4] = { 0, 0, 0, 0 };
        qreal border[4] = { 0, 0, 0, 0 };
        bool marginSet[4] = { false, false, false, false };
    };
    static Box box(const QVector<MarkupStyle::Declaration>& declarations, qreal em);

    // The rest of what an element's declarations set that makes its text taller or its lines
    // shorter: the font size (pixels, 0 if none), the line height (in per cent of the font's
    // own, and in pixels added), the spacing of letters (pixels added to each), indents, and
    // whether blanks and line breaks are kept.
    struct Text
    {
        qreal fontPixels = 0;
        qreal linePercent = 0; // 0 if none set
        qreal linePixels = 0;
        qreal letterSpacing = 0;
        qreal wordSpacing = 0;
        qreal textIndent = 0;
        int blockIndent = 0;
        int listIndent = 0;
        // Whether blanks and line breaks are kept, and whether lines do not wrap: -1 when not
        // set here.
        int keepsLines = -1;
        int noWrap = -1;
        bool floats = false;
    };
    static Text text(const QVector<MarkupStyle::Declaration>& declarations);
};

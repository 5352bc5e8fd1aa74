/*
 * Turns the declarations of a markup element into bounded numbers that a layout estimate can add
 * up, and writes bounded values back as style text. text() and box() walk the declarations in
 * order and overwrite what an earlier one set. A box value goes through boxLength(), which reads
 * number and unit, then bounded(), then Length::pixels(); a font size goes through fontPixels().
 * box() runs text() over the same declarations first, because the font size found there decides
 * what an em is worth. write(), number() and boundedFontSize() go the other way, from numbers to
 * text. Nothing is kept between calls.
 */
#include "base/StyleLengths.h"

#include <cmath>

namespace {

using Kind = MarkupStyle::Kind;
using Value = MarkupStyle::Value;

// Qt's reader reads a font size in pixels as a whole number, in points as any number.
bool readWhole(const QString& text, int* number)
{
    // toInt refuses a fraction, so "12.5" fails and leaves 0 in number; callers look at the result
    // before they use it.
    bool ok = false;
    *number = text.toInt(&ok);
    return ok;
}

// These values index the margin, padding and border arrays of Box, and the name tables in
// isBorderWidth and isSideProperty list their sides in the same order. Changing the order here
// means changing all of them.
enum Side
{
    Top,
    Right,
    Bottom,
    Left,
};

// Values for the four sides, as a shorthand of one to four values gives them.
template<typename T> void fourSides(const QVector<T>& values, T* sides)
{
    // Values past the fourth are ignored.
    const int count = qMin(values.size(), 4);
    // With no values the caller's array stays as it was.
    if (count == 0)
        return;
    // Each further value overrides part of what the ones before it filled in, so the steps must
    // run in this order. "1px 2px 3px" gives top 1, right 2, bottom 3 and left 2; a fourth value
    // then replaces the left that the second one set.
    T taken[4] = { values.at(0), values.at(0), values.at(0), values.at(0) };
    if (count >= 2)
        taken[Right] = taken[Left] = values.at(1);
    if (count >= 3)
        taken[Bottom] = values.at(2);
    if (count == 4)
        taken[Left] = values.at(3);
    for (int i = 0; i < 4; ++i)
        sides[i] = taken[i];
}

// The size is a factor of EmPixels: "large" gives 1.2 * 16 = 19.2 pixels. A word outside the
// table, "x-small" for example, gives 0, which callers take as no size.
qreal fontKeywordPixels(const QString& keyword)
{
    static const struct
    {
        const char* name;
        qreal factor;
    } keywords[] = { { "small", 0.8 }, { "medium", 1 }, { "large", 1.2 }, { "x-large", 1.5 }, { "xx-large", 2.4 } };
    for (const auto& entry : keywords) {
        if (keyword.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.factor * StyleLengths::EmPixels;
    }
    return 0;
}

// Here the side stands in the middle of the name, where the prefix match of isSideProperty cannot
// find it. side is written only on a match.
bool isBorderWidth(const QString& property, int* side)
{
    static const char* const names[]
        = { "border-top-width", "border-right-width", "border-bottom-width", "border-left-width" };
    for (int i = 0; i < 4; ++i) {
        if (property == QLatin1String(names[i])) {
            *side = i;
            return true;
        }
    }
    return false;
}

// What follows the prefix must be exactly one of the sides: with the prefix "border",
// "border-left" matches and gives 3, while "border-left-width" and "border-left-color" do not.
bool isSideProperty(const QString& property, const char* prefix, int* side)
{
    static const char* const sides[] = { "-top", "-right", "-bottom", "-left" };
    const QLatin1String start(prefix);
    if (!property.startsWith(start))
        return false;
    for (int i = 0; i < 4; ++i) {
        if (property.midRef(start.size()) == QLatin1String(sides[i])) {
            *side = i;
            return true;
        }
    }
    return false;
}

// The words Qt's style reader knows, in the order of the numbers it keeps them as: where a
// length is read, a known word reads as its number.
int knownWord(const QString& word)
{
    // The position of a word is its value, so inserting, removing or reordering entries changes
    // the lengths that boxLength() reports for the words after it.
    static const char* const words[] = { "normal",
                                         "pre",
                                         "nowrap",
                                         "pre-line",
                                         "pre-wrap",
                                         "small",
                                         "medium",
                                         "large",
                                         "x-large",
                                         "xx-large",
                                         "italic",
                                         "oblique",
                                         "bold",
                                         "underline",
                                         "overline",
                                         "line-through",
                                         "sub",
                                         "super",
                                         "left",
                                         "right",
                                         "top",
                                         "bottom",
                                         "center",
                                         "native",
                                         "solid",
                                         "dotted",
                                         "dashed",
                                         "dot-dash",
                                         "dot-dot-dash",
                                         "double",
                                         "groove",
                                         "ridge",
                                         "inset",
                                         "outset",
                                         "wave",
                                         "middle",
                                         "auto",
                                         "always",
                                         "none",
                                         "transparent",
                                         "disc",
                                         "circle",
                                         "square",
                                         "decimal",
                                         "lower-alpha",
                                         "upper-alpha",
                                         "lower-roman",
                                         "upper-roman",
                                         "small-caps",
                                         "uppercase",
                                         "lowercase",
                                         "window-text",
                                         "button",
                                         "light",
                                         "midlight",
                                         "dark",
                                         "mid",
                                         "text",
                                         "bright-text",
                                         "button-text",
                                         "base",
                                         "window",
                                         "shadow",
                                         "highlight",
                                         "highlighted-text",
                                         "link",
                                         "link-visited",
                                         "alternate-base",
                                         "disabled",
                                         "active",
                                         "selected",
                                         "on",
                                         "off" };
    for (int i = 0; i < int(sizeof words / sizeof *words); ++i) {
        // Numbers start at 1, which leaves 0 for a word that is not in the list: "normal" is 1,
        // "auto" is 37.
        if (word.compare(QLatin1String(words[i]), Qt::CaseInsensitive) == 0)
            return i + 1;
    }
    return 0;
}

} // namespace

// An ex counts as half an em, in step with ExPixels being half of EmPixels: 2ex with an em of 16
// is 16 pixels. For a value in pixels em plays no part.
qreal StyleLengths::Length::pixels(qreal em) const
{
    switch (unit) {
    case Unit::Em:
        return value * em;
    case Unit::Ex:
        return value * em / 2;
    case Unit::Pixels:
        break;
    }
    return value;
}

bool StyleLengths::readNumber(const QString& text, qreal* number)
{
    // A text that is no number leaves 0, but the result may also be infinite or NaN, so a caller
    // that goes on with the number has to bound it and deal with NaN itself.
    bool ok = false;
    *number = text.toDouble(&ok);
    return ok;
}

QString StyleLengths::number(qreal value)
{
    // Infinity and NaN would be written as words, which are no lengths in a style.
    if (!std::isfinite(value))
        value = 0;
    // Two decimals at most: 'f' never writes an exponent, and these values are small.
    QString text = QString::number(std::round(value * 100) / 100, 'f', 2);
    // The two decimals are always there, so this loop stops at the point at the latest and cannot
    // eat zeros of the whole part: "100.00" becomes "100." and then "100", "12.50" becomes "12.5".
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // A small negative value such as -0.001 rounds to a negative zero; it is written as a plain 0.
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

StyleLengths::Length StyleLengths::boxLength(const Value& value)
{
    Length length;
    if (value.kind == Kind::Identifier) {
        // The word's number is taken as pixels, so "margin: auto" counts as 37 pixels and an
        // unknown word as 0.
        length.value = knownWord(value.text);
        return length;
    }
    // A colour or function is given an empty text, which reads as no number and so ends as 0
    // pixels.
    QString text = value.kind == Kind::Color || value.kind == Kind::Function ? QString() : value.text;
    // A bare number has no suffix to cut and stays in pixels. Any other unit stays in the text and
    // makes the reading fail, so "12pt" is 0 here, although fontPixels() reads it.
    if (text.endsWith(QLatin1String("px"), Qt::CaseInsensitive)) {
        text.chop(2);
    } else if (text.endsWith(QLatin1String("ex"), Qt::CaseInsensitive)) {
        length.unit = Unit::Ex;
        text.chop(2);
    } else if (text.endsWith(QLatin1String("em"), Qt::CaseInsensitive)) {
        length.unit = Unit::Em;
        text.chop(2);
    }
    // The result is ignored on purpose: an unreadable text has left 0, and an infinite value is
    // cut down by bounded().
    readNumber(text, &length.value);
    // NaN fails every comparison, so the limits in bounded() could not be relied on to catch it.
    if (std::isnan(length.value))
        length.value = 0;
    return length;
}

// The unit is kept and the limit converted to it: with a max of 1000, a value may reach 1000px,
// 62.5em or 125ex. The limit assumes the usual em, so pixels() called with a larger one can return
// more than max.
StyleLengths::Length StyleLengths::bounded(Length length, qreal max)
{
    const qreal scale = length.unit == Unit::Em ? EmPixels : length.unit == Unit::Ex ? ExPixels : 1;
    length.value = qBound(-max / scale, length.value, max / scale);
    return length;
}

// A value that came as a bare number or a word gets "px" here, so "auto", read as 37, is written
// as "37px" and reads back as the same length.
QString StyleLengths::write(const Length& length)
{
    const char* unit = length.unit == Unit::Em ? "em" : length.unit == Unit::Ex ? "ex" : "px";
    return number(length.value) + QLatin1String(unit);
}

// Only a keyword or a length in pt or px gives a size; em and other units give 0, which callers
// cannot tell from a written size of zero and treat as none set.
qreal StyleLengths::fontPixels(const Value& value)
{
    if (value.kind == Kind::Identifier)
        return fontKeywordPixels(value.text);
    if (value.kind != Kind::Length)
        return 0;
    QString text = value.text;
    if (text.endsWith(QLatin1String("pt"), Qt::CaseInsensitive)) {
        text.chop(2);
        qreal points = 0;
        // The bound is applied in points, before the conversion: 12pt becomes 16 pixels, and the
        // largest, 150pt, becomes 200, the same as MaxFontPixels.
        if (readNumber(text, &points) && std::isfinite(points))
            return qBound<qreal>(0, points, MaxFontPoints) * 4 / 3;
    } else if (text.endsWith(QLatin1String("px"), Qt::CaseInsensitive)) {
        text.chop(2);
        int pixels = 0;
        // A fraction is refused, so "12.5px" gives no size while "12.5pt" does.
        if (readWhole(text, &pixels))
            return qBound(0, pixels, MaxFontPixels);
    }
    return 0;
}

// Keywords come back unchanged, as does a text that cannot be read. The text is rewritten only
// when its number changes, so a size within the bounds keeps its spelling.
MarkupStyle::Value StyleLengths::boundedFontSize(const Value& value, qreal scale)
{
    if (value.kind != Kind::Length)
        return value;
    // Only the part above the usual size shrinks: with a scale of 0.5, 30pt becomes 12 + 18 * 0.5
    // = 21pt, while 10pt stays 10pt.
    const auto scaled
        = [scale](qreal size, qreal usual) { return size > usual ? usual + (size - usual) * scale : size; };
    QString text = value.text;
    Value bounded = value;
    if (text.endsWith(QLatin1String("pt"), Qt::CaseInsensitive)) {
        text.chop(2);
        qreal points = 0;
        if (readNumber(text, &points) && !std::isnan(points)) {
            // The bound comes before the scaling: 400pt is first cut to 150pt, and a scale of 0.5
            // then makes it 81pt.
            const qreal written = scaled(qBound<qreal>(0, points, MaxFontPoints), UsualFontPoints);
            if (written != points)
                bounded.text = number(written) + QLatin1String("pt");
        }
    } else if (text.endsWith(QLatin1String("px"), Qt::CaseInsensitive)) {
        text.chop(2);
        int pixels = 0;
        if (readWhole(text, &pixels)) {
            // The fraction is cut off because a size in pixels must be a whole number to be read:
            // 31px with a scale of 0.5 gives 23.5, written as 23px.
            const int written = int(scaled(qBound(0, pixels, MaxFontPixels), EmPixels));
            if (written != pixels)
                bounded.text = QString::number(written) + QLatin1String("px");
        }
    }
    return bounded;
}

int StyleLengths::fontSizeIndex(const QVector<Value>& values)
{
    // Qt's reader takes the values of the font's style and weight first (a number is a
    // weight), then one for the size.
    int i = 0;
    while (i < values.size()) {
        const Value& value = values.at(i);
        // In "italic 700 14px" the word and the number are skipped and the index is 2.
        const bool styleOrWeight = value.kind == Kind::Number
            || (value.kind == Kind::Identifier
                && (value.text.compare(QLatin1String("normal"), Qt::CaseInsensitive) == 0
                    || value.text.compare(QLatin1String("italic"), Qt::CaseInsensitive) == 0
                    || value.text.compare(QLatin1String("oblique"), Qt::CaseInsensitive) == 0
                    || value.text.compare(QLatin1String("bold"), Qt::CaseInsensitive) == 0));
        if (!styleOrWeight)
            break;
        ++i;
    }
    // The value found need not be a size: for "bold serif" this is the index of "serif", so
    // callers still have to pass the value to fontPixels(). If all values are style or weight, the
    // result is -1.
    return i < values.size() ? i : -1;
}

StyleLengths::Box StyleLengths::box(const QVector<MarkupStyle::Declaration>& declarations, qreal em)
{
    Box box;
    // The font is read from the whole list before any length, so a font-size written after a
    // margin still counts for that margin's em.
    const Text own = text(declarations);
    // An em is taken as a quarter more than the font size: with "font-size: 20px" it is 25 pixels,
    // and a margin of 2em counts as 50.
    if (own.fontPixels > 0)
        em = own.fontPixels * 1.25;
    const auto pixels = [em](const Value& value, qreal max) { return bounded(boxLength(value), max).pixels(em); };
    for (const MarkupStyle::Declaration& declaration : declarations) {
        const QString& property = declaration.property;
        // Separators among the values count as values that read as nothing, as in Qt's reader.
        const QVector<Value>& values = declaration.values;
        // The branches below take the first value without a check of their own.
        if (values.isEmpty())
            continue;
        int side = 0;
        if (isSideProperty(property, "margin", &side)) {
            box.margin[side] = pixels(values.first(), MaxBox);
            // Tells a margin written as 0 from one that was not written at all; both have the
            // value 0.
            box.marginSet[side] = true;
        } else if (property == QLatin1String("margin")) {
            Value sides[4];
            fourSides(values, sides);
            for (int i = 0; i < 4; ++i) {
                box.margin[i] = pixels(sides[i], MaxBox);
                box.marginSet[i] = true;
            }
        } else if (isSideProperty(property, "padding", &side)) {
            box.padding[side] = pixels(values.first(), MaxBox);
        } else if (property == QLatin1String("padding")) {
            Value sides[4];
            fourSides(values, sides);
            for (int i = 0; i < 4; ++i)
                box.padding[i] = pixels(sides[i], MaxBox);
        } else if (isBorderWidth(property, &side)) {
            box.border[side] = pixels(values.first(), MaxBorder);
        } else if (property == QLatin1String("border-width")) {
            Value sides[4];
            fourSides(values, sides);
            for (int i = 0; i < 4; ++i)
                box.border[i] = pixels(sides[i], MaxBorder);
        } else if (isSideProperty(property, "border", &side) || property == QLatin1String("border")) {
            // Only the first value can give the width: "1px solid" gives 1, "solid 1px" gives 0.
            // Words have to be kept from pixels() here, since boxLength() would read "solid" as
            // 25.
            const Value& first = values.first();
            const qreal width = first.kind == Kind::Length || first.kind == Kind::Number ? pixels(first, MaxBorder) : 0;
            if (property == QLatin1String("border")) {
                // All four sides are replaced, so a later "border: none" also clears a width that
                // an earlier "border-left" set.
                for (qreal& each : box.border)
                    each = width;
            } else {
                box.border[side] = width;
            }
        }
    }
    return box;
}

StyleLengths::Text StyleLengths::text(const QVector<MarkupStyle::Declaration>& declarations)
{
    Text text;
    for (const MarkupStyle::Declaration& declaration : declarations) {
        const QString& property = declaration.property;
        const QVector<Value>& values = declaration.values;
        if (values.isEmpty())
            continue;
        const Value& first = values.first();
        if (property == QLatin1String("font-size")) {
            const qreal pixels = fontPixels(first);
            // A size that cannot be read does not erase an earlier one: after "font-size: 20px;
            // font-size: 2em" the size is still 20.
            if (pixels > 0)
                text.fontPixels = pixels;
        } else if (property == QLatin1String("font")) {
            const int size = fontSizeIndex(values);
            if (size >= 0 && fontPixels(values.at(size)) > 0)
                text.fontPixels = fontPixels(values.at(size));
        } else if (property == QLatin1String("line-height")) {
            qreal number = 0;
            QString written = first.text;
            // Pixels and per cent go to separate fields, and setting one does not clear the other.
            if (first.kind == Kind::Length && written.endsWith(QLatin1String("px"), Qt::CaseInsensitive)) {
                written.chop(2);
                if (readNumber(written, &number))
                    text.linePixels = qBound<qreal>(0, number, MaxLinePixels);
            } else if (first.kind != Kind::Identifier && first.kind != Kind::Color && first.kind != Kind::Function
                       && readNumber(written, &number)) {
                // A bare number is a factor of the line height: 1.5 becomes 150 per cent, and
                // MaxLinePercent stops the factor at 10.
                if (first.kind == Kind::Number)
                    number *= 100;
                // NaN becomes 0, the value that stands for no line height set.
                text.linePercent = std::isnan(number) ? 0 : qBound<qreal>(0, number, MaxLinePercent);
            }
        } else if (property == QLatin1String("letter-spacing") || property == QLatin1String("word-spacing")) {
            const Length length = bounded(boxLength(first), MaxBox);
            // The em is the fixed 16 pixels, whatever font size the declarations set: a
            // letter-spacing of 0.5em counts as 8.
            const qreal pixels = length.unit == Unit::Pixels ? length.value : length.value * EmPixels;
            (property == QLatin1String("letter-spacing") ? text.letterSpacing : text.wordSpacing) = pixels;
        } else if (property == QLatin1String("text-indent")) {
            text.textIndent = bounded(boxLength(first), MaxBox).pixels(EmPixels);
        } else if (property == QLatin1String("-qt-block-indent") || property == QLatin1String("-qt-list-indent")) {
            qreal number = 0;
            // A number may have a fraction, which the conversion to levels cuts off (2.7 gives 2).
            // Other kinds must read as a whole number, else they give 0.
            if (first.kind == Kind::Number)
                readNumber(first.text, &number);
            else
                number = first.text.toInt();
            // The bound has to come before the conversion, because converting a number outside the
            // range of int is undefined.
            const int levels = std::isnan(number) ? 0 : int(qBound<qreal>(-MaxIndent, number, MaxIndent));
            (property == QLatin1String("-qt-block-indent") ? text.blockIndent : text.listIndent) = levels;
        } else if (property == QLatin1String("white-space") && first.kind == Kind::Identifier) {
            // The mode answers two separate questions: "pre" keeps line breaks and does not wrap,
            // "pre-wrap" and "pre-line" keep them and wrap, "nowrap" does neither, "normal" wraps
            // without keeping them. An unknown word leaves both answers as they were.
            const QString mode = first.text.toLower();
            if (mode == QLatin1String("pre") || mode == QLatin1String("pre-wrap") || mode == QLatin1String("pre-line"))
                text.keepsLines = 1;
            else if (mode == QLatin1String("normal") || mode == QLatin1String("nowrap"))
                text.keepsLines = 0;
            if (mode == QLatin1String("pre") || mode == QLatin1String("nowrap"))
                text.noWrap = 1;
            else if (mode == QLatin1String("normal") || mode == QLatin1String("pre-wrap")
                     || mode == QLatin1String("pre-line"))
                text.noWrap = 0;
        } else if (property == QLatin1String("float") && first.kind == Kind::Identifier) {
            // Any other word, such as "none", sets this back to false and so undoes an earlier
            // float.
            text.floats = first.text.compare(QLatin1String("left"), Qt::CaseInsensitive) == 0
                || first.text.compare(QLatin1String("right"), Qt::CaseInsensitive) == 0;
        }
    }
    return text;
}

/*
 * Turns style declarations that are already parsed back into CSS text, passing on just the
 * properties in a fixed table and bounding or scaling the lengths among them. The writers for a
 * declaration list and for a sheet both go through writeDeclaration, which looks the property up,
 * picks a scale from the direction it grows in and hands the values to the writer for its shape.
 * An empty result means refusal all the way up: a value that cannot be written drops its
 * declaration unless its shape has a substitute, and a rule without declarations drops out of the
 * sheet. The caller's set of font families grows as declarations are written, so the order of
 * calls decides which families still find room.
 */
#include "base/BoundedStyle.h"

#include "base/StyleLengths.h"

#include <QHash>
#include <QStringList>

#include <cmath>

namespace {

using Kind = MarkupStyle::Kind;
using Value = MarkupStyle::Value;
using Declaration = MarkupStyle::Declaration;

// How a property's values are written.
enum class Shape : quint8
{
    Plain, // as they came, each a plain value
    Background, // as they came, pictures left out
    Box, // four sides of lengths (margin, padding, border-width)
    Side, // one length (margin-top, padding-left, border-bottom-width)
    Border, // a width, a style and a colour (border, border-top)
    Spacing, // a length across the text (text-indent, letter-spacing, word-spacing)
    FontSize,
    Font,
    LineHeight,
    Indent,
    Float,
};

// Which way a property's lengths make the document grow.
enum class Grows : quint8
{
    // Gives a scale of 1 in writeDeclaration, so the document's scales do not touch these values.
    Nowhere,
    Taller,
    Wider,
    // A Box scales each side by its own direction; other shapes take the smaller of the two
    // scales.
    Both,
};

// What the table holds for one property: how to write it, how far its lengths may go and which
// scale applies.
struct Known
{
    Shape shape;
    // Read for the Box, Side and Border shapes. Font sizes, line heights, indents and spacing are
    // bounded through StyleLengths in their own writers, so a change of this value does not reach
    // them.
    qreal max = 0; // the bound of its lengths
    Grows grows = Grows::Nowhere;
};

// The list of what may pass: writeDeclaration leaves out a property that is missing here, whatever
// its value. The lookup is exact and the keys are lower case, so a name in another case does not
// match.
QHash<QString, Known> knownProperties()
{
    QHash<QString, Known> known;
    // No length of these is bounded or scaled: their values are written unchanged when all are
    // plain, and a single one that is not loses the declaration.
    for (const char* name : { "color",
                              "background-color",
                              "border-color",
                              "border-top-color",
                              "border-right-color",
                              "border-bottom-color",
                              "border-left-color",
                              "border-style",
                              "border-top-style",
                              "border-right-style",
                              "border-bottom-style",
                              "border-left-style",
                              "border-collapse",
                              "text-align",
                              "vertical-align",
                              "white-space",
                              "text-decoration",
                              "text-underline-style",
                              "font-style",
                              "font-weight",
                              "font-family",
                              "font-variant",
                              "font-kerning",
                              "text-transform",
                              "list-style",
                              "list-style-type",
                              "-qt-list-number-prefix",
                              "-qt-list-number-suffix",
                              "-qt-paragraph-type",
                              "-qt-table-type",
                              "-qt-user-state",
                              "page-break-before",
                              "page-break-after",
                              "-qt-line-height-type" })
        known.insert(QLatin1String(name), Known { Shape::Plain });
    known.insert(QStringLiteral("background"), Known { Shape::Background });
    known.insert(QStringLiteral("margin"), Known { Shape::Box, StyleLengths::MaxBox, Grows::Both });
    known.insert(QStringLiteral("padding"), Known { Shape::Box, StyleLengths::MaxBox, Grows::Both });
    known.insert(QStringLiteral("border-width"), Known { Shape::Box, StyleLengths::MaxBorder, Grows::Both });
    for (const char* side : { "top", "bottom", "left", "right" }) {
        // The first letter is enough to tell top and bottom, which add height, from left and
        // right, which add width.
        const Grows grows = side[0] == 't' || side[0] == 'b' ? Grows::Taller : Grows::Wider;
        known.insert(QLatin1String("margin-") + QLatin1String(side),
                     Known { Shape::Side, StyleLengths::MaxBox, grows });
        known.insert(QLatin1String("padding-") + QLatin1String(side),
                     Known { Shape::Side, StyleLengths::MaxBox, grows });
        known.insert(QLatin1String("border-") + QLatin1String(side) + QLatin1String("-width"),
                     Known { Shape::Side, StyleLengths::MaxBorder, grows });
        known.insert(QLatin1String("border-") + QLatin1String(side),
                     Known { Shape::Border, StyleLengths::MaxBorder, grows });
    }
    known.insert(QStringLiteral("border"), Known { Shape::Border, StyleLengths::MaxBorder, Grows::Both });
    for (const char* name : { "text-indent", "letter-spacing", "word-spacing" })
        known.insert(QLatin1String(name), Known { Shape::Spacing, StyleLengths::MaxBox, Grows::Wider });
    known.insert(QStringLiteral("font-size"), Known { Shape::FontSize, 0, Grows::Both });
    known.insert(QStringLiteral("font"), Known { Shape::Font, 0, Grows::Both });
    known.insert(QStringLiteral("line-height"), Known { Shape::LineHeight, 0, Grows::Taller });
    known.insert(QStringLiteral("-qt-block-indent"), Known { Shape::Indent, 0, Grows::Wider });
    known.insert(QStringLiteral("-qt-list-indent"), Known { Shape::Indent, 0, Grows::Wider });
    known.insert(QStringLiteral("float"), Known { Shape::Float });
    return known;
}

// Accepts ASCII letters, digits, hyphens and underscores, and letters or numbers from U+0100 up.
// Any other character, among them those from U+0080 to U+00FF, refuses the whole word, and so does
// an empty text.
bool plainIdentifier(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        const bool ascii
            = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_';
        if (!ascii && !(u >= 256 && c.isLetterOrNumber()))
            return false;
    }
    // One leading hyphen is skipped before the first character is judged: "-qt-x" passes, while
    // "--x", "-1a" and a lone "-" are refused, as is a word that starts with a digit.
    const QChar first = text.at(0) == QLatin1Char('-') && text.size() > 1 ? text.at(1) : text.at(0);
    return !first.isDigit() && first != QLatin1Char('-');
}

// A number as the style reader took it: digits, a point, a sign, and the letters of a unit.
bool plainNumber(const QString& text)
{
    if (text.isEmpty())
        return false;
    // Tests the characters and not their order, which lets writeValue use it for the digits of a
    // colour too.
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (!((u >= '0' && u <= '9') || u == '.' || u == '+' || u == '-' || (u >= 'a' && u <= 'z')
              || (u >= 'A' && u <= 'Z')))
            return false;
    }
    return true;
}

// A quoted word that Qt's reader reads back as it is, in a style attribute or a sheet.
bool plainString(const QString& text)
{
    // writeValue puts the word between single quotes, so a quote or backslash inside could end or
    // change it, and the angle brackets and ampersand mean something to the markup around it. An
    // empty word passes and is written as two quotes.
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == '"' || u == '\'' || u == '\\' || u == '<' || u == '>' || u == '&' || u == 0x7f)
            return false;
    }
    return true;
}

// Decides for both writeValue and the background shape which functions may stay; any other name,
// url included, is refused.
bool colourFunction(const QString& name)
{
    for (const char* colour : { "rgb", "rgba", "hsl", "hsla", "hsv", "hsva" }) {
        if (name.compare(QLatin1String(colour), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// A colour function's arguments: numbers, percentages and commas only, written again.
QString colourArguments(const QString& arguments)
{
    // Spaces are dropped and any other character outside the set refuses the whole list: "255, 0,
    // 0" becomes "255,0,0", while a letter or a nested bracket gives a null string.
    QString written;
    for (const QChar c : arguments) {
        const ushort u = c.unicode();
        if ((u >= '0' && u <= '9') || u == '.' || u == ',' || u == '%' || u == '-' || u == '+')
            written += c;
        else if (!c.isSpace())
            return QString();
    }
    return written.isEmpty() ? QString() : written;
}

// A value as Qt reads it, or a null string when it is not plain.
QString writeValue(const Value& value)
{
    // Null, not empty, is the sign of refusal that writeValues tests for, so each case has to
    // return a null string when its text is not plain.
    switch (value.kind) {
    case Kind::Number:
    case Kind::Length:
        return plainNumber(value.text) ? value.text : QString();
    case Kind::Percentage:
        // The value's text holds the number alone, so the sign is added back here.
        return plainNumber(value.text) ? value.text + QLatin1Char('%') : QString();
    case Kind::String:
        return plainString(value.text) ? QLatin1Char('\'') + value.text + QLatin1Char('\'') : QString();
    case Kind::Identifier:
        return plainIdentifier(value.text) ? value.text : QString();
    case Kind::Color:
        // The first character is left out of the test. Digits after it need the second check,
        // since plainIdentifier refuses a leading digit: "#12ab34" passes as a number, "#fff" as
        // either.
        return plainIdentifier(value.text.mid(1)) || plainNumber(value.text.mid(1)) ? value.text : QString();
    case Kind::Function: {
        if (!colourFunction(value.text))
            return QString();
        const QString arguments = colourArguments(value.arguments);
        return arguments.isEmpty() ? QString() : value.text + QLatin1Char('(') + arguments + QLatin1Char(')');
    }
    case Kind::Slash:
        return QStringLiteral("/");
    case Kind::Comma:
        return QStringLiteral(",");
    }
    // A kind that the switch does not handle counts as not plain.
    return QString();
}

// Values joined as Qt's reader reads them back; null when one is not plain.
QString writeValues(const QVector<Value>& values)
{
    // A space goes only between two values that no slash or comma separates: 12px, slash, 1.5,
    // Arial, comma, Helvetica become "12px/1.5 Arial,Helvetica". Starting as if after a separator
    // avoids a leading space.
    QString written;
    bool afterSeparator = true;
    for (const Value& value : values) {
        const QString one = writeValue(value);
        if (one.isNull())
            return QString();
        const bool separator = value.kind == Kind::Slash || value.kind == Kind::Comma;
        if (!afterSeparator && !separator)
            written += QLatin1Char(' ');
        written += one;
        afterSeparator = separator;
    }
    return written;
}

// Quoted words count as well; boundedBox then writes them as bare lengths. Identifiers are not
// listed because boundedBox deals with them earlier.
bool readsAsLength(const Value& value)
{
    return value.kind == Kind::Number || value.kind == Kind::Percentage || value.kind == Kind::Length
        || value.kind == Kind::String;
}

// One value of a margin, padding or border within its bound and scaled; as it came where
// that changes nothing.
Value boundedBox(const Value& value, qreal max, qreal scale)
{
    Value written = value;
    if (value.kind == Kind::Identifier) {
        // A known word reads as its number, a small one; scaled, it is written as that number.
        const StyleLengths::Length length = StyleLengths::boxLength(value);
        // At full scale, or when the word reads as 0, the word itself is kept.
        if (scale < 1 && length.value != 0) {
            written.kind = Kind::Length;
            written.text = StyleLengths::number(length.value * scale) + QLatin1String("px");
        }
        return written;
    }
    if (!readsAsLength(value)) {
        // Anything else reads as nothing.
        written.kind = Kind::Number;
        // Writing a zero keeps the rest of the declaration: a comma or url() as one side of a
        // margin would otherwise make writeValues refuse all four sides.
        written.text = QStringLiteral("0");
        return written;
    }
    const StyleLengths::Length length = StyleLengths::boxLength(value);
    // Bounded first and scaled after, so the scale also shrinks lengths that hit the bound: if 300
    // is brought down to 100, a scale of 0.5 writes 50, where the other order would write 100.
    StyleLengths::Length bounded = StyleLengths::bounded(length, max);
    bounded.value *= scale;
    // The original text is kept only if neither bound nor scale changed the number and its
    // characters are plain. A quoted word is rewritten without its quotes even when its number
    // stays the same.
    if (bounded.value == length.value && plainNumber(value.text) && value.kind != Kind::String)
        return written;
    written.kind = Kind::Length;
    written.text = StyleLengths::write(bounded);
    return written;
}

// Needs at least one value, which writeDeclaration has checked. It takes the two scales from
// bounds itself, because the single scale chosen there for Both would shrink the sides and the
// height alike.
QString writeBox(const QVector<Value>& values, const Known& known, const BoundedStyle::Bounds& bounds)
{
    // Written as four sides, the top and the bottom scaled as the height is, the sides as the
    // width is.
    const int count = qMin(values.size(), 4);
    // Missing sides are filled in as CSS does: one value serves all four, two mean top and bottom
    // then the sides, and with three the left repeats the right. Values past the fourth are
    // ignored. "10px 20px" with a height scale of 0.5 and a width scale of 1 comes to 5, 20, 5 and
    // 20 pixels.
    const Value& top = values.at(0);
    const Value& right = count >= 2 ? values.at(1) : top;
    const Value& bottom = count >= 3 ? values.at(2) : top;
    const Value& left = count == 4 ? values.at(3) : right;
    const QVector<Value> sides { boundedBox(top, known.max, bounds.height), boundedBox(right, known.max, bounds.width),
                                 boundedBox(bottom, known.max, bounds.height),
                                 boundedBox(left, known.max, bounds.width) };
    return writeValues(sides);
}

// Returns "normal" where the value cannot be used, so that the declaration stays in place instead
// of being dropped.
QString writeLineHeight(const QVector<Value>& values, qreal scale)
{
    const Value& first = values.first();
    QString text = first.text;
    qreal number = 0;
    if (first.kind == Kind::Length && text.endsWith(QLatin1String("px"), Qt::CaseInsensitive)) {
        text.chop(2);
        // Read in pixels only when it is the one value; otherwise it reads as no height.
        if (values.size() != 1 || !StyleLengths::readNumber(text, &number))
            return QStringLiteral("normal");
        // A height in pixels is scaled as a whole, unlike the relative heights below. Negative
        // numbers become 0.
        const qreal bounded = qBound<qreal>(0, number, StyleLengths::MaxLinePixels) * scale;
        return bounded == number ? first.text : StyleLengths::number(bounded) + QLatin1String("px");
    }
    // Any other value whose text reads as a number is a height in per cent of the font's
    // (a number without a unit: so many times the font's).
    const bool readable = first.kind != Kind::Identifier && first.kind != Kind::Color && first.kind != Kind::Function;
    if (!readable || !StyleLengths::readNumber(text, &number))
        return writeValue(first).isNull() ? QStringLiteral("normal") : writeValue(first);
    // NaN compares false with every number, so it is replaced before the comparisons below depend
    // on it.
    if (std::isnan(number))
        number = 0;
    // The value that stands for the font's own height: 1 for a bare number, 100 for a percentage
    // or any other readable text.
    const qreal whole = first.kind == Kind::Number ? 1 : 100;
    qreal bounded = qBound<qreal>(0, number, StyleLengths::MaxLinePercent * whole / 100);
    // Only the part above the font's own height is scaled, so lines are never squeezed below it by
    // the scale: 2 at a scale of 0.5 becomes 1.5, 300% becomes 200%, and 80% stays as it is.
    if (bounded > whole)
        bounded = whole + (bounded - whole) * scale;
    // Other kinds are rewritten even when unchanged, because their text lacks the percent sign: a
    // quoted 150 is written as 150%.
    if (bounded == number && (first.kind == Kind::Number || first.kind == Kind::Percentage))
        return writeValue(first);
    return StyleLengths::number(bounded) + (first.kind == Kind::Number ? QString() : QStringLiteral("%"));
}

// A null result makes writeDeclaration drop the property: "text-indent: 2em" is left out, while
// "letter-spacing: 2em" is kept within the bound. Values after the first are not written.
QString writeSpacing(const QString& property, const Value& first, qreal scale)
{
    const StyleLengths::Length length = StyleLengths::boxLength(first);
    const bool pixels = first.kind == Kind::Length && first.text.endsWith(QLatin1String("px"), Qt::CaseInsensitive);
    const bool em = first.kind == Kind::Length && first.text.endsWith(QLatin1String("em"), Qt::CaseInsensitive);
    // Each reads one value: text-indent and word-spacing in pixels, letter-spacing in
    // pixels or em; anything else Qt does not read.
    if (!pixels && !(em && property == QLatin1String("letter-spacing")))
        return QString();
    StyleLengths::Length bounded = StyleLengths::bounded(length, StyleLengths::MaxBox);
    bounded.value *= scale;
    return bounded.value == length.value && plainNumber(first.text) ? first.text : StyleLengths::write(bounded);
}

// An indent's number of levels, as Qt reads it: a number rounded, any other value's text as a
// whole number.
QString writeIndent(const Value& first, qreal scale)
{
    qreal number = 0;
    if (first.kind == Kind::Number) {
        // A number that cannot be read, or NaN, has no level to bound and is passed on as it came
        // if it is plain.
        if (!StyleLengths::readNumber(first.text, &number) || std::isnan(number))
            return writeValue(first);
    } else {
        bool ok = false;
        number = first.text.toInt(&ok);
        if (!ok || first.kind == Kind::Color || first.kind == Kind::Function)
            return writeValue(first);
    }
    // Bounded before the conversion to int, so a huge number cannot overflow it.
    const int levels = int(std::round(qBound<qreal>(-StyleLengths::MaxIndent, number, StyleLengths::MaxIndent)));
    // Scaling cuts the fraction off toward zero: 3 levels at 0.5 become 1, and -3 become -1.
    return QString::number(scale < 1 ? int(levels * scale) : levels);
}

// Returns "property:value" without a semicolon, or a null string when the declaration is to be
// left out.
QString writeDeclaration(const Declaration& declaration, const BoundedStyle::Bounds& bounds)
{
    // Built on the first call and shared by all later ones.
    static const QHash<QString, Known> known = knownProperties();
    const auto found = known.constFind(declaration.property);
    // The check for an empty list is what lets the shape writers take the first value without
    // looking.
    if (found == known.constEnd() || declaration.values.isEmpty())
        return QString();
    const QVector<Value>& values = declaration.values;
    // With a height scale of 0.5 and a width scale of 0.8, a property that grows both ways gets
    // 0.5, enough for either direction.
    const qreal scale = found->grows == Grows::Taller ? bounds.height
        : found->grows == Grows::Wider                ? bounds.width
        : found->grows == Grows::Both                 ? qMin(bounds.height, bounds.width)
                                                      : 1;
    QString written;
    switch (found->shape) {
    case Shape::Plain:
        written = writeValues(values);
        break;
    case Shape::Float:
        written = bounds.floats ? writeValues(values) : QString();
        break;
    case Shape::Background: {
        QVector<Value> kept;
        for (const Value& value : values) {
            // Just the picture goes, not the declaration: "url(x) red" becomes "red". If nothing
            // is left, the declaration is dropped below.
            if (value.kind != Kind::Function || colourFunction(value.text))
                kept.append(value);
        }
        written = kept.isEmpty() ? QString() : writeValues(kept);
        break;
    }
    case Shape::Box:
        written = writeBox(values, *found, bounds);
        break;
    case Shape::Side:
        // Qt reads the first value only.
        written = writeValue(boundedBox(values.first(), found->max, scale));
        break;
    case Shape::Border: {
        QVector<Value> kept = values;
        const Value& first = values.first();
        // A leading number or length is the width, and the one value changed: "2px solid red" at a
        // scale of 0.5 gets a width of 1 pixel and keeps its style and colour.
        if (first.kind == Kind::Length || first.kind == Kind::Number)
            kept[0] = boundedBox(first, found->max, scale);
        written = writeValues(kept);
        break;
    }
    case Shape::Spacing:
        written = writeSpacing(declaration.property, values.first(), scale);
        break;
    case Shape::FontSize:
        written = writeValue(StyleLengths::boundedFontSize(values.first(), scale));
        break;
    case Shape::Font: {
        QVector<Value> kept = values;
        // A negative index means that the shorthand has no size to bound; its values are then
        // written as they came.
        const int size = StyleLengths::fontSizeIndex(values);
        if (size >= 0)
            kept[size] = StyleLengths::boundedFontSize(values.at(size), scale);
        written = writeValues(kept);
        break;
    }
    case Shape::LineHeight:
        written = writeLineHeight(values, scale);
        break;
    case Shape::Indent:
        written = writeIndent(values.first(), scale);
        break;
    }
    // Must come before the font check below, so that a declaration already refused takes no room
    // in the set of families.
    if (written.isEmpty())
        return QString();
    // The key holds the property and its final value in lower case. Two spellings that differ only
    // in case count once, but the same family in "font" and in "font-family", or in "font" at two
    // sizes, counts separately.
    if ((found->shape == Shape::Font || declaration.property == QLatin1String("font-family"))
        && !BoundedStyle::keepFontFamily(declaration.property + QLatin1Char(':') + written.toLower(),
                                         bounds.fontFamilies))
        return QString();
    return declaration.property + QLatin1Char(':') + written
        + (declaration.important ? QStringLiteral(" !important") : QString());
}

} // namespace

// Records a new key as a side effect, so ask only for a family that is about to be written.
bool BoundedStyle::keepFontFamily(const QString& key, QSet<QString>* families)
{
    // Without a set there is no limit. A key already in it passes even when the set is full, so
    // repeated families keep working after the limit is reached.
    if (!families || families->contains(key))
        return true;
    if (families->size() >= MaxFontFamilies)
        return false;
    families->insert(key);
    return true;
}

// Keeps the order of the declarations, on which it depends which of two for the same property
// wins. Those left out leave no empty place between the semicolons.
QString BoundedStyle::declarations(const QVector<Declaration>& declarations, const Bounds& bounds)
{
    QStringList written;
    for (const Declaration& declaration : declarations) {
        const QString one = writeDeclaration(declaration, bounds);
        if (!one.isEmpty())
            written.append(one);
    }
    return written.join(QLatin1Char(';'));
}

// Writes the rules in their given order, one to a line, such as "p,h1{color:red}". All of them
// share the same bounds, and so one set of font families.
QString BoundedStyle::sheet(const QVector<MarkupStyle::Rule>& rules, const Bounds& bounds)
{
    QString written;
    for (const MarkupStyle::Rule& rule : rules) {
        QStringList selectors;
        for (const MarkupStyle::Selector& selector : rule.selectors) {
            // A selector with empty text is skipped, since joining it would leave a stray comma in
            // the list.
            if (!selector.text.isEmpty())
                selectors.append(selector.text);
        }
        const QString body = declarations(rule.declarations, bounds);
        // Without a selector the body would apply to nothing readable, and without a body the rule
        // has no effect, so either one missing drops the rule.
        if (selectors.isEmpty() || body.isEmpty())
            continue;
        written += selectors.join(QLatin1Char(',')) + QLatin1Char('{') + body + QLatin1String("}\n");
    }
    return written;
}

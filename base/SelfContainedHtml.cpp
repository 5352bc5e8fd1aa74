/*
 * Turns a text document that has already been read back into markup, working from the formats the
 * document holds and not from the markup it came from. Small functions each translate one kind of
 * property into a style declaration or an attribute, bounding the numbers on the way. A Writer
 * walks the root frame, going down through tables into cells, and appends to one output string in
 * document order. Besides that string its methods share the list now open, which must be closed
 * before anything but its own items is written. No format's link target or image name is read
 * here.
 */
#include "base/SelfContainedHtml.h"

#include "base/BoundedMarkup.h"
#include "base/LayoutRuns.h"

#include <QBrush>
#include <QColor>
#include <QPair>
#include <QStringList>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QTextTableCell>

#include <cmath>

namespace {

// Lengths past this are no layout that a label or a tip needs; bounded, every number
// stays short and plain.
constexpr qreal kMaxLength = 10000;
// Frames nested deeper than tables may be (the document's markup was bounded so) are
// written as their paragraphs, one after another: a label's own document lays each level
// out about twice over.
constexpr int kMaxDepth = BoundedMarkup::MaxTableDepth;

// Puts a value within the given range and rounds it to hundredths: 12.346 becomes 12.35, and 250
// with a range of 0 to 100 becomes 100.
QString number(qreal value, qreal low, qreal high)
{
    // Comparisons with NaN are false, so the bound below cannot be relied on to catch it. The 0 is
    // still bounded afterwards: a font size that is not finite comes out as 1, the least that
    // addFontSize allows.
    if (!std::isfinite(value))
        value = 0;
    // Two decimals at most: 'g' then never falls back to an exponent.
    value = std::round(qBound(low, value, high) * 100) / 100;
    // Eight digits hold the longest number used here in full: 9999.99 takes six.
    return QString::number(value, 'g', 8);
}

// Negative lengths are kept, since margins, indents and spacings may be negative: -25000 becomes
// -10000px.
QString pixels(qreal value)
{
    return number(value, -kMaxLength, kMaxLength) + QLatin1String("px");
}

// Every level of alpha as it was: a fraction of one would come back a level apart.
QString colour(const QColor& colour)
{
    // The longer form puts alpha first: opaque red is #ff0000, half-transparent red #80ff0000.
    return colour.alpha() == 255 ? colour.name() : colour.name(QColor::HexArgb);
}

// A solid colour only: nothing else a brush may hold (a texture) is written.
bool addColour(QStringList* style, const char* name, const QTextFormat& format, int property)
{
    // A colour that is not set is left out, so that the text or cell takes whatever surrounds it
    // when the markup is read.
    if (!format.hasProperty(property))
        return false;
    const QBrush brush = format.brushProperty(property);
    if (brush.style() != Qt::SolidPattern)
        return false;
    style->append(QLatin1String(name) + QLatin1Char(':') + colour(brush.color()));
    return true;
}

// The name is written between single quotes inside a style attribute that itself stands between
// double quotes, and nothing escapes it later. So the name may hold letters and digits of any
// script and four other characters, and no quote, semicolon or angle bracket that would end the
// value early. Characters are tested as UTF-16 units, so a name with a surrogate pair is refused
// too.
bool plainFamily(const QString& family)
{
    if (family.isEmpty() || family.size() > 100)
        return false;
    for (const QChar c : family) {
        if (!c.isLetterOrNumber() && c != QLatin1Char(' ') && c != QLatin1Char('-') && c != QLatin1Char('_')
            && c != QLatin1Char('.'))
            return false;
    }
    return true;
}

void addFamilies(QStringList* style, const QTextCharFormat& format)
{
    // The list of families comes first, and the single family is asked for only when the list is
    // empty, so a format that holds both does not name a font twice.
    QStringList families = format.fontFamilies().toStringList();
    if (families.isEmpty() && format.hasProperty(QTextFormat::FontFamily))
        families.append(format.fontFamily());
    QStringList quoted;
    for (const QString& family : qAsConst(families)) {
        if (plainFamily(family))
            quoted.append(QLatin1Char('\'') + family + QLatin1Char('\''));
    }
    // A refused family is dropped alone and the others keep their order. When none is left there
    // is no declaration at all, as an empty one would name no font.
    if (!quoted.isEmpty())
        style->append(QLatin1String("font-family:") + quoted.join(QLatin1Char(',')));
}

void addFontSize(QStringList* style, const QTextCharFormat& format)
{
    // A size in points wins over one in pixels, so at most one font-size is written. Sizes are
    // held to 1 to 1000: a size of 0 is written as 1.
    if (format.hasProperty(QTextFormat::FontPointSize)) {
        style->append(QLatin1String("font-size:") + number(format.fontPointSize(), 1, 1000) + QLatin1String("pt"));
    } else if (format.hasProperty(QTextFormat::FontPixelSize)) {
        style->append(QLatin1String("font-size:") + number(format.intProperty(QTextFormat::FontPixelSize), 1, 1000)
                      + QLatin1String("px"));
    }
}

// The steps of the old font element (1 to 7) reach further than the sizes a style names,
// and win over a size in points, as they do where the markup sets both: an element of
// their own around the text.
QString fontStep(const QTextCharFormat& format)
{
    if (!format.hasProperty(QTextFormat::FontSizeAdjustment))
        return QString();
    // The adjustment counts from the normal size, which is step 3 of the font element: -2 gives 1,
    // 0 gives 3 and 4 gives 7. An adjustment of 9 is bounded to 4 first and also gives 7.
    return QString::number(qBound(-2, format.intProperty(QTextFormat::FontSizeAdjustment), 4) + 3);
}

void addSpacing(QStringList* style, const QTextCharFormat& format)
{
    // Letter spacing may also be held as a percentage, which is left out: written here, its number
    // would be read back as pixels.
    if (format.hasProperty(QTextFormat::FontLetterSpacing) && format.fontLetterSpacingType() == QFont::AbsoluteSpacing)
        style->append(QLatin1String("letter-spacing:") + pixels(format.fontLetterSpacing()));
    if (format.hasProperty(QTextFormat::FontWordSpacing))
        style->append(QLatin1String("word-spacing:") + pixels(format.fontWordSpacing()));
}

void addDecoration(QStringList* style, const QTextCharFormat& format)
{
    // Asks whether any of these lines was set at all, on or off. A line set to off must be written
    // as "none", or the difference between switched off and never mentioned would be lost.
    const bool named = format.hasProperty(QTextFormat::TextUnderlineStyle)
        || format.hasProperty(QTextFormat::FontUnderline) || format.hasProperty(QTextFormat::FontOverline)
        || format.hasProperty(QTextFormat::FontStrikeOut);
    if (!named)
        return;
    // All lines go into one declaration, because a second text-decoration would replace the first:
    // underlined and struck out gives "text-decoration:underline line-through".
    QStringList lines;
    if (format.fontUnderline())
        lines.append(QStringLiteral("underline"));
    if (format.fontOverline())
        lines.append(QStringLiteral("overline"));
    if (format.fontStrikeOut())
        lines.append(QStringLiteral("line-through"));
    style->append(QLatin1String("text-decoration:")
                  + (lines.isEmpty() ? QStringLiteral("none") : lines.join(QLatin1Char(' '))));
}

// Serves both text and table cells (see writeCell), so it covers the raised and lowered positions
// of text as well as the top, middle and bottom of a cell. Any other alignment writes nothing.
void addVerticalAlignment(QStringList* style, const QTextCharFormat& format)
{
    if (!format.hasProperty(QTextFormat::TextVerticalAlignment))
        return;
    const char* value = nullptr;
    switch (format.verticalAlignment()) {
    case QTextCharFormat::AlignSuperScript:
        value = "super";
        break;
    case QTextCharFormat::AlignSubScript:
        value = "sub";
        break;
    case QTextCharFormat::AlignMiddle:
        value = "middle";
        break;
    case QTextCharFormat::AlignTop:
        value = "top";
        break;
    case QTextCharFormat::AlignBottom:
        value = "bottom";
        break;
    default:
        return;
    }
    style->append(QLatin1String("vertical-align:") + QLatin1String(value));
}

void addCapitalization(QStringList* style, const QTextCharFormat& format)
{
    if (!format.hasProperty(QTextFormat::FontCapitalization))
        return;
    // Small capitals belong to font-variant and the other three to text-transform. Mixed case, the
    // usual one, falls to the default and writes nothing, even when it was set.
    switch (format.fontCapitalization()) {
    case QFont::SmallCaps:
        style->append(QStringLiteral("font-variant:small-caps"));
        break;
    case QFont::AllUppercase:
        style->append(QStringLiteral("text-transform:uppercase"));
        break;
    case QFont::AllLowercase:
        style->append(QStringLiteral("text-transform:lowercase"));
        break;
    case QFont::Capitalize:
        style->append(QStringLiteral("text-transform:capitalize"));
        break;
    default:
        break;
    }
}

// Gathers what a run of text carries in its own format, leaving out the font step, which
// writeBlock puts around the result as an element. Properties that were never set add nothing, so
// plain text gives an empty string and needs no span. Anchor properties are not asked for: a link
// keeps its colour and its underline, not its target.
QString charStyle(const QTextCharFormat& format)
{
    QStringList style;
    addFamilies(&style, format);
    addFontSize(&style, format);
    // Weights run to 99 on the scale used here, and eight times that is the number a style sheet
    // takes: 50 becomes 400, 75 becomes 600.
    if (format.hasProperty(QTextFormat::FontWeight))
        style.append(QLatin1String("font-weight:") + QString::number(qBound(1, format.fontWeight(), 99) * 8));
    if (format.hasProperty(QTextFormat::FontItalic))
        style.append(format.fontItalic() ? QStringLiteral("font-style:italic") : QStringLiteral("font-style:normal"));
    addDecoration(&style, format);
    addCapitalization(&style, format);
    addSpacing(&style, format);
    addColour(&style, "color", format, QTextFormat::ForegroundBrush);
    addColour(&style, "background-color", format, QTextFormat::BackgroundBrush);
    addVerticalAlignment(&style, format);
    return style.join(QLatin1String("; "));
}

QString alignment(Qt::Alignment alignment)
{
    // The absolute flag lies within the horizontal mask, so it is taken out as well; otherwise
    // right combined with absolute would match no case. Left writes nothing, and vertical bits are
    // ignored.
    switch (alignment & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute) {
    case Qt::AlignRight:
        return QStringLiteral(" align=\"right\"");
    case Qt::AlignHCenter:
        return QStringLiteral(" align=\"center\"");
    case Qt::AlignJustify:
        return QStringLiteral(" align=\"justify\"");
    default:
        return QString();
    }
}

// The margins that differ from those the element written brings (a paragraph's 12 pixels
// above and below; none elsewhere): markup made of many short blocks stays short.
void addMargins(QStringList* style, qreal top, qreal bottom, qreal left, qreal right, qreal usual = 0)
{
    // Only top and bottom have a usual value that differs by element. A paragraph with margins 12,
    // 12, 0, 0 adds nothing; with 0, 12, 20, 0 it adds "margin-top:0px" and "margin-left:20px".
    // The 0 must be written there, or the paragraph would get its 12 pixels back.
    const struct
    {
        const char* name;
        qreal value;
        qreal usual;
    } margins[] = { { "margin-top", top, usual },
                    { "margin-bottom", bottom, usual },
                    { "margin-left", left, 0 },
                    { "margin-right", right, 0 } };
    for (const auto& margin : margins) {
        if (margin.value != margin.usual)
            style->append(QLatin1String(margin.name) + QLatin1Char(':') + pixels(margin.value));
    }
}

QString direction(const QTextFormat& format)
{
    // Without a direction of its own the block or table gets no attribute, which leaves the choice
    // to whoever reads the markup.
    if (!format.hasProperty(QTextFormat::LayoutDirection))
        return QString();
    return format.layoutDirection() == Qt::RightToLeft ? QStringLiteral(" dir=\"rtl\"")
                                                       : QStringLiteral(" dir=\"ltr\"");
}

void addLineHeight(QStringList* style, const QTextBlockFormat& format)
{
    // A proportional height is a percentage and says all there is to say. The other three are
    // pixels, and the number alone does not tell them apart, so Qt's own property names the kind:
    // a fixed height of 20 gives "line-height:20px; -qt-line-height-type:fixed". Single height
    // writes nothing.
    const char* type = nullptr;
    switch (format.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        style->append(QLatin1String("line-height:") + number(format.lineHeight(), 0, kMaxLength) + QLatin1Char('%'));
        return;
    case QTextBlockFormat::FixedHeight:
        type = "fixed";
        break;
    case QTextBlockFormat::MinimumHeight:
        type = "minimum";
        break;
    case QTextBlockFormat::LineDistanceHeight:
        type = "line-distance";
        break;
    default:
        return;
    }
    style->append(QLatin1String("line-height:") + pixels(format.lineHeight()));
    style->append(QLatin1String("-qt-line-height-type:") + QLatin1String(type));
}

// A width or height as an attribute's value: a number of pixels or a percentage.
QString lengthValue(const QTextLength& length)
{
    // Negative values become 0, and 250 percent becomes 100. A variable length gives an empty
    // string, which lengthAttribute takes as a sign to write no attribute.
    if (length.type() == QTextLength::PercentageLength)
        return number(length.rawValue(), 0, 100) + QLatin1Char('%');
    if (length.type() == QTextLength::FixedLength)
        return number(length.rawValue(), 0, kMaxLength);
    return QString();
}

QString lengthAttribute(const char* name, const QTextLength& length)
{
    // The result starts with its own blank or is empty, so callers join several of these straight
    // after a tag's name.
    const QString value = lengthValue(length);
    return value.isEmpty() ? QString()
                           : QLatin1Char(' ') + QLatin1String(name) + QLatin1String("=\"") + value + QLatin1Char('"');
}

const char* borderStyleName(QTextFrameFormat::BorderStyle style)
{
    // The names stand in the order of Qt's BorderStyle values, from none at 0 to outset at 10, and
    // are picked by index: 3 is "solid". The order must not change. Cells pass a number read from
    // a property and cast to the type, so a value outside the table is possible and gives "none".
    static const char* const names[] = { "none",         "dotted", "dashed", "solid", "double", "dot-dash",
                                         "dot-dot-dash", "groove", "ridge",  "inset", "outset" };
    return style >= 0 && style < int(sizeof names / sizeof *names) ? names[style] : "none";
}

QString styleAttribute(const QStringList& style)
{
    // Nothing is escaped here. Whatever is appended to a style list must hold no double quote,
    // which is true of the numbers, the fixed words and the families that plainFamily lets
    // through.
    return style.isEmpty() ? QString()
                           : QLatin1String(" style=\"") + style.join(QLatin1String("; ")) + QLatin1Char('"');
}

// The text of a fragment as markup: the characters that markup reads escaped, line
// breaks as breaks, and what stands for an object (an image taken out) or for a frame
// left out.
QString escapedText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case QChar::LineSeparator:
            out += QLatin1String("<br />");
            break;
        case QChar::Nbsp:
            out += QLatin1String("&nbsp;");
            break;
        case QChar::ObjectReplacementCharacter:
        case QChar::ParagraphSeparator:
        case 0xfdd0: // the beginning and end of a frame
        case 0xfdd1:
            break;
        default:
            // Other control characters are dropped, and the tab stays because the body keeps
            // blanks as they are. The two halves of a surrogate pair pass this test one after the
            // other and stay together.
            if (c.unicode() >= 0x20 || c == QLatin1Char('\t'))
                out += c;
            break;
        }
    }
    return out;
}

// Holds the output while the document is walked. Between calls, m_list is the list whose tag
// stands open at the end of m_out, or null when none does. Each method that writes something other
// than an item restores that null first, so that lists never straddle a table, a cell or a ruler.
class Writer
{
public:
    explicit Writer(const QTextDocument& document)
        : m_document(document)
    {
    }

    QString write()
    {
        // The text was read already: its blanks are kept as they are, in every block.
        m_out = QStringLiteral("<html><body style=\"white-space:pre-wrap\">");
        // The root frame is depth 0; the depth passed on counts the frames around the content
        // being written.
        writeContent(m_document.rootFrame()->begin(), m_document.rootFrame()->end(), 0);
        m_out += QLatin1String("</body></html>");
        return m_out;
    }

private:
    // Writes the blocks and frames from one iterator to the other. It is entered for the root, for
    // a plain frame and for each written cell, always with no list open, and leaves none open.
    void writeContent(QTextFrame::iterator it, const QTextFrame::iterator& end, int depth)
    {
        // A frame (a cell) that holds one empty paragraph is written empty: reading it
        // makes that paragraph again.
        QTextFrame::iterator next = it;
        // The test steps a copy, so the loop below still starts at the first item. The order of
        // the conditions matters: the copy is advanced only when there is an item and it is a
        // block. The paragraph's own format is not written in this case.
        if (it != end && !it.currentFrame() && ++next == end && it.currentBlock().begin().atEnd())
            return;
        for (; it != end; ++it) {
            QTextFrame* frame = it.currentFrame();
            if (!frame) {
                writeBlock(it.currentBlock());
                continue;
            }
            // The frame's tags would otherwise fall inside the open list. When the same list goes
            // on after the frame, writeBlock finds none open and starts it again.
            closeList();
            // Null for a frame that is not a table. Such a frame gets no tags of its own and its
            // content is written in place, yet it counts as a level, which bounds the recursion
            // for both kinds.
            auto* table = qobject_cast<QTextTable*>(frame);
            if (depth >= kMaxDepth)
                writeFlat(frame);
            else if (table)
                writeTable(table, depth + 1);
            else
                writeContent(frame->begin(), frame->end(), depth + 1);
        }
        // A list that runs to the end of a cell must be closed before the cell's own end tag is
        // written.
        closeList();
    }

    // Blocks follow one another in the document whatever frames they lie in, so this one loop also
    // passes through the tables nested inside, without recursion. Cells come out as paragraphs row
    // by row, and empty cells leave no trace, since comesWithAFrame drops their paragraph.
    void writeFlat(const QTextFrame* frame)
    {
        for (QTextBlock block = m_document.findBlock(frame->firstPosition());
             block.isValid() && block.position() <= frame->lastPosition(); block = block.next())
            writeBlock(block);
        closeList();
    }

    // An empty paragraph right after the start or the end of a frame is one the frame
    // brings with it, made again when the frame is read.
    bool comesWithAFrame(const QTextBlock& block) const
    {
        // Position 0 has no character before it to look at.
        if (!block.begin().atEnd() || block.position() == 0)
            return false;
        // The character before a block is the separator that ended what came before: an ordinary
        // paragraph separator between two paragraphs, one of the two frame marks at a frame's
        // edge.
        const QChar before = m_document.characterAt(block.position() - 1);
        return before.unicode() == 0xfdd0 || before.unicode() == 0xfdd1;
    }

    // Writes one paragraph, list item or ruler. The list is settled before the tag is chosen,
    // since opening or closing it writes to the output, and the block's style is complete before
    // its text follows.
    void writeBlock(const QTextBlock& block)
    {
        if (comesWithAFrame(block))
            return;
        const QTextBlockFormat format = block.blockFormat();
        // A ruler is an empty block with this property. It is no list item, so an open list ends
        // before it, and only its width is taken from the format.
        if (format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) {
            closeList();
            m_out += QLatin1String("<hr")
                + lengthAttribute("width", format.lengthProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
                + QLatin1String(" />");
            return;
        }
        QTextList* list = block.textList();
        // Neighbouring items of one list share one list element. Nested lists are not written
        // inside each other but in turn: items A and C of one list with B of a deeper list between
        // them give three list elements, and the indent written by openList keeps the levels
        // apart.
        if (list != m_list) {
            closeList();
            if (list)
                openList(list);
        }
        const QLatin1String tag(list ? "li" : "p");
        QStringList style;
        addMargins(&style, format.topMargin(), format.bottomMargin(), format.leftMargin(), format.rightMargin(),
                   list ? 0 : 12);
        // A number of indent levels, not a length, so it has no unit and a bound of its own.
        if (format.indent() > 0)
            style.append(QLatin1String("-qt-block-indent:") + QString::number(qMin(format.indent(), 100)));
        if (format.hasProperty(QTextFormat::TextIndent))
            style.append(QLatin1String("text-indent:") + pixels(format.textIndent()));
        // Blanks as they are: the whole body keeps them (see write()), and lines that do not
        // break keep them too.
        if (format.nonBreakableLines())
            style.append(QStringLiteral("white-space:pre"));
        addLineHeight(&style, format);
        addColour(&style, "background-color", format, QTextFormat::BackgroundBrush);
        // The length counts the separator that ends the block, so 1 means no text. Qt's reader
        // needs this mark to keep the blank line; without it the next paragraph could take the
        // empty one's place.
        if (block.length() <= 1)
            style.append(QStringLiteral("-qt-paragraph-type:empty"));
        m_out += QLatin1Char('<') + tag + alignment(format.alignment()) + direction(format) + styleAttribute(style)
            + QLatin1Char('>');
        // Each fragment is a run of text with one character format, so one span is enough for it.
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // The text is escaped before it is handed over, because what comes back goes to the
            // output as it is and may hold tags.
            const QString text = LayoutRuns::fragmentMarkup(fragment, escapedText(fragment.text()));
            // A run left with nothing, such as one that held only an image, is skipped before its
            // tags are opened, so no empty elements pile up.
            if (text.isEmpty())
                continue;
            // The font element goes outside the span and is closed after it. An adjustment of 2
            // puts size 5 around the styled text.
            const QString step = fontStep(fragment.charFormat());
            if (!step.isEmpty())
                m_out += QLatin1String("<font size=\"") + step + QLatin1String("\">");
            const QString fragmentStyle = charStyle(fragment.charFormat());
            if (fragmentStyle.isEmpty())
                m_out += text;
            else
                m_out += QLatin1String("<span style=\"") + fragmentStyle + QLatin1String("\">") + text
                    + QLatin1String("</span>");
            if (!step.isEmpty())
                m_out += QLatin1String("</font>");
        }
        m_out += QLatin1String("</") + tag + QLatin1Char('>');
    }

    void openList(QTextList* list)
    {
        const QTextListFormat format = list->format();
        // Disc in an unordered list is the fallback for a style without a case below.
        const char* type = "disc";
        m_listTag = QLatin1String("ul");
        switch (format.style()) {
        case QTextListFormat::ListCircle:
            type = "circle";
            break;
        case QTextListFormat::ListSquare:
            type = "square";
            break;
        case QTextListFormat::ListDecimal:
            type = "decimal";
            break;
        case QTextListFormat::ListLowerAlpha:
            type = "lower-alpha";
            break;
        case QTextListFormat::ListUpperAlpha:
            type = "upper-alpha";
            break;
        case QTextListFormat::ListLowerRoman:
            type = "lower-roman";
            break;
        case QTextListFormat::ListUpperRoman:
            type = "upper-roman";
            break;
        default:
            break;
        }
        // Qt numbers these styles downwards: disc is -1, circle -2, square -3, decimal -4, and the
        // letters and roman numerals follow to -8. At or below decimal therefore means a numbered
        // list, and square at -3 stays unordered.
        if (format.style() <= QTextListFormat::ListDecimal)
            m_listTag = QLatin1String("ol");
        // The margins are set to zero because Qt's reader gives a list margins of its own, while
        // here each item carries its block's margins. The indent is the list's nesting level,
        // again a count and not a length.
        m_out += QLatin1Char('<') + m_listTag + QLatin1String(" style=\"list-style-type:") + QLatin1String(type)
            + QLatin1String("; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px")
            + QLatin1String("; -qt-list-indent:") + QString::number(qBound(0, format.indent(), 100))
            + QLatin1String("\">");
        m_list = list;
    }

    // May be called when no list is open and then does nothing. Clearing m_list is what makes the
    // next item open a list again, even one of the same list.
    void closeList()
    {
        if (!m_list)
            return;
        m_out += QLatin1String("</") + m_listTag + QLatin1Char('>');
        m_list = nullptr;
    }

    // The depth is that of the cells' content, already one more than that of the content around
    // the table.
    void writeTable(const QTextTable* table, int depth)
    {
        const QTextTableFormat format = table->format();
        m_out += QLatin1String("<table border=\"") + number(format.border(), 0, 100)
            + QLatin1String("\" cellspacing=\"") + number(format.cellSpacing(), 0, 100)
            + QLatin1String("\" cellpadding=\"") + number(format.cellPadding(), 0, 100) + QLatin1Char('"');
        m_out += lengthAttribute("width", format.width()) + lengthAttribute("height", format.height());
        m_out += alignment(format.alignment()) + direction(format);
        QStringList style;
        addColour(&style, "background-color", format, QTextFormat::BackgroundBrush);
        addColour(&style, "border-color", format, QTextFormat::FrameBorderBrush);
        // Written only when set, as a format without the property would still report some style
        // and fix it in the markup.
        if (format.hasProperty(QTextFormat::FrameBorderStyle))
            style.append(QLatin1String("border-style:") + QLatin1String(borderStyleName(format.borderStyle())));
        if (format.borderCollapse())
            style.append(QStringLiteral("border-collapse:collapse"));
        addMargins(&style, format.topMargin(), format.bottomMargin(), format.leftMargin(), format.rightMargin());
        if (format.position() == QTextFrameFormat::FloatLeft)
            style.append(QStringLiteral("float:left"));
        else if (format.position() == QTextFrameFormat::FloatRight)
            style.append(QStringLiteral("float:right"));
        m_out += styleAttribute(style) + QLatin1Char('>');
        // Each column's width where Qt's reader takes it: on the first cell of its own.
        const QVector<QTextLength> widths = format.columnWidthConstraints();
        // Remembers which columns have had their width written. If row 0 has a cell over columns 0
        // and 1 and a single cell in column 2, only column 2's width is written there; the widths
        // of 0 and 1 follow on the single cells of row 1, and later rows repeat none.
        QVector<bool> widthWritten(table->columns(), false);
        // Each place in the grid is visited, so the time goes with rows times columns even where
        // spans leave few cells.
        for (int row = 0; row < table->rows(); ++row) {
            // A row covered wholly by cells from above is still written, empty, so that their row
            // spans count the same rows when read.
            m_out += QLatin1String("<tr>");
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                // A spanning cell is written once, at its own first row and column.
                if (cell.row() != row || cell.column() != column)
                    continue;
                // A default length is variable and writes no attribute. The list of widths may be
                // shorter than the table is wide, hence the check of its size before it is read.
                QTextLength width;
                if (cell.columnSpan() == 1 && !widthWritten.at(column) && column < widths.size()) {
                    width = widths.at(column);
                    widthWritten[column] = true;
                }
                writeCell(cell, width, depth);
            }
            m_out += QLatin1String("</tr>");
        }
        m_out += QLatin1String("</table>");
    }

    void writeCell(const QTextTableCell& cell, const QTextLength& width, int depth)
    {
        m_out += QLatin1String("<td");
        // A span of 1 is what a cell has without the attribute.
        if (cell.rowSpan() > 1)
            m_out += QLatin1String(" rowspan=\"") + QString::number(cell.rowSpan()) + QLatin1Char('"');
        if (cell.columnSpan() > 1)
            m_out += QLatin1String(" colspan=\"") + QString::number(cell.columnSpan()) + QLatin1Char('"');
        m_out += lengthAttribute("width", width);
        const QTextTableCellFormat format = cell.format().toTableCellFormat();
        QStringList style;
        addColour(&style, "background-color", format, QTextFormat::BackgroundBrush);
        addVerticalAlignment(&style, format);
        struct Side
        {
            const char* name;
            int padding;
            int border;
            int borderStyle;
            int borderBrush;
        };
        // The property numbers for each side, so that one loop writes all four. The names become
        // part of the style names, as in "padding-top" and "border-top-width".
        static const Side sides[] = {
            { "top", QTextFormat::TableCellTopPadding, QTextFormat::TableCellTopBorder,
              QTextFormat::TableCellTopBorderStyle, QTextFormat::TableCellTopBorderBrush },
            { "bottom", QTextFormat::TableCellBottomPadding, QTextFormat::TableCellBottomBorder,
              QTextFormat::TableCellBottomBorderStyle, QTextFormat::TableCellBottomBorderBrush },
            { "left", QTextFormat::TableCellLeftPadding, QTextFormat::TableCellLeftBorder,
              QTextFormat::TableCellLeftBorderStyle, QTextFormat::TableCellLeftBorderBrush },
            { "right", QTextFormat::TableCellRightPadding, QTextFormat::TableCellRightBorder,
              QTextFormat::TableCellRightBorderStyle, QTextFormat::TableCellRightBorderBrush },
        };
        for (const Side& side : sides) {
            const QString name = QLatin1String(side.name);
            // Only what the cell sets itself is written; a side without its own padding keeps the
            // table's cellpadding.
            if (format.hasProperty(side.padding))
                style.append(QLatin1String("padding-") + name + QLatin1Char(':')
                             + pixels(format.doubleProperty(side.padding)));
            if (format.hasProperty(side.border))
                style.append(QLatin1String("border-") + name + QLatin1String("-width:")
                             + pixels(format.doubleProperty(side.border)));
            if (format.hasProperty(side.borderStyle))
                style.append(QLatin1String("border-") + name + QLatin1String("-style:")
                             + QLatin1String(
                                 borderStyleName(QTextFrameFormat::BorderStyle(format.intProperty(side.borderStyle)))));
            const QByteArray brush = "border-" + QByteArray(side.name) + "-color";
            addColour(&style, brush.constData(), format, side.borderBrush);
        }
        m_out += styleAttribute(style) + QLatin1Char('>');
        // Closes the circle from content to table to cell and back to content, which ends where
        // writeContent finds the depth at kMaxDepth and writes the frame flat.
        writeContent(cell.begin(), cell.end(), depth);
        m_out += QLatin1String("</td>");
    }

    // Not owned: the document must outlive the Writer.
    const QTextDocument& m_document;
    QString m_out;
    QTextList* m_list = nullptr;
    // The tag to close the open list with, set by openList. It keeps only a pointer to its
    // characters, so it must be given a literal.
    QLatin1String m_listTag { "ul" };
};

} // namespace

QString SelfContainedHtml::write(const QTextDocument& document)
{
    // The Writer lives just for this call, and the document is only read.
    return Writer(document).write();
}

#include "base/MarkupExtent.h"

#include "base/MarkupStyles.h"
#include "base/MarkupTables.h"
#include "base/MarkupTree.h"
#include "base/StyleLengths.h"

#include <cmath>

namespace {

using Element = MarkupTree::Element;
using Kind = MarkupTree::Kind;
using Node = MarkupTree::Node;

// Every estimate twice: with the lengths the markup sets for the height (Full), and without.
enum Count
{
    Full,
    Neutral,
};

constexpr qreal kFontPixels = StyleLengths::EmPixels;
// A line's height for its font's size, and a character's average width, both rounded up.
constexpr qreal kLineFactor = 1.4;
constexpr qreal kCharacterFactor = 0.6;
constexpr qreal kMinLineWidth = 8;
// What Qt lays out around each row of a table besides its cells' lines, rounded up.
constexpr qreal kRowOverhead = 8;
constexpr qreal kIndentPixels = 40;

// A part's height, and the width it needs at the least, each twice.
struct Heights
{
    qreal value[2] = { 0, 0 };
    qreal width[2] = { 0, 0 };
    void add(qreal full, qreal neutral)
    {
        value[Full] += full;
        value[Neutral] += neutral;
    }
    // One part above another: their heights add up, the wider counts.
    void add(const Heights& other)
    {
        add(other.value[Full], other.value[Neutral]);
        needs(other.width[Full], other.width[Neutral]);
    }
    void needs(qreal full, qreal neutral)
    {
        width[Full] = qMax(width[Full], full);
        width[Neutral] = qMax(width[Neutral], neutral);
    }
    void atLeast(const Heights& other)
    {
        value[Full] = qMax(value[Full], other.value[Full]);
        value[Neutral] = qMax(value[Neutral], other.value[Neutral]);
        needs(other.width[Full], other.width[Neutral]);
    }
};

struct Context
{
    // The width its lines have, with every length at the sides as the markup sets it: the
    // lengths that make the document taller scale apart from those.
    qreal width = MarkupExtent::ReferenceWidth;
    // The font's size: as the markup sets it, and without what its style sets.
    qreal fontPixels[2] = { kFontPixels, kFontPixels };
    qreal linePercent[2] = { 100, 100 };
    qreal linePixels[2] = { 0, 0 };
    qreal letterSpacing[2] = { 0, 0 };
    bool keepsLines = false;
    // Lines do not wrap: a line is as wide as its text.
    bool noWrap = false;
    int lists = 0;

    qreal lineHeight(Count count) const
    {
        return fontPixels[count] * kLineFactor * qMax<qreal>(1, linePercent[count] / 100) + linePixels[count];
    }
    // A character's width where it fills lines (its spacing as the markup sets it), and
    // where it makes a word wider.
    qreal characterWidth(Count count) const
    {
        return qMax<qreal>(1, fontPixels[count] * kCharacterFactor + letterSpacing[Full]);
    }
    qreal wordWidth(Count count) const
    {
        return qMax<qreal>(1, fontPixels[count] * kCharacterFactor + letterSpacing[count]);
    }
    void setFont(qreal pixels) { fontPixels[Full] = fontPixels[Neutral] = pixels; }
};

// The block being filled with text, and the height of those already done.
struct Flow
{
    Heights height;
    qreal textWidth[2] = { 0, 0 };
    // The word (or the line, where lines do not wrap) being read.
    qreal run[2] = { 0, 0 };
    qint64 breaks = 0;
    qreal lineHeight[2] = { 0, 0 };
    bool open = false;

    void endRun()
    {
        height.needs(run[Full], run[Neutral]);
        run[Full] = run[Neutral] = 0;
    }
    void take(const Context& context)
    {
        open = true;
        lineHeight[Full] = qMax(lineHeight[Full], context.lineHeight(Full));
        lineHeight[Neutral] = qMax(lineHeight[Neutral], context.lineHeight(Neutral));
    }
    void finish(qreal width)
    {
        endRun();
        if (!open)
            return;
        const auto lines = [this, width](Count count) {
            return 1 + breaks + std::floor(textWidth[count] / qMax(width, kMinLineWidth));
        };
        height.add(lines(Full) * lineHeight[Full], lines(Neutral) * lineHeight[Neutral]);
        textWidth[Full] = textWidth[Neutral] = 0;
        breaks = 0;
        lineHeight[Full] = lineHeight[Neutral] = 0;
        open = false;
    }
};

// The step of the old font element's size (or of a heading, big, small) as Qt scales it.
qreal stepFactor(int step)
{
    static const qreal factors[] = { 0.7, 0.8, 1.0, 1.2, 1.5, 2, 2.4 };
    return factors[qBound(0, step + 2, 6)];
}

struct Margins
{
    qreal top = 0;
    qreal bottom = 0;
    qreal left = 0;
    qreal right = 0;
};

// The margins Qt's reader gives an element of its own.
Margins defaultMargins(const QString& name, bool nestedList)
{
    static const struct
    {
        const char* name;
        Margins margins;
    } table[] = {
        { "p", { 12, 12, 0, 0 } },   { "h1", { 18, 12, 0, 0 } },           { "h2", { 16, 12, 0, 0 } },
        { "h3", { 14, 12, 0, 0 } },  { "h4", { 12, 12, 0, 0 } },           { "h5", { 12, 4, 0, 0 } },
        { "pre", { 12, 12, 0, 0 } }, { "blockquote", { 12, 12, 40, 40 } }, { "dl", { 8, 8, 0, 0 } },
        { "dd", { 0, 0, 30, 0 } },
    };
    if (name == QLatin1String("ul") || name == QLatin1String("ol"))
        return nestedList ? Margins() : Margins { 12, 12, 0, 0 };
    for (const auto& entry : table) {
        if (name == QLatin1String(entry.name))
            return entry.margins;
    }
    return Margins();
}

// The step of size that a heading, big or small gives its text.
bool sizeStep(const QString& name, int* step)
{
    static const char* const steps[] = { "h5", "h4", "h3", "h2", "h1" };
    for (int i = 0; i < 5; ++i) {
        if (name == QLatin1String(steps[i])) {
            *step = i - 1;
            return true;
        }
    }
    *step = name == QLatin1String("big") ? 1 : -1;
    return name == QLatin1String("big") || name == QLatin1String("small");
}

class Estimator
{
public:
    Estimator(const MarkupTree& tree, const MarkupTables& tables, const MarkupStyles& styles,
              const QVector<bool>& plainBlock)
        : m_tree(tree)
        , m_tables(tables)
        , m_styles(styles)
        , m_plainBlock(plainBlock)
    {
    }

    MarkupExtent::Estimate run()
    {
        Flow flow;
        const Context context;
        children(0, context, &flow);
        flow.finish(context.width);
        return { flow.height.value[Full], flow.height.value[Neutral], flow.height.width[Full],
                 flow.height.width[Neutral] };
    }

private:
    const Node& node(int index) const { return m_tree.node(index); }

    QString attribute(const Node& element, const char* name) const
    {
        QString value;
        for (int i = element.first; i < element.first + element.count; ++i) {
            if (m_tree.attribute(i).name == QLatin1String(name))
                value = m_tree.attribute(i).value;
        }
        return value;
    }

    void children(int index, const Context& context, Flow* flow)
    {
        for (int child = node(index).firstChild; child >= 0; child = node(child).next)
            visit(child, context, flow);
    }

    void text(const Node& here, const Context& context, Flow* flow)
    {
        const QStringRef text = m_tree.source().midRef(here.first, here.count);
        qint64 characters = 0;
        bool blank = false;
        const qreal full = context.characterWidth(Full);
        const qreal neutral = context.characterWidth(Neutral);
        const qreal fullWord = context.wordWidth(Full);
        const qreal neutralWord = context.wordWidth(Neutral);
        for (const QChar c : text) {
            if (context.keepsLines && c == QLatin1Char('\n')) {
                ++flow->breaks;
                flow->endRun();
                continue;
            }
            const bool space = c.isSpace();
            if (space && !context.noWrap && !context.keepsLines)
                flow->endRun();
            else if (!space || !blank || context.keepsLines) {
                flow->run[Full] += fullWord;
                flow->run[Neutral] += neutralWord;
            }
            if (!space || !blank || context.keepsLines)
                ++characters;
            blank = space;
        }
        // Blanks alone where no block is being filled make none.
        const bool blanksAlone = !context.keepsLines && characters <= 1 && blank;
        if ((characters == 0 && flow->breaks == 0) || (blanksAlone && !flow->open))
            return;
        flow->textWidth[Full] += characters * full;
        flow->textWidth[Neutral] += characters * neutral;
        flow->take(context);
    }

    void visit(int index, const Context& context, Flow* flow)
    {
        const Node& here = node(index);
        if (here.kind == Kind::Text) {
            if (!here.hidden)
                text(here, context, flow);
            return;
        }
        if (here.kind != Kind::Element || here.hidden || here.element == Element::Img || here.element == Element::Link)
            return;
        const QString name = m_tree.name(here);
        if (here.element == Element::Void) {
            if (name == QLatin1String("br")) {
                ++flow->breaks;
                flow->endRun();
                flow->take(context);
            } else if (name == QLatin1String("hr")) {
                flow->finish(context.width);
                flow->take(context);
                flow->finish(context.width);
                const qreal rule = fixedWidth(here);
                flow->height.needs(rule, 0);
            }
            return;
        }
        const QVector<MarkupStyle::Declaration> declarations = m_styles.declarations(index);
        const MarkupStyles::Facts sheet = m_styles.sheetFacts(index);
        const Context inner = textContext(here, name, declarations, sheet, context);
        const bool plain = m_plainBlock.at(index);
        if (here.element == Element::Table && !plain) {
            flow->finish(context.width);
            flow->height.add(table(index, declarations, sheet, inner));
        } else if (here.block || plain) {
            flow->finish(context.width);
            flow->height.add(block(index, name, declarations, sheet, inner));
        } else {
            children(index, inner, flow);
        }
    }

    // What an element sets for its text: font, line height, spacing, and whether line breaks
    // are kept; what sheets may set counts at its most.
    Context textContext(const Node& here, const QString& name, const QVector<MarkupStyle::Declaration>& declarations,
                        const MarkupStyles::Facts& sheet, const Context& outer) const
    {
        Context context = outer;
        int step = 0;
        if (sizeStep(name, &step)) {
            for (qreal& pixels : context.fontPixels)
                pixels = qMax(pixels, kFontPixels * stepFactor(step));
        }
        if (name == QLatin1String("font")) {
            const QString size = attribute(here, "size");
            bool ok = false;
            int value = size.toInt(&ok);
            if (ok && !size.startsWith(QLatin1Char('+')) && !size.startsWith(QLatin1Char('-')))
                value -= 3;
            if (ok)
                context.setFont(kFontPixels * stepFactor(value));
        }
        if (name == QLatin1String("pre"))
            context.keepsLines = context.noWrap = true;
        if (name == QLatin1String("nobr"))
            context.noWrap = true;
        const StyleLengths::Text own = StyleLengths::text(declarations);
        // A size the style sets scales, down to the usual one.
        if (own.fontPixels > 0) {
            context.fontPixels[Full] = own.fontPixels;
            context.fontPixels[Neutral] = qMin(own.fontPixels, kFontPixels);
        }
        context.fontPixels[Full] = qMax(context.fontPixels[Full], sheet.fontPixels);
        if (own.linePercent > 0 || own.linePixels > 0) {
            context.linePercent[Full] = own.linePercent;
            context.linePixels[Full] = own.linePixels;
            context.linePercent[Neutral] = 100;
            context.linePixels[Neutral] = 0;
        }
        context.linePercent[Full] = qMax(context.linePercent[Full], sheet.linePercent);
        context.linePixels[Full] = qMax(context.linePixels[Full], sheet.linePixels);
        // Spacing the style sets scales with the width: none of it is in the neutral estimate.
        if (own.letterSpacing != 0) {
            context.letterSpacing[Full] = own.letterSpacing;
            context.letterSpacing[Neutral] = 0;
        }
        context.letterSpacing[Full] = qMax(context.letterSpacing[Full], sheet.letterSpacing);
        if (own.keepsLines >= 0)
            context.keepsLines = own.keepsLines == 1;
        if (own.noWrap >= 0)
            context.noWrap = own.noWrap == 1;
        context.keepsLines |= sheet.keepsLines;
        return context;
    }

    // An element laid out as blocks: its margins, paddings and borders above and below, and
    // its content at the width its sides leave.
    Heights block(int index, const QString& name, const QVector<MarkupStyle::Declaration>& declarations,
                  const MarkupStyles::Facts& sheet, Context context)
    {
        const bool list = name == QLatin1String("ul") || name == QLatin1String("ol");
        const Margins usual = defaultMargins(name, context.lists > 0);
        const StyleLengths::Box box = StyleLengths::box(declarations, context.fontPixels[Full] * 1.25);
        const StyleLengths::Text own = StyleLengths::text(declarations);
        Heights height;
        const auto vertical = [&](int side, qreal usualMargin) {
            const qreal full = qMax(box.marginSet[side] ? box.margin[side] : usualMargin, sheet.margin[side])
                + box.padding[side] + sheet.padding[side] + box.border[side] + sheet.border[side];
            height.add(full, box.marginSet[side] ? 0 : usualMargin);
        };
        vertical(0, usual.top);
        vertical(2, usual.bottom);
        // Its sides: those Qt gives the element of its own stay, those the markup sets scale.
        qreal sides[2] = { 0, 0 };
        for (int side : { 1, 3 }) {
            const qreal usualMargin = side == 1 ? usual.right : usual.left;
            sides[Full] += qMax(box.marginSet[side] ? box.margin[side] : usualMargin, sheet.margin[side])
                + qMax(box.padding[side], sheet.padding[side]) + qMax(box.border[side], sheet.border[side]);
            sides[Neutral] += box.marginSet[side] ? 0 : usualMargin;
        }
        sides[Full] += (qMax(own.blockIndent, sheet.blockIndent) + own.listIndent) * kIndentPixels
            + qMax(own.textIndent, sheet.textIndent);
        if (list) {
            sides[Full] += kIndentPixels;
            sides[Neutral] += kIndentPixels;
        }
        context.width -= sides[Full];
        if (list)
            ++context.lists;
        Flow flow;
        children(index, context, &flow);
        flow.finish(context.width);
        height.add(flow.height);
        height.width[Full] += sides[Full];
        height.width[Neutral] += sides[Neutral];
        return height;
    }

    // A width of so many pixels that an element's attribute sets (not a percentage).
    qreal fixedWidth(const Node& element) const
    {
        const QString written = attribute(element, "width");
        qreal value = 0;
        if (written.isEmpty() || !StyleLengths::readNumber(written, &value) || std::isnan(value))
            return 0;
        return qBound<qreal>(0, value, StyleLengths::MaxWidth);
    }

    qreal tableLength(const Node& table, const char* name, qreal usual, qreal max) const
    {
        const QString written = attribute(table, name);
        if (written.isEmpty())
            return usual;
        qreal value = 0;
        if (!StyleLengths::readNumber(written, &value) || std::isnan(value))
            return usual;
        return qBound<qreal>(0, value, max);
    }

    Heights table(int index, const QVector<MarkupStyle::Declaration>& declarations, const MarkupStyles::Facts& sheet,
                  const Context& context)
    {
        const Node& here = node(index);
        const StyleLengths::Box box = StyleLengths::box(declarations, context.fontPixels[Full] * 1.25);
        const qreal border
            = qMax(tableLength(here, "border", 0, StyleLengths::MaxBorder), qMax(box.border[0], sheet.border[0]));
        const qreal spacing = tableLength(here, "cellspacing", 2, StyleLengths::MaxBorder);
        const qreal padding = tableLength(here, "cellpadding", 0, StyleLengths::MaxBorder);
        const qreal minimum = tableLength(here, "height", 0, StyleLengths::MaxWidth);
        const bool spacingSet = !attribute(here, "cellspacing").isEmpty();
        // Everything the markup sets here scales, so none of it is in the neutral estimate
        // but the spacing Qt gives a table of its own.
        const qreal usualSpacing = spacingSet ? 0 : spacing;
        const int columns = qMax(1, m_tables.columns(index));
        const qreal sides = qMax(box.margin[1], sheet.margin[1]) + qMax(box.margin[3], sheet.margin[3]);
        const qreal across[2]
            = { sides + 2 * border + (columns + 1) * spacing + columns * 2 * padding, (columns + 1) * usualSpacing };
        Context inside = context;
        inside.width = (context.width - across[Full]) / columns;
        const qreal around = qMax(box.margin[0], sheet.margin[0]) + qMax(box.margin[2], sheet.margin[2]);
        Heights height;
        height.add(around + spacing + 2 * border, usualSpacing);
        Flow loose; // what stands in a table outside its cells
        for (int child = here.firstChild; child >= 0; child = node(child).next) {
            const Node& part = node(child);
            if (part.kind == Kind::Element
                && (part.element == Element::Tr || part.element == Element::Thead || part.element == Element::Tbody
                    || part.element == Element::Tfoot))
                continue;
            visit(child, context, &loose);
        }
        loose.finish(context.width);
        height.add(loose.height);
        // The columns side by side, each as wide as its widest cell needs.
        QVector<qreal> columnWidths[2] = { QVector<qreal>(columns, 0), QVector<qreal>(columns, 0) };
        for (int row : m_tables.rowsOf(index)) {
            Heights tallest;
            int column = 0;
            for (int cell : m_tables.cellsOf(row)) {
                MarkupTables::Spans spans;
                m_tables.spans(cell, &spans);
                Context shared = inside;
                shared.width *= spans.columns;
                const Heights one = this->cell(cell, padding, shared);
                tallest.atLeast(one);
                for (int count : { Full, Neutral }) {
                    qreal& widest = columnWidths[count][qMin(column, columns - 1)];
                    widest = qMax(widest,
                                  qMax(one.width[count], count == Full ? fixedWidth(node(cell)) : 0) / spans.columns);
                }
                column += spans.columns;
            }
            height.add(tallest.value[Full], tallest.value[Neutral]);
            // Each cell of a table with a border has one as wide, above and below.
            height.add(spacing + 2 * border + kRowOverhead, usualSpacing + kRowOverhead);
        }
        height.value[Full] = qMax(height.value[Full], minimum);
        qreal needed[2] = { across[Full], across[Neutral] };
        for (int count : { Full, Neutral }) {
            for (qreal width : qAsConst(columnWidths[count]))
                needed[count] += width;
        }
        height.needs(qMax(needed[Full], fixedWidth(here)), needed[Neutral]);
        return height;
    }

    Heights cell(int index, qreal padding, Context context)
    {
        const Node& here = node(index);
        const QString name = m_tree.name(here);
        const QVector<MarkupStyle::Declaration> declarations = m_styles.declarations(index);
        const MarkupStyles::Facts sheet = m_styles.sheetFacts(index);
        context = textContext(here, name, declarations, sheet, context);
        const StyleLengths::Box box = StyleLengths::box(declarations, context.fontPixels[Full] * 1.25);
        Heights height;
        for (int side : { 0, 2 })
            height.add(
                padding + qMax(box.padding[side], sheet.padding[side]) + qMax(box.border[side], sheet.border[side]), 0);
        const qreal sides = 2 * padding + qMax(box.padding[1], sheet.padding[1])
            + qMax(box.padding[3], sheet.padding[3]) + qMax(box.border[1], sheet.border[1])
            + qMax(box.border[3], sheet.border[3]);
        context.width -= sides;
        Flow flow;
        children(index, context, &flow);
        flow.finish(context.width);
        height.add(flow.height);
        height.width[Full] += sides;
        return height;
    }

    const MarkupTree& m_tree;
    const MarkupTables& m_tables;
    const MarkupStyles& m_styles;
    const QVector<bool>& m_plainBlock;
};

} // namespace

MarkupExtent::Estimate MarkupExtent::estimate(const MarkupTree& tree, const MarkupTables& tables,
                                              const MarkupStyles& styles, const QVector<bool>& plainBlock)
{
    return Estimator(tree, tables, styles, plainBlock).run();
}

qreal MarkupExtent::allowedHeight(int markupLength)
{
    return qBound(MinExtent, HeightPerCharacter * markupLength, MaxExtent);
}

qreal MarkupExtent::allowedWidth(int markupLength)
{
    return qBound(MinWidth, WidthPerCharacter * markupLength, MaxWidth);
}

MarkupExtent::Scales MarkupExtent::scales(const Estimate& estimate, int markupLength, const Limits& limits)
{
    // The scale that brings the full estimate down to the bound, the neutral one staying.
    const auto scale = [](qreal full, qreal neutral, qreal bound) {
        if (full <= bound)
            return qreal(1);
        if (neutral >= bound)
            return qreal(0);
        return (bound - neutral) / (full - neutral);
    };
    const qreal height = limits.height > 0 ? limits.height : allowedHeight(markupLength);
    const qreal width = limits.width > 0 ? limits.width : allowedWidth(markupLength);
    Scales scales;
    scales.fits = estimate.neutral < height;
    scales.height = scale(estimate.full, estimate.neutral, height);
    scales.width = scale(estimate.fullWidth, estimate.neutralWidth, width);
    return scales;
}

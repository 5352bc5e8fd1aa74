#include "base/MarkupStyles.h"

#include "base/MarkupTree.h"
#include "base/StyleLengths.h"

namespace {

using Kind = MarkupTree::Kind;
using Element = MarkupTree::Element;

bool named(const MarkupTree& tree, const MarkupTree::Node& node, const char* name)
{
    return node.kind == Kind::Element && node.name >= 0 && tree.name(node) == QLatin1String(name);
}

MarkupStyles::Facts factsOf(const QVector<MarkupStyle::Declaration>& declarations)
{
    MarkupStyles::Facts facts;
    const StyleLengths::Box box = StyleLengths::box(declarations, StyleLengths::EmPixels * 1.25);
    for (int side = 0; side < 4; ++side) {
        facts.margin[side] = box.margin[side];
        facts.padding[side] = box.padding[side];
        facts.border[side] = box.border[side];
    }
    const StyleLengths::Text text = StyleLengths::text(declarations);
    facts.fontPixels = text.fontPixels;
    facts.linePercent = text.linePercent;
    facts.linePixels = text.linePixels;
    facts.letterSpacing = text.letterSpacing;
    facts.textIndent = text.textIndent;
    facts.blockIndent = text.blockIndent;
    facts.keepsLines = text.keepsLines == 1;
    return facts;
}

} // namespace

void MarkupStyles::Facts::add(const Facts& other)
{
    for (int side = 0; side < 4; ++side) {
        margin[side] = qMax(margin[side], other.margin[side]);
        padding[side] = qMax(padding[side], other.padding[side]);
        border[side] = qMax(border[side], other.border[side]);
    }
    fontPixels = qMax(fontPixels, other.fontPixels);
    linePercent = qMax(linePercent, other.linePercent);
    linePixels = qMax(linePixels, other.linePixels);
    letterSpacing = qMax(letterSpacing, other.letterSpacing);
    textIndent = qMax(textIndent, other.textIndent);
    blockIndent = qMax(blockIndent, other.blockIndent);
    keepsLines |= other.keepsLines;
}

MarkupStyles::MarkupStyles(const MarkupTree& tree)
    : m_tree(tree)
{
    for (int i = 1; i < tree.size(); ++i) {
        const MarkupTree::Node& node = tree.node(i);
        if (node.kind != Kind::Element)
            continue;
        for (int a = node.first; a < node.first + node.count; ++a) {
            const MarkupTree::Attribute& attribute = tree.attribute(a);
            if (attribute.name == QLatin1String("style")) {
                const QVector<MarkupStyle::Declaration> declarations = MarkupStyle::readDeclarations(attribute.value);
                if (!declarations.isEmpty())
                    m_attributes.insert(a, declarations);
            }
        }
        if (named(tree, node, "style"))
            readSheet(i);
    }
    weighSheets();
    boundFloats();
}

const QVector<MarkupStyle::Declaration>& MarkupStyles::attribute(int index) const
{
    static const QVector<MarkupStyle::Declaration> none;
    const auto found = m_attributes.constFind(index);
    return found == m_attributes.constEnd() ? none : found.value();
}

QVector<MarkupStyle::Declaration> MarkupStyles::declarations(int node) const
{
    QVector<MarkupStyle::Declaration> all;
    const MarkupTree::Node& element = m_tree.node(node);
    if (element.kind != Kind::Element)
        return all;
    for (int a = element.first; a < element.first + element.count; ++a)
        all += attribute(a);
    return all;
}

QVector<MarkupStyle::Rule> MarkupStyles::sheet(int node) const
{
    return m_sheetsLeftOut ? QVector<MarkupStyle::Rule>() : m_sheets.value(node);
}

// Qt's reader reads a style element's text as a sheet at a close tag read while the style
// element is the last thing read: its text up to there (comments make nothing). Once
// anything else is read inside it, no close tag reads it any more.
void MarkupStyles::readSheet(int node)
{
    const MarkupTree::Node& style = m_tree.node(node);
    QString text;
    bool read = style.closing == MarkupTree::Closing::Tag || style.closing == MarkupTree::Closing::ByAncestor;
    bool closedInside = false;
    for (int child = style.firstChild; child >= 0; child = m_tree.node(child).next) {
        const MarkupTree::Node& inside = m_tree.node(child);
        if (inside.kind == Kind::Text) {
            text += m_tree.resolvedText(inside);
        } else if (inside.kind == Kind::IgnoredClose) {
            closedInside = true;
        } else if (inside.kind != Kind::Declaration) {
            read = false;
            break;
        }
    }
    if (read || closedInside)
        m_sheets.insert(node, MarkupStyle::readSheet(text));
}

// What matching the sheets costs, in steps: each element is matched once for itself and once
// for each element inside it, against the rules for its name and those for any element; a
// selector costs a step for each of its parts, and as many again as the elements it may look
// at around (its depth) or beside (the most children of one element).
void MarkupStyles::weighSheets()
{
    if (m_sheets.isEmpty())
        return;
    struct Cost
    {
        qint64 parts = 0;
        qint64 aroundSelectors = 0;
        qint64 besideParts = 0;
    };
    QHash<QString, Cost> byName;
    for (const QVector<MarkupStyle::Rule>& rules : qAsConst(m_sheets)) {
        for (const MarkupStyle::Rule& rule : rules) {
            const Facts facts = factsOf(rule.declarations);
            for (const MarkupStyle::Selector& selector : rule.selectors) {
                // Qt's reader finds a rule by its id, else by its element's name, else it tries
                // it on every element; one found by its id counts here as tried on every one.
                const QString subject = selector.id.isEmpty() ? selector.element : QString();
                Cost& cost = byName[subject];
                cost.parts += selector.parts;
                cost.aroundSelectors += selector.ancestors ? 1 : 0;
                cost.besideParts += selector.siblings ? selector.parts : 0;
                if (selector.applies) {
                    m_factRules[selector.element].append(m_selectors.size());
                    m_selectors.append(SelectorFacts { selector, facts });
                }
            }
        }
    }
    const Cost any = byName.value(QString());
    QVector<qint64> inside(m_tree.size(), 0);
    int siblings = 1;
    for (int i = m_tree.size() - 1; i > 0; --i) {
        const MarkupTree::Node& node = m_tree.node(i);
        if (node.kind == Kind::Element || node.kind == Kind::Nameless)
            inside[node.parent] += 1 + inside[i];
    }
    for (int i = 0; i < m_tree.size(); ++i) {
        int children = 0;
        for (int child = m_tree.node(i).firstChild; child >= 0; child = m_tree.node(child).next)
            children += m_tree.node(child).kind == Kind::Element ? 1 : 0;
        siblings = qMax(siblings, children);
    }
    qint64 work = 0;
    const qint64 allowed = WorkPerCharacter * m_tree.source().size();
    for (int i = 1; i < m_tree.size() && work <= allowed; ++i) {
        const MarkupTree::Node& node = m_tree.node(i);
        if (node.kind != Kind::Element && node.kind != Kind::Nameless)
            continue;
        Cost cost = any;
        if (node.kind == Kind::Element) {
            const Cost own = byName.value(m_tree.name(node));
            cost.parts += own.parts;
            cost.aroundSelectors += own.aroundSelectors;
            cost.besideParts += own.besideParts;
        }
        const qint64 once = cost.parts + cost.aroundSelectors * node.depth + cost.besideParts * siblings;
        work += (1 + inside.at(i)) * once;
    }
    m_sheetsLeftOut = work > allowed;
    if (m_sheetsLeftOut) {
        m_factRules.clear();
        m_selectors.clear();
    }
}

void MarkupStyles::boundFloats()
{
    int tables = 0;
    int floating = 0;
    for (int i = 1; i < m_tree.size(); ++i) {
        const MarkupTree::Node& node = m_tree.node(i);
        if (node.kind != Kind::Element || node.element != Element::Table)
            continue;
        ++tables;
        if (!StyleLengths::text(declarations(i)).floats)
            continue;
        if (++floating > MaxFloatingTables)
            m_floatsLeftOut.insert(i, true);
    }
    m_sheetFloatsKept = tables <= MaxFloatingTables;
}

MarkupStyles::Facts MarkupStyles::sheetFacts(int node) const
{
    Facts facts;
    if (m_selectors.isEmpty())
        return facts;
    const MarkupTree::Node& element = m_tree.node(node);
    QString id;
    QVector<QStringRef> classes;
    for (int a = element.first; a < element.first + element.count; ++a) {
        const MarkupTree::Attribute& attribute = m_tree.attribute(a);
        if (attribute.name == QLatin1String("id"))
            id = attribute.value;
        else if (attribute.name == QLatin1String("class"))
            classes = attribute.value.splitRef(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    // The last part of each selector for the element's name or for any, as far as it goes:
    // what it asks of the elements around or beside is taken to hold.
    const auto addMatching = [&](const QString& name) {
        const auto found = m_factRules.constFind(name);
        if (found == m_factRules.constEnd())
            return;
        for (int index : found.value()) {
            const SelectorFacts& entry = m_selectors.at(index);
            if (!entry.selector.id.isEmpty() && entry.selector.id != id)
                continue;
            bool matches = true;
            for (const QString& wanted : entry.selector.classes)
                matches &= classes.contains(QStringRef(&wanted));
            if (matches)
                facts.add(entry.facts);
        }
    };
    addMatching(QString());
    if (element.kind == Kind::Element)
        addMatching(m_tree.name(element));
    return facts;
}

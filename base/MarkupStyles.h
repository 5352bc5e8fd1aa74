#pragma once

#include "base/MarkupStyle.h"

#include <QHash>
#include <QString>
#include <QVector>

class MarkupTree;

// The style of the server's markup, read once: every style attribute's declarations and
// every style sheet's rules, as Qt's reader reads them (MarkupStyle). Two bounds follow the
// work the style implies:
// - Qt matches a sheet's selectors against each element and again for each element inside
//   it (finding what it inherits); a selector with combinators also looks at the elements
//   around or beside. Where that would take more than WorkPerCharacter steps for each
//   character of the markup, the sheets are left out.
// - Each line beside a floating table is measured against every floating table of its
//   document: at most MaxFloatingTables tables float (those whose own style floats them,
//   in the document's order; a sheet's floating only when the document has no more tables
//   than that).
class MarkupStyles
{
public:
    static constexpr qint64 WorkPerCharacter = 64;
    static constexpr int MaxFloatingTables = 64;

    explicit MarkupStyles(const MarkupTree& tree);

    // The declarations of one style attribute (by its index among the tree's attributes),
    // and of all an element's style attributes in their order.
    const QVector<MarkupStyle::Declaration>& attribute(int index) const;
    QVector<MarkupStyle::Declaration> declarations(int node) const;

    // Whether Qt's reader reads a style element's text as a sheet (it does at the first
    // close tag while nothing else was read inside it), and the rules it then reads: none
    // when the sheets are left out.
    bool readsSheet(int node) const { return m_sheets.contains(node); }
    QVector<MarkupStyle::Rule> sheet(int node) const;
    bool sheetsLeftOut() const { return m_sheetsLeftOut; }

    // Whether an element's own style may float it, and whether a sheet's may.
    bool floatKept(int node) const { return !m_floatsLeftOut.contains(node); }
    bool sheetFloatsKept() const { return m_sheetFloatsKept; }

    // The most that the sheets may set for an element, for the estimate of the document's
    // extent: each side's margin, padding and border, and what makes its text taller or its
    // lines shorter.
    struct Facts
    {
        qreal margin[4] = { 0, 0, 0, 0 };
        qreal padding[4] = { 0, 0, 0, 0 };
        qreal border[4] = { 0, 0, 0, 0 };
        qreal fontPixels = 0;
        qreal linePercent = 0;
        qreal linePixels = 0;
        qreal letterSpacing = 0;
        qreal textIndent = 0;
        int blockIndent = 0;
        bool keepsLines = false;
        void add(const Facts& other);
    };
    Facts sheetFacts(int node) const;

private:
    void readSheet(int node);
    void weighSheets();
    void boundFloats();

    const MarkupTree& m_tree;
    QHash<int, QVector<MarkupStyle::Declaration>> m_attributes;
    QHash<int, QVector<MarkupStyle::Rule>> m_sheets;
    struct SelectorFacts
    {
        MarkupStyle::Selector selector;
        Facts facts;
    };
    QVector<SelectorFacts> m_selectors;
    QHash<QString, QVector<int>> m_factRules; // by the element's name, empty for any
    QHash<int, bool> m_floatsLeftOut;
    bool m_sheetsLeftOut = false;
    bool m_sheetFloatsKept = true;
};

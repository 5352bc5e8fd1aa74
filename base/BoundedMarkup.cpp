#include "base/BoundedMarkup.h"

#include "base/MarkupTree.h"

#include <QHash>
#include <QVector>

#include <algorithm>

namespace {

using Element = MarkupTree::Element;
using Kind = MarkupTree::Kind;
using Node = MarkupTree::Node;

bool isCell(Element element)
{
    return element == Element::Td || element == Element::Th;
}

bool isSection(Element element)
{
    return element == Element::Thead || element == Element::Tbody || element == Element::Tfoot;
}

// A name that Qt's reader reads back as it is: no blank, no character that ends a word or
// starts a reference or a quoted word.
bool plainName(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        if (c.isSpace() || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('=')
            || c == QLatin1Char('&') || c == QLatin1Char('/') || c == QLatin1Char('"') || c == QLatin1Char('\''))
            return false;
    }
    return true;
}

struct Spans
{
    int columns = 1;
    int rows = 1;
};

class Writer
{
public:
    explicit Writer(const MarkupTree& tree)
        : m_tree(tree)
        , m_plainBlock(tree.size(), false)
    {
        const qint64 share = qMax<qint64>(16, tree.source().size() / BoundedMarkup::CharactersPerCell);
        m_cellsLeft = qMin<qint64>(share, BoundedMarkup::MaxDocumentCells);
    }

    QString write()
    {
        plan(0, 0);
        findExplicitCloses();
        weighStyleSheets();
        m_out.reserve(m_tree.source().size() + m_tree.source().size() / 4 + 16);
        writeChildren(0);
        return m_out;
    }

private:
    const Node& node(int index) const { return m_tree.node(index); }

    template<typename Visit> void forChildren(int index, Visit visit) const
    {
        for (int child = node(index).firstChild; child >= 0; child = node(child).next)
            visit(child);
    }

    // ---- What is kept: decided over the tree in document order ----

    void plan(int index, int tablesAround)
    {
        const Node& here = node(index);
        if (here.kind != Kind::Element)
            return;
        if (here.element == Element::Table) {
            if (keepTable(index, tablesAround + 1))
                ++tablesAround;
            else
                flattenTable(index);
        } else if (here.element == Element::Li) {
            countItem(index);
        }
        forChildren(index, [this, tablesAround](int child) { plan(child, tablesAround); });
    }

    QVector<int> rowsOf(int table) const
    {
        QVector<int> rows;
        forChildren(table, [this, &rows](int child) {
            if (node(child).element == Element::Tr) {
                rows.append(child);
            } else if (isSection(node(child).element)) {
                forChildren(child, [this, &rows](int row) {
                    if (node(row).element == Element::Tr)
                        rows.append(row);
                });
            }
        });
        return rows;
    }

    QVector<int> cellsOf(int row) const
    {
        QVector<int> cells;
        forChildren(row, [this, &cells](int child) {
            if (isCell(node(child).element))
                cells.append(child);
        });
        return cells;
    }

    // The spans Qt's reader reads from a cell's attributes, the last of each kind counting.
    Spans writtenSpans(int cell) const
    {
        Spans spans;
        const Node& here = node(cell);
        for (int i = here.first; i < here.first + here.count; ++i) {
            const MarkupTree::Attribute& attribute = m_tree.attribute(i);
            bool ok = false;
            const int value = attribute.value.toInt(&ok);
            if (!ok)
                continue;
            if (attribute.name == QLatin1String("colspan"))
                spans.columns = qBound(1, value, 20480);
            else if (attribute.name == QLatin1String("rowspan"))
                spans.rows = qMax(1, value);
        }
        return spans;
    }

    // Places the table's cells on its grid as Qt's reader does, each spanning at most
    // MaxSpan columns and rows, and no further down than the table's last row; then no cell
    // spans past the last column at which a cell of the table starts (which leaves every
    // cell where it was). Keeps the table when its grid fits what is left of the document's
    // share.
    bool keepTable(int table, int depth)
    {
        if (depth > BoundedMarkup::MaxTableDepth)
            return false;
        const QVector<int> rows = rowsOf(table);
        struct Taken
        {
            int row = 0;
            int rows = 0;
            int columns = 0;
        };
        struct Placed
        {
            int cell;
            int column;
            Spans spans;
        };
        QVector<Taken> byColumn;
        QVector<Placed> placed;
        int columns = 0;
        for (int row = 0; row < rows.size(); ++row) {
            int column = 0;
            for (int cell : cellsOf(rows.at(row))) {
                // Past the columns that cells of rows above still take.
                while (column < byColumn.size() && byColumn.at(column).row + byColumn.at(column).rows > row)
                    column += byColumn.at(column).columns;
                const Spans written = writtenSpans(cell);
                Spans spans;
                spans.columns = qMin(written.columns, BoundedMarkup::MaxSpan);
                spans.rows = qMin(written.rows, qMin(BoundedMarkup::MaxSpan, rows.size() - row));
                placed.append(Placed { cell, column, spans });
                columns = qMax(columns, column + 1);
                const int first = column;
                column += spans.columns;
                if (byColumn.size() < column)
                    byColumn.resize(column);
                for (int i = first; i < column; ++i)
                    byColumn[i] = Taken { row, spans.rows, spans.columns };
            }
        }
        const qint64 weight = qint64(1) << (depth - 1);
        const qint64 cost = qint64(rows.size()) * columns * weight;
        if (cost > BoundedMarkup::MaxTableCells || cost > m_cellsLeft)
            return false;
        m_cellsLeft -= cost;
        for (Placed entry : qAsConst(placed)) {
            entry.spans.columns = qMin(entry.spans.columns, columns - entry.column);
            m_spans.insert(entry.cell, entry.spans);
        }
        return true;
    }

    // The table, its sections and caption, its rows and its cells become plain blocks; what
    // they hold stays.
    void flattenTable(int table)
    {
        m_plainBlock[table] = true;
        forChildren(table, [this](int child) {
            const Element element = node(child).element;
            if (element == Element::Caption) {
                m_plainBlock[child] = true;
            } else if (element == Element::Tr) {
                flattenRow(child);
            } else if (isSection(element)) {
                m_plainBlock[child] = true;
                forChildren(child, [this](int row) {
                    if (node(row).element == Element::Tr)
                        flattenRow(row);
                });
            }
        });
    }

    void flattenRow(int row)
    {
        m_plainBlock[row] = true;
        forChildren(row, [this](int cell) {
            if (isCell(node(cell).element))
                m_plainBlock[cell] = true;
        });
    }

    void countItem(int item)
    {
        int list = node(item).parent;
        while (list > 0 && node(list).element != Element::Ul && node(list).element != Element::Ol)
            list = node(list).parent;
        if (list <= 0)
            return;
        if (++m_items[list] > BoundedMarkup::MaxListItems)
            m_plainBlock[item] = true;
    }

    QString writtenName(int index) const
    {
        if (m_plainBlock.at(index))
            return QStringLiteral("div");
        const QString name = m_tree.name(node(index));
        return plainName(name) ? name : QStringLiteral("x-");
    }

    // Elements are closed as they were, so that Qt's reader builds what it built: by a close
    // tag (which closes those inside with it), or by a later element that Qt's reader
    // places outside them. Each is closed by a tag of its own instead where that would no
    // longer hold: when one of those inside is written with the name of the element whose
    // close tag ended them, or when an element that a later one ended, or that later one,
    // is written as a plain block.
    void findExplicitCloses()
    {
        m_closeEach = QVector<bool>(m_tree.size(), false);
        for (int i = 1; i < m_tree.size(); ++i) {
            const Node& here = node(i);
            if (here.kind != Kind::Element)
                continue;
            if (here.closing == MarkupTree::Closing::ByAncestor && writtenName(i) == writtenName(here.closer))
                m_closeEach[here.closer] = true;
            if (here.closing == MarkupTree::Closing::Later && (m_plainBlock.at(i) || m_plainBlock.at(here.closer)))
                m_closeEach[here.closer] = true;
        }
    }

    bool isStyleSheet(int index) const
    {
        const Node& here = node(index);
        return here.kind == Kind::Element && here.name >= 0 && m_tree.name(here) == QLatin1String("style");
    }

    // Qt matches every selector of a style sheet against every element and each element
    // around it; a selector's parts are matched against the elements around again (for
    // "a b" and "a > b"), or those beside it (for "a + b" and "a ~ b", each found among all
    // its parent's children). That work is bounded as well: past it, style sheets are left
    // empty.
    void weighStyleSheets()
    {
        qint64 elements = 0;
        int depth = 0;
        int siblings = 1;
        for (int i = 0; i < m_tree.size(); ++i) {
            const Node& here = node(i);
            if (i > 0 && (here.kind == Kind::Nameless || here.kind == Kind::Element)) {
                ++elements;
                depth = qMax(depth, int(here.depth));
            }
            if (here.kind == Kind::Element) {
                int children = 0;
                forChildren(i, [this, &children](int child) { children += node(child).kind == Kind::Element ? 1 : 0; });
                siblings = qMax(siblings, children);
            }
        }
        const qint64 around = depth + 1;
        qint64 perElement = 0;
        for (int i = 1; i < m_tree.size(); ++i) {
            if (node(i).kind == Kind::Text && isStyleSheet(node(i).parent))
                perElement += selectorWork(m_tree.source().midRef(node(i).first, node(i).count), around, siblings);
        }
        if (perElement == 0)
            return;
        const qint64 allowed
            = qMin(BoundedMarkup::MaxStyleWork, qint64(BoundedMarkup::StyleWorkPerCharacter) * m_tree.source().size());
        m_emptyStyleSheets = elements * around * perElement > allowed;
    }

    // What matching a style sheet's selectors against one element costs at most, in steps:
    // the selectors are what comes before each '{', separated by commas.
    static qint64 selectorWork(const QStringRef& sheet, qint64 around, qint64 siblings)
    {
        qint64 work = 0;
        int start = 0;
        for (int i = 0; i < sheet.size(); ++i) {
            const QChar c = sheet.at(i);
            if (c == QLatin1Char('}') || c == QLatin1Char(';')) {
                start = i + 1;
            } else if (c == QLatin1Char('{')) {
                for (const QStringRef& selector : sheet.mid(start, i - start).split(QLatin1Char(','))) {
                    const QStringRef trimmed = selector.trimmed();
                    qint64 parts = 1;
                    bool ancestors = false;
                    bool besides = false;
                    for (int j = 1; j < trimmed.size(); ++j) {
                        const QChar part = trimmed.at(j);
                        if (part.isSpace() || part == QLatin1Char('>')) {
                            ancestors = true;
                            ++parts;
                        } else if (part == QLatin1Char('+') || part == QLatin1Char('~')) {
                            besides = true;
                            ++parts;
                        }
                    }
                    work += parts + (ancestors ? around : 0) + (besides ? parts * siblings : 0);
                }
                start = i + 1;
            }
        }
        return work;
    }

    // ---- Writing ----

    void writeChildren(int index)
    {
        forChildren(index, [this](int child) { writeNode(child); });
    }

    void writeNode(int index)
    {
        const Node& here = node(index);
        switch (here.kind) {
        case Kind::Text:
            if (m_emptyStyleSheets && isStyleSheet(here.parent))
                return;
            m_out += m_tree.source().midRef(here.first, here.count);
            m_afterLineBreak = m_out.endsWith(QLatin1Char('\n'));
            return;
        case Kind::Declaration:
            // Qt's reader skips the blanks after one, so it stays where it was.
            m_out += QLatin1String("<!>");
            return;
        case Kind::IgnoredClose:
            // A close tag that no element can take: no written name holds a '&'. Like the
            // one it stands for, it makes no node. (Inside a style sheet each close tag would
            // read the sheet once more.)
            if (!isStyleSheet(here.parent))
                m_out += QLatin1String("</&>");
            return;
        case Kind::Nameless:
            m_out += QLatin1String("<>");
            m_afterLineBreak = false;
            return;
        case Kind::LeftOut:
            return;
        case Kind::Element:
            break;
        }
        if (here.element == Element::Img || here.element == Element::Link) {
            writeStandIn();
            return;
        }
        const QString name = writtenName(index);
        // A table or a row that Qt's reader added is left for it to add again: written,
        // it would take the formats around it.
        if (!here.implied || m_plainBlock.at(index)) {
            m_out += QLatin1Char('<') + name;
            writeAttributes(index);
            m_out += QLatin1Char('>');
            m_afterLineBreak = false;
        }
        if (here.element == Element::Void)
            return;
        writeChildren(index);
        writeClose(index, name);
    }

    // An empty element where a picture or a linked style sheet was left out, so that what
    // follows is read as it was.
    void writeStandIn()
    {
        m_out += QLatin1String("<span></span>");
        m_afterLineBreak = false;
    }

    // The close tag where Qt's reader read one, and where findExplicitCloses asks for one;
    // an element still open at the end stays open. Qt's reader drops the line break that
    // ends the text just before a close tag in preformatted text, so an empty element comes
    // between where the close tag is written in place of a later element.
    void writeClose(int index, const QString& name)
    {
        const Node& here = node(index);
        switch (here.closing) {
        case MarkupTree::Closing::Open:
            return;
        case MarkupTree::Closing::Tag:
            break;
        case MarkupTree::Closing::ByAncestor:
        case MarkupTree::Closing::Later:
            if (!m_closeEach.at(here.closer))
                return;
            if (m_afterLineBreak && here.block)
                m_out += QLatin1String("<span></span>");
            break;
        }
        m_out += QLatin1String("</") + name + QLatin1Char('>');
        m_afterLineBreak = false;
    }

    void writeAttributes(int index)
    {
        const Node& here = node(index);
        const auto spans = m_spans.constFind(index);
        const bool spanned = spans != m_spans.constEnd();
        for (int i = here.first; i < here.first + here.count; ++i) {
            const MarkupTree::Attribute& attribute = m_tree.attribute(i);
            if (!plainName(attribute.name))
                continue;
            if (spanned && (attribute.name == QLatin1String("colspan") || attribute.name == QLatin1String("rowspan")))
                continue;
            m_out += QLatin1Char(' ') + attribute.name;
            if (attribute.written) {
                m_out += QLatin1String("=\"");
                writeValue(attribute);
                m_out += QLatin1Char('"');
            }
        }
        if (spanned && spans->columns > 1)
            m_out += QStringLiteral(" colspan=\"%1\"").arg(spans->columns);
        if (spanned && spans->rows > 1)
            m_out += QStringLiteral(" rowspan=\"%1\"").arg(spans->rows);
    }

    // The value as it was written, between double quotes: read there, it means what it
    // meant where it was. No '<' is written, so that no marker of a fragment appears.
    void writeValue(const MarkupTree::Attribute& attribute)
    {
        const bool literal = attribute.quoting == MarkupTree::Quoting::Literal;
        const QStringRef raw = m_tree.source().midRef(attribute.rawStart, attribute.rawLength);
        for (const QChar c : raw) {
            switch (c.unicode()) {
            case '"':
                m_out += QLatin1String("&quot;");
                break;
            case '<':
                m_out += QLatin1String("&lt;");
                break;
            case '>':
                m_out += QLatin1String("&gt;");
                break;
            case '&':
                m_out += literal ? QLatin1String("&amp;") : QLatin1String("&");
                break;
            default:
                m_out += c;
                break;
            }
        }
    }

    const MarkupTree& m_tree;
    QVector<bool> m_plainBlock;
    QHash<int, Spans> m_spans;
    QHash<int, int> m_items;
    QVector<bool> m_closeEach;
    bool m_emptyStyleSheets = false;
    bool m_afterLineBreak = false;
    qint64 m_cellsLeft = 0;
    QString m_out;
};

} // namespace

QString BoundedMarkup::contain(const QString& markup)
{
    const MarkupTree tree(markup, MaxElementDepth);
    return Writer(tree).write();
}

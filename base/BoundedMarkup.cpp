#include "base/BoundedMarkup.h"

#include "base/BoundedStyle.h"
#include "base/LayoutRuns.h"
#include "base/MarkupExtent.h"
#include "base/MarkupPlainText.h"
#include "base/MarkupRuns.h"
#include "base/MarkupStyles.h"
#include "base/MarkupTables.h"
#include "base/MarkupTree.h"
#include "base/ServerText.h"
#include "base/StyleLengths.h"

#include <QColor>
#include <QHash>
#include <QScopedPointer>
#include <QTextDocument>
#include <QVector>

#include <cmath>

namespace {

using Element = MarkupTree::Element;
using Kind = MarkupTree::Kind;
using Node = MarkupTree::Node;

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

bool plainColour(const QString& value)
{
    for (const QChar c : value) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('#'))
            return false;
    }
    return QColor::isValidColor(value);
}

// A value between double quotes, read back as it is: markup characters as references, a '&'
// too unless it starts a reference that is to be read as it was written.
QString quoted(const QStringRef& value, bool keepReferences)
{
    QString out;
    out.reserve(value.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '&':
            out += keepReferences ? QLatin1String("&") : QLatin1String("&amp;");
            break;
        default:
            out += c;
            break;
        }
    }
    out += QLatin1Char('"');
    return out;
}

// Which of an element's attributes name a length that Qt reads, and its bound: a number of
// pixels (or a percentage, for a width), and whether it makes the document taller or wider.
struct LengthAttribute
{
    qreal max = 0;
    bool width = false;
    bool taller = false;
    bool wider = false;
};

bool lengthAttribute(const QString& element, const QString& attribute, LengthAttribute* length)
{
    if (element == QLatin1String("table")) {
        if (attribute == QLatin1String("border") || attribute == QLatin1String("cellspacing")
            || attribute == QLatin1String("cellpadding")) {
            *length = LengthAttribute { StyleLengths::MaxBorder, false, true, true };
            return true;
        }
        if (attribute == QLatin1String("height")) {
            *length = LengthAttribute { StyleLengths::MaxWidth, true, true, false };
            return true;
        }
    }
    if (attribute == QLatin1String("width")
        && (element == QLatin1String("table") || element == QLatin1String("td") || element == QLatin1String("th")
            || element == QLatin1String("hr"))) {
        *length = LengthAttribute { StyleLengths::MaxWidth, true, false, true };
        return true;
    }
    return false;
}

// A length attribute's value within its bound (and scaled, where it makes the document
// taller or wider; a percentage does not), as Qt reads it; the value itself where Qt reads
// none or it is within its bound.
QString boundedLength(const QString& value, const LengthAttribute& length, const MarkupExtent::Scales& scales,
                      bool* changed)
{
    *changed = false;
    qreal number = 0;
    bool percentage = false;
    if (!StyleLengths::readNumber(value, &number)) {
        const QString trimmed = value.trimmed();
        if (!length.width || !trimmed.endsWith(QLatin1Char('%'))
            || !StyleLengths::readNumber(trimmed.left(trimmed.size() - 1), &number))
            return value;
        percentage = true;
    }
    if (std::isnan(number))
        number = 0;
    qreal bounded = qBound<qreal>(0, number, percentage ? 100 : length.max);
    if (!percentage && length.taller)
        bounded *= scales.height;
    if (!percentage && length.wider)
        bounded *= scales.width;
    *changed = bounded != number;
    return StyleLengths::number(bounded) + (percentage ? QStringLiteral("%") : QString());
}

class Writer
{
public:
    Writer(const MarkupTree& tree, const MarkupExtent::Limits& limits, BoundedMarkup::Runs runs)
        : m_tree(tree)
        , m_plainBlock(tree.size(), false)
        , m_tables(tree, &m_plainBlock)
        , m_styles(tree)
    {
        boundLists();
        const qint64 anchorWork
            = qMax(BoundedMarkup::MinAnchorWork, BoundedMarkup::AnchorWorkPerCharacter * tree.source().size());
        m_anchorNamesLeft = qint64(std::sqrt(double(anchorWork)));
        m_scales = MarkupExtent::scales(MarkupExtent::estimate(tree, m_tables, m_styles, m_plainBlock),
                                        tree.source().size(), limits);
        if (runs == BoundedMarkup::Runs::InMarkup && LayoutRuns::markupMayNeed(tree.source()))
            m_markupRuns.reset(new MarkupRuns(tree));
    }

    // False when the document is too tall to lay out even without its lengths.
    bool fits() const { return m_scales.fits; }

    QString write()
    {
        findExplicitCloses();
        m_out.reserve(m_tree.source().size() + m_tree.source().size() / 4 + 16);
        writeChildren(0);
        return m_out;
    }

private:
    const Node& node(int index) const { return m_tree.node(index); }

    // ---- What is kept ----

    // Each further item of a list adds to the work of numbering in proportion to the items
    // before it.
    void boundLists()
    {
        const qint64 budget
            = qMax(BoundedMarkup::MinListWork, BoundedMarkup::ListWorkPerCharacter * m_tree.source().size());
        qint64 work = 0;
        QHash<int, qint64> items;
        for (int i = 1; i < m_tree.size(); ++i) {
            const Node& item = node(i);
            if (item.kind != Kind::Element || item.element != Element::Li)
                continue;
            int list = item.parent;
            while (list > 0 && node(list).element != Element::Ul && node(list).element != Element::Ol)
                list = node(list).parent;
            if (list <= 0)
                continue;
            const qint64 before = items.value(list);
            if (work + 2 * before + 1 > budget) {
                m_plainBlock[i] = true;
                continue;
            }
            work += 2 * before + 1;
            items[list] = before + 1;
        }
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

    // ---- Writing ----

    void writeChildren(int index)
    {
        for (int child = node(index).firstChild; child >= 0; child = node(child).next)
            writeNode(child);
    }

    // Text as it was written: every text of the markup is written here. For a label or a
    // tip, runs that need it get what their layout needs around the text as written.
    void writeText(int index)
    {
        const Node& here = node(index);
        const QStringRef text = m_tree.source().midRef(here.first, here.count);
        m_afterLineBreak = text.endsWith(QLatin1Char('\n'));
        if (m_markupRuns && !here.hidden) {
            const QString marked = m_markupRuns->marked(index);
            if (!marked.isEmpty()) {
                m_out += marked;
                return;
            }
        }
        m_out += text;
    }

    void writeNode(int index)
    {
        const Node& here = node(index);
        switch (here.kind) {
        case Kind::Text:
            writeText(index);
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
        if (isStyleSheet(index) && m_styles.readsSheet(index))
            writeSheet(index);
        else
            writeChildren(index);
        writeClose(index, name);
    }

    // The sheet that Qt's reader reads from the style element's text, written again in its
    // place; what follows that text inside the element is written as it came.
    void writeSheet(int index)
    {
        BoundedStyle::Bounds bounds;
        bounds.height = m_scales.height;
        bounds.width = m_scales.width;
        bounds.floats = m_styles.sheetFloatsKept();
        bounds.fontFamilies = &m_fontFamilies;
        m_out += BoundedStyle::sheet(m_styles.sheet(index), bounds);
        int child = node(index).firstChild;
        while (child >= 0
               && (node(child).kind == Kind::Text || node(child).kind == Kind::Declaration
                   || node(child).kind == Kind::IgnoredClose))
            child = node(child).next;
        for (; child >= 0; child = node(child).next)
            writeNode(child);
        m_afterLineBreak = false;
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
        const QString element = m_tree.name(here);
        MarkupTables::Spans spans;
        const bool spanned = m_tables.spans(index, &spans);
        for (int i = here.first; i < here.first + here.count; ++i) {
            const MarkupTree::Attribute& attribute = m_tree.attribute(i);
            const QString& name = attribute.name;
            if (!plainName(name))
                continue;
            // Pictures, behind an element or of its own, name what lies outside.
            if (name == QLatin1String("background") || name == QLatin1String("src") || name == QLatin1String("source"))
                continue;
            if (spanned && (name == QLatin1String("colspan") || name == QLatin1String("rowspan")))
                continue;
            if (name == QLatin1String("face") && element == QLatin1String("font")
                && !BoundedStyle::keepFontFamily(QLatin1String("face:") + attribute.value.toLower(), &m_fontFamilies))
                continue;
            if (name == QLatin1String("id") || (name == QLatin1String("name") && element == QLatin1String("a"))) {
                if (m_anchorNamesLeft == 0)
                    continue;
                --m_anchorNamesLeft;
            }
            if (m_plainBlock.at(index) && name == QLatin1String("bgcolor")) {
                // A table written as paragraphs keeps the colours of its cells, rows and
                // itself behind them, so that what they hold stays as readable as it was.
                if (plainColour(attribute.value))
                    m_out += QLatin1String(" style=\"background-color:") + attribute.value + QLatin1Char('"');
                continue;
            }
            if (name == QLatin1String("style")) {
                BoundedStyle::Bounds bounds;
                bounds.height = m_scales.height;
                bounds.width = m_scales.width;
                bounds.floats = m_styles.floatKept(index);
                bounds.fontFamilies = &m_fontFamilies;
                const QString style = BoundedStyle::declarations(m_styles.attribute(i), bounds);
                if (!style.isEmpty())
                    m_out += QLatin1String(" style=\"") + style + QLatin1Char('"');
                continue;
            }
            m_out += QLatin1Char(' ') + name;
            if (!attribute.written)
                continue;
            m_out += QLatin1Char('=');
            LengthAttribute length;
            if (name == QLatin1String("href") && element == QLatin1String("a")) {
                // A link keeps its look (Qt's reader colours a link that names something), and
                // names the document itself.
                m_out += QLatin1String("\"#\"");
            } else if (name == QLatin1String("title") && Qt::mightBeRichText(attribute.value)) {
                // Shown as a tool tip, which would read it as markup: shown as it is.
                const QString shownAsItIs = ServerText::forAutoText(attribute.value);
                m_out += quoted(QStringRef(&shownAsItIs), false);
            } else if (lengthAttribute(element, name, &length)) {
                bool changed = false;
                const QString bounded = boundedLength(attribute.value, length, m_scales, &changed);
                if (changed)
                    m_out += QLatin1Char('"') + bounded + QLatin1Char('"');
                else
                    writeValue(attribute);
            } else {
                writeValue(attribute);
            }
        }
        if (spanned && spans.columns > 1)
            m_out += QStringLiteral(" colspan=\"%1\"").arg(spans.columns);
        if (spanned && spans.rows > 1)
            m_out += QStringLiteral(" rowspan=\"%1\"").arg(spans.rows);
    }

    // The value as it was written, between double quotes: read there, it means what it
    // meant where it was. No '<' is written, so that no marker of a fragment appears.
    void writeValue(const MarkupTree::Attribute& attribute)
    {
        m_out += quoted(m_tree.source().midRef(attribute.rawStart, attribute.rawLength),
                        attribute.quoting != MarkupTree::Quoting::Literal);
    }

    const MarkupTree& m_tree;
    QVector<bool> m_plainBlock;
    MarkupTables m_tables;
    MarkupStyles m_styles;
    QVector<bool> m_closeEach;
    MarkupExtent::Scales m_scales;
    bool m_afterLineBreak = false;
    qint64 m_anchorNamesLeft = 0;
    QSet<QString> m_fontFamilies;
    QScopedPointer<MarkupRuns> m_markupRuns;
    QString m_out;
};

} // namespace

BoundedMarkup::Contained BoundedMarkup::contain(const QString& markup, const Size& size, Runs runs)
{
    if (markup.size() > MaxMarkupLength)
        return { MarkupPlainText::of(markup), false };
    const MarkupTree tree(markup, MaxElementDepth);
    Writer writer(tree, MarkupExtent::Limits { size.height, size.width }, runs);
    if (!writer.fits())
        return { MarkupPlainText::of(markup), false };
    return { writer.write(), true };
}

#include "base/MarkupTree.h"

#include <QHash>

namespace {

using Element = MarkupTree::Element;

enum class Display : quint8
{
    Inline,
    Block,
    Table,
    None,
};

struct Known
{
    const char* name;
    Element element;
    Display display;
};

// The elements Qt's reader knows, with the way each is laid out; an element of any other
// name is laid out inline.
const Known kKnown[] = {
    { "a", Element::Other, Display::Inline },
    { "address", Element::Other, Display::Inline },
    { "b", Element::Other, Display::Inline },
    { "big", Element::Other, Display::Inline },
    { "blockquote", Element::Other, Display::Block },
    { "body", Element::Body, Display::Block },
    { "br", Element::Void, Display::Inline },
    { "caption", Element::Caption, Display::Block },
    { "center", Element::Other, Display::Block },
    { "cite", Element::Other, Display::Inline },
    { "code", Element::Other, Display::Inline },
    { "dd", Element::Dd, Display::Block },
    { "dfn", Element::Other, Display::Inline },
    { "div", Element::Other, Display::Block },
    { "dl", Element::Dl, Display::Block },
    { "dt", Element::Dt, Display::Block },
    { "em", Element::Other, Display::Inline },
    { "font", Element::Other, Display::Inline },
    { "h1", Element::Other, Display::Block },
    { "h2", Element::Other, Display::Block },
    { "h3", Element::Other, Display::Block },
    { "h4", Element::Other, Display::Block },
    { "h5", Element::Other, Display::Block },
    { "h6", Element::Other, Display::Block },
    { "head", Element::Head, Display::None },
    { "hr", Element::Void, Display::Block },
    { "html", Element::Other, Display::Inline },
    { "i", Element::Other, Display::Inline },
    { "img", Element::Img, Display::Inline },
    { "kbd", Element::Other, Display::Inline },
    { "li", Element::Li, Display::Block },
    { "link", Element::Link, Display::None },
    { "meta", Element::Void, Display::None },
    { "nobr", Element::Other, Display::Inline },
    { "ol", Element::Ol, Display::Block },
    { "p", Element::P, Display::Block },
    { "pre", Element::Other, Display::Block },
    { "qt", Element::Body, Display::Block },
    { "s", Element::Other, Display::Inline },
    { "samp", Element::Other, Display::Inline },
    { "script", Element::Other, Display::None },
    { "small", Element::Other, Display::Inline },
    { "span", Element::Other, Display::Inline },
    { "strong", Element::Other, Display::Inline },
    { "style", Element::Other, Display::None },
    { "sub", Element::Other, Display::Inline },
    { "sup", Element::Other, Display::Inline },
    { "table", Element::Table, Display::Table },
    { "tbody", Element::Tbody, Display::Table },
    { "td", Element::Td, Display::Block },
    { "tfoot", Element::Tfoot, Display::Table },
    { "th", Element::Th, Display::Block },
    { "thead", Element::Thead, Display::Table },
    { "title", Element::Other, Display::None },
    { "tr", Element::Tr, Display::Table },
    { "tt", Element::Other, Display::Inline },
    { "u", Element::Other, Display::Inline },
    { "ul", Element::Ul, Display::Block },
    { "var", Element::Other, Display::Inline },
};

Known lookup(const QString& name)
{
    static const QHash<QString, Known> known = [] {
        QHash<QString, Known> all;
        for (const Known& entry : kKnown)
            all.insert(QLatin1String(entry.name), entry);
        return all;
    }();
    return known.value(name, Known { nullptr, Element::Other, Display::Inline });
}

// Where an element may stand: an element of a table or a list in its own kind of parent
// only (Qt's reader closes the elements between), a body anywhere but in a head.
bool allowedIn(Element element, Element parent)
{
    switch (element) {
    case Element::Dd:
        return parent == Element::Dt || parent == Element::Dl;
    case Element::Dt:
        return parent == Element::Dl;
    case Element::Tr:
        return parent == Element::Table || parent == Element::Thead || parent == Element::Tbody
            || parent == Element::Tfoot;
    case Element::Th:
    case Element::Td:
        return parent == Element::Tr;
    case Element::Thead:
    case Element::Tbody:
    case Element::Tfoot:
    case Element::Caption:
        return parent == Element::Table;
    case Element::Body:
        return parent != Element::Head;
    default:
        return true;
    }
}

bool mayHaveChildren(Element element)
{
    return element != Element::Void && element != Element::Img;
}

bool isSpace(QChar c)
{
    return c.isSpace() && c != QChar::ParagraphSeparator;
}

} // namespace

MarkupTree::MarkupTree(const QString& markup, int maxDepth)
    : m_maxDepth(maxDepth)
{
    // Qt's reader reads a copied fragment alone, with the header that marks markup of an
    // old kind when the whole has it.
    const int start = markup.indexOf(QLatin1String("<!--StartFragment-->"));
    if (start >= 0) {
        const QLatin1String header("<meta name=\"qrichtext\" content=\"1\" />");
        const int end = markup.indexOf(QLatin1String("<!--EndFragment-->"));
        m_source = start < end ? markup.mid(start, end - start) : markup.mid(start);
        if (markup.contains(header))
            m_source.prepend(header);
    } else {
        m_source = markup;
    }
    m_tableName = nameIndex(QStringLiteral("table"));
    m_rowName = nameIndex(QStringLiteral("tr"));
    Node root;
    root.element = Element::Root;
    m_nodes.append(root);
    read();
}

QString MarkupTree::name(const Node& node) const
{
    return node.name >= 0 ? m_names.at(node.name) : QString();
}

void MarkupTree::read()
{
    const int length = m_source.size();
    while (m_pos < length) {
        int tag = m_source.indexOf(QLatin1Char('<'), m_pos);
        if (tag < 0)
            tag = length;
        // A character reference never holds a '<', so text runs up to the next one.
        if (tag > m_pos)
            addText(m_pos, tag - m_pos);
        m_pos = tag + 1;
        if (tag < length)
            readTag();
    }
}

bool MarkupTree::at(QChar c, int lookahead) const
{
    // As Qt's reader looks ahead: the lookahead only asks that there be that much more.
    return m_pos + lookahead < m_source.size() && m_source.at(m_pos) == c;
}

void MarkupTree::skipSpace()
{
    while (m_pos < m_source.size() && isSpace(m_source.at(m_pos)))
        ++m_pos;
}

void MarkupTree::readTag()
{
    skipSpace();
    if (at(QLatin1Char('!')))
        readDeclaration();
    else if (at(QLatin1Char('/')))
        readCloseTag();
    else
        readOpenTag();
}

void MarkupTree::readDeclaration()
{
    ++m_pos;
    if (at(QLatin1Char('-'), 1) && at(QLatin1Char('-'), 2)) {
        m_pos += 3;
        const int end = m_source.indexOf(QLatin1String("-->"), m_pos);
        m_pos = end >= 0 ? end + 3 : m_source.size();
    } else {
        while (m_pos < m_source.size() && m_source.at(m_pos++) != QLatin1Char('>')) { }
    }
    add(m_open, Kind::Declaration, Element::Other, -1);
}

void MarkupTree::readCloseTag()
{
    ++m_pos;
    const QString name = readWord().toLower().trimmed();
    while (m_pos < m_source.size() && m_source.at(m_pos++) != QLatin1Char('>')) { }
    const int index = name.isEmpty() ? -1 : m_nameIndex.value(name, -1);
    // The innermost open element of that name closes, with all inside it; a close tag
    // that matches none is ignored.
    for (int open = m_open; open > 0; open = m_nodes.at(open).parent) {
        if (m_nodes.at(open).name == index) {
            closeUpTo(m_open, open, Closing::ByAncestor, open);
            m_nodes[open].closing = Closing::Tag;
            m_open = m_nodes.at(open).parent;
            return;
        }
    }
    add(m_open, Kind::IgnoredClose, Element::Other, -1);
}

void MarkupTree::closeUpTo(int from, int ancestor, Closing closing, int closer)
{
    for (int open = from; open != ancestor; open = m_nodes.at(open).parent) {
        m_nodes[open].closing = closing;
        m_nodes[open].closer = closer;
    }
}

void MarkupTree::readOpenTag()
{
    const QString name = readWord().toLower();
    QVector<Attribute> attributes;
    if (m_pos < m_source.size() && m_source.at(m_pos).isSpace())
        readAttributes(&attributes);
    bool closed = false;
    while (m_pos < m_source.size() && m_source.at(m_pos) != QLatin1Char('>')) {
        if (m_source.at(m_pos) == QLatin1Char('/'))
            closed = true;
        ++m_pos;
    }
    ++m_pos;
    // A tag without a name makes a node that Qt's reader treats as text.
    if (name.isEmpty()) {
        add(m_open, Kind::Nameless, Element::Other, -1);
        return;
    }

    const Element element = lookup(name).element;
    int implied = 0;
    int parent = place(element, &implied);
    if (m_nodes.at(parent).depth + implied + 1 > m_maxDepth) {
        add(m_open, Kind::LeftOut, Element::Other, -1);
        return;
    }
    const int placedIn = parent;
    if (implied > 0) {
        parent = addImplied(parent, Element::Table, m_tableName);
        if (implied > 1)
            parent = addImplied(parent, Element::Tr, m_rowName);
    }
    const int index = add(parent, Kind::Element, element, nameIndex(name));
    // The elements it was placed outside of are closed by it.
    closeUpTo(m_open, placedIn, Closing::Later, index);
    m_nodes[index].first = m_attributes.size();
    m_nodes[index].count = attributes.size();
    m_attributes += attributes;
    if (closed || !mayHaveChildren(element)) {
        m_nodes[index].closing = Closing::Tag;
        m_open = parent;
    } else {
        m_open = index;
    }
}

int MarkupTree::place(Element element, int* implied) const
{
    int parent = m_open;
    *implied = 0;
    // A cell outside every row gets a table and a row of its own, a row outside every
    // table a table, made where the cell or the row stands.
    if (element == Element::Td || element == Element::Tr) {
        const Element around = element == Element::Td ? Element::Tr : Element::Table;
        int up = parent;
        while (up > 0 && m_nodes.at(up).element != around)
            up = m_nodes.at(up).parent;
        if (up == 0) {
            *implied = element == Element::Td ? 2 : 1;
            return parent;
        }
    }
    // A paragraph inside a paragraph, with only inline elements between, follows it.
    if (element == Element::P) {
        int up = parent;
        while (up > 0 && !m_nodes.at(up).block)
            up = m_nodes.at(up).parent;
        if (up > 0 && m_nodes.at(up).element == Element::P)
            parent = up;
    }
    if ((element == Element::P || element == Element::Li) && m_nodes.at(parent).element == element)
        parent = m_nodes.at(parent).parent;
    while ((parent > 0 && !allowedIn(element, m_nodes.at(parent).element))
           || !mayHaveChildren(m_nodes.at(parent).element))
        parent = m_nodes.at(parent).parent;
    return parent;
}

int MarkupTree::add(int parent, Kind kind, Element element, int name)
{
    Node node;
    const Node& above = m_nodes.at(parent);
    node.parent = parent;
    node.kind = kind;
    node.element = element;
    node.name = name;
    node.depth = above.depth;
    node.hidden = above.hidden;
    if (kind == Kind::Element) {
        const Display display = element == Element::Table || element == Element::Tr
            ? Display::Table
            : lookup(m_names.value(name)).display;
        node.depth = quint16(above.depth + 1);
        node.block = display == Display::Block && !above.hidden;
        node.hidden = above.hidden || display == Display::None;
    }
    const int index = m_nodes.size();
    m_nodes.append(node);
    Node& into = m_nodes[parent];
    if (into.lastChild >= 0)
        m_nodes[into.lastChild].next = index;
    else
        into.firstChild = index;
    into.lastChild = index;
    return index;
}

int MarkupTree::addImplied(int parent, Element element, int name)
{
    const int index = add(parent, Kind::Element, element, name);
    Node& node = m_nodes[index];
    node.implied = true;
    node.hidden = false;
    node.block = false;
    return index;
}

int MarkupTree::addText(int start, int length)
{
    const int index = add(m_open, Kind::Text, Element::Other, -1);
    m_nodes[index].first = start;
    m_nodes[index].count = length;
    return index;
}

int MarkupTree::nameIndex(const QString& name)
{
    const auto found = m_nameIndex.constFind(name);
    if (found != m_nameIndex.constEnd())
        return found.value();
    const int index = m_names.size();
    m_names.append(name);
    m_nameIndex.insert(name, index);
    return index;
}

QString MarkupTree::readWord(int* rawStart, int* rawLength, Quoting* quoting)
{
    QString word;
    const int length = m_source.size();
    if (quoting)
        *quoting = Quoting::Resolved;
    if (at(QLatin1Char('"')) || at(QLatin1Char('\''))) {
        const QChar quote = m_source.at(m_pos++);
        const bool resolve = quote == QLatin1Char('"');
        if (rawStart)
            *rawStart = m_pos;
        if (quoting && !resolve)
            *quoting = Quoting::Literal;
        int end = length;
        while (m_pos < length) {
            const QChar c = m_source.at(m_pos++);
            if (c == quote) {
                end = m_pos - 1;
                break;
            }
            if (resolve && c == QLatin1Char('&'))
                word += readReference();
            else
                word += c;
        }
        if (rawLength)
            *rawLength = end - *rawStart;
        return word;
    }
    if (rawStart)
        *rawStart = m_pos;
    while (m_pos < length) {
        const QChar c = m_source.at(m_pos++);
        if (c == QLatin1Char('>') || (c == QLatin1Char('/') && at(QLatin1Char('>'), 1)) || c == QLatin1Char('<')
            || c == QLatin1Char('=') || c.isSpace()) {
            --m_pos;
            break;
        }
        if (c == QLatin1Char('&'))
            word += readReference();
        else
            word += c;
    }
    if (rawLength)
        *rawLength = m_pos - *rawStart;
    return word;
}

QString MarkupTree::readReference()
{
    return referenceAt(m_source, &m_pos);
}

QString MarkupTree::referenceAt(const QString& source, int* pos)
{
    // After the '&': up to the ';', or '&' alone (and nothing read) when that names nothing
    // resolved here. A reference is read as far as Qt's reader reads it, so that a word ends
    // where it ends there; only references that Qt's reader resolves to markup characters,
    // to a blank or by number are resolved here, which is all that an element's name, a
    // number or a style needs.
    const int recover = *pos;
    QString reference;
    while (*pos < source.size()) {
        const QChar c = source.at((*pos)++);
        if (c.isSpace() || *pos - recover > 9) {
            *pos = recover;
            return QStringLiteral("&");
        }
        if (c == QLatin1Char(';'))
            break;
        reference += c;
    }
    static const QHash<QString, QChar> named {
        { QStringLiteral("amp"), QLatin1Char('&') },    { QStringLiteral("AMP"), QLatin1Char('&') },
        { QStringLiteral("lt"), QLatin1Char('<') },     { QStringLiteral("LT"), QLatin1Char('<') },
        { QStringLiteral("gt"), QLatin1Char('>') },     { QStringLiteral("GT"), QLatin1Char('>') },
        { QStringLiteral("quot"), QLatin1Char('"') },   { QStringLiteral("QUOT"), QLatin1Char('"') },
        { QStringLiteral("nbsp"), QChar(QChar::Nbsp) },
    };
    const auto found = named.constFind(reference);
    if (found != named.constEnd())
        return QString(found.value());
    if (reference.size() > 1 && reference.at(0) == QLatin1Char('#')) {
        QString digits = reference.mid(1);
        int base = 10;
        if (digits.at(0).toLower() == QLatin1Char('x')) {
            digits.remove(0, 1);
            base = 16;
        }
        bool ok = false;
        const uint code = digits.toUInt(&ok, base);
        if (ok) {
            // What the numbers 0x80 to 0x9f and past the last character stand for is no
            // letter or digit here either.
            if (code >= 0x80 && code < 0xa0)
                return QString(QChar(QChar::ReplacementCharacter));
            return code > 0x10ffff ? QString(QChar(QChar::ReplacementCharacter)) : QString::fromUcs4(&code, 1);
        }
    }
    // Named references of other characters are resolved by Qt's reader, but no name of
    // an element Qt knows and no number holds one: they stay as they were written.
    *pos = recover;
    return QStringLiteral("&");
}

QString MarkupTree::resolvedText(const Node& node, QVector<int>* rawStarts) const
{
    QString text;
    text.reserve(node.count);
    int pos = node.first;
    const int end = node.first + node.count;
    while (pos < end) {
        const int start = pos;
        const QChar c = m_source.at(pos++);
        if (c == QLatin1Char('&')) {
            // A text ends before the next '<', so a reference read here stays inside it.
            text += referenceAt(m_source, &pos);
        } else {
            text += c;
        }
        if (rawStarts) {
            while (rawStarts->size() < text.size())
                rawStarts->append(start);
        }
    }
    return text;
}

void MarkupTree::readAttributes(QVector<Attribute>* attributes)
{
    const int length = m_source.size();
    while (m_pos < length) {
        skipSpace();
        if (at(QLatin1Char('>')) || at(QLatin1Char('/')))
            break;
        Attribute attribute;
        attribute.name = readWord().toLower();
        if (attribute.name.isEmpty())
            break;
        attribute.value = QStringLiteral("1");
        skipSpace();
        if (at(QLatin1Char('='))) {
            ++m_pos;
            skipSpace();
            attribute.written = true;
            attribute.value = readWord(&attribute.rawStart, &attribute.rawLength, &attribute.quoting);
            // Qt's reader leaves out an attribute whose value is empty.
            if (attribute.value.isEmpty())
                continue;
        }
        attributes->append(attribute);
    }
}

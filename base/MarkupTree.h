#pragma once

#include <QHash>
#include <QString>
#include <QVector>

// The tree of elements that Qt's rich-text reader builds from markup, built here by the
// rules that reader follows: where a tag's name ends and which of its attributes it reads,
// which elements a new one closes (a paragraph closes the paragraph it would fall into, a
// table cell goes into the nearest row, a row into the nearest table, and a cell or a row
// without one gets a table of its own), which close tags it ignores, and that a comment or a
// declaration makes no element. Reading markup costs time in proportion to its length and
// the depth bound: elements that would be nested deeper than that are left out, their text
// kept in place. BoundedMarkup writes the tree out again, bounded, for Qt to read.
class MarkupTree
{
public:
    // The elements whose place in the tree or in a table follows rules of their own; every
    // other one is Other. Root is the tree's top, which holds the rest.
    enum class Element : quint8
    {
        Root,
        Other,
        Body,
        Caption,
        Dd,
        Dl,
        Dt,
        Head,
        Img,
        Li,
        Link,
        Ol,
        P,
        Table,
        Tbody,
        Td,
        Tfoot,
        Th,
        Thead,
        Tr,
        Ul,
        Void, // br, hr and meta: no children
    };
    enum class Kind : quint8
    {
        Element,
        Text,
        // A comment or a declaration (<!...>): no element, but Qt's reader skips the blanks
        // after one.
        Declaration,
        // Tags that build nothing here, where they stood (what follows a tag is read
        // differently from what follows text): a close tag that closes nothing, a tag
        // without a name (which Qt's reader takes for text), an element left out for depth.
        IgnoredClose,
        Nameless,
        LeftOut,
    };
    // How an attribute's value was written: its raw text means the same written between
    // double quotes only when it was written so or without quotes (Qt's reader resolves
    // character references in those, not between single quotes).
    enum class Quoting : quint8
    {
        Resolved,
        Literal,
    };

    struct Attribute
    {
        QString name; // lower case, as Qt's reader reads it
        // The value with the references resolved that an element's name or a number may
        // hold (see readReference); "1" when none was written.
        QString value;
        bool written = false;
        int rawStart = 0; // the value as written, in source()
        int rawLength = 0;
        Quoting quoting = Quoting::Resolved;
    };
    // How an element ended: Qt's reader treats a text's last line break differently when
    // a close tag ends an element than when a later tag ends it.
    enum class Closing : quint8
    {
        Open, // still open at the end of the markup
        Tag, // by its own close tag (or at once: an empty element, or one written "<x/>")
        ByAncestor, // by the close tag of an element around it (closer)
        Later, // by a later element (closer) that Qt's reader placed outside it
    };

    struct Node
    {
        int parent = -1;
        int firstChild = -1;
        int lastChild = -1;
        int next = -1;
        Kind kind = Kind::Element;
        Element element = Element::Other;
        bool block = false; // laid out as a block (the rules for paragraphs ask)
        bool hidden = false; // inside an element that shows nothing (a head, a style sheet)
        // A table or a row that Qt's reader added around a cell or a row: it has none of
        // the formats around it, and shows even inside an element that shows nothing.
        bool implied = false;
        quint16 depth = 0; // elements above it and itself
        int name = -1; // an element's name (see name()); -1 for any other node
        int first = 0; // Element: its attributes in attributes(); Text: its text in source()
        int count = 0;
        Closing closing = Closing::Open;
        int closer = -1;
    };

    MarkupTree(const QString& markup, int maxDepth);

    // The markup as Qt's reader reads it: only its part between the markers of a fragment,
    // when it has them.
    const QString& source() const { return m_source; }
    const Node& node(int index) const { return m_nodes.at(index); }
    int size() const { return m_nodes.size(); }
    // An element's name as read (lower case, references resolved as far as readReference
    // does); "table" and "tr" for those Qt's reader adds itself.
    QString name(const Node& node) const;
    const Attribute& attribute(int index) const { return m_attributes.at(index); }
    QString text(const Node& node) const { return m_source.mid(node.first, node.count); }
    // A text with the references resolved that readReference resolves; where rawStarts is
    // given, the place in source() where each of its characters was written.
    QString resolvedText(const Node& node, QVector<int>* rawStarts = nullptr) const;

private:
    void read();
    void readTag();
    void readDeclaration();
    void readCloseTag();
    void readOpenTag();
    QString readWord(int* rawStart = nullptr, int* rawLength = nullptr, Quoting* quoting = nullptr);
    QString readReference();
    static QString referenceAt(const QString& source, int* pos);
    void readAttributes(QVector<Attribute>* attributes);
    void skipSpace();
    bool at(QChar c, int lookahead = 0) const;

    int place(Element element, int* implied) const;
    void closeUpTo(int from, int ancestor, Closing closing, int closer);
    int add(int parent, Kind kind, Element element, int name);
    int addImplied(int parent, Element element, int name);
    int addText(int start, int length);
    int nameIndex(const QString& name);

    QString m_source;
    int m_pos = 0;
    int m_maxDepth;
    // Where the next text and the next element go: the innermost element still open.
    int m_open = 0;
    QVector<Node> m_nodes;
    QVector<Attribute> m_attributes;
    QVector<QString> m_names;
    QHash<QString, int> m_nameIndex;
    int m_tableName = -1;
    int m_rowName = -1;
};

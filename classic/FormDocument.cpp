/*
 * Checks a form description in Qt Designer's XML against a fixed vocabulary and rewrites it in a
 * canonical form that holds what was checked and leaves out the rest. FormDocument::read makes a
 * reader that descends through ui, widget, layout, item and spacer and appends to the document's
 * text as it goes. Beside the text it gathers the items' cells and the root's class, extents and
 * page breaks. The first refusal also puts the XML reader in error, which ends the loops on the
 * way out, and the text is then emptied.
 */
#include "classic/FormDocument.h"

#include "classic/FormGridBounds.h"
#include "classic/FormVocabulary.h"

#include <QHash>
#include <QXmlStreamReader>

#include <cmath>
#include <limits>

using FormVocabulary::Kind;
using FormVocabulary::Rule;
using FormVocabulary::Rules;

namespace {

// Held in 64 bits so that a number outside int can still be read, compared and named in the
// message before it is refused.
constexpr qint64 kIntMin = std::numeric_limits<int>::min();
constexpr qint64 kIntMax = std::numeric_limits<int>::max();
// The highest Qt::CursorShape of a plain cursor.
constexpr qint64 kLastCursorShape = 21;
// A layout set directly in a widget of this name has its cells marked as inVisibleContainer.
const QString kVisibleContainer = QStringLiteral("visible_widgets");
// The rows and columns a grid of a screen may have.
constexpr int kRows = FormGridBounds::MaxRow + 1;
// Indexes start at 0, so the highest one plus 1 is the count. These limit how many numbers a
// layout's lists may hold.
constexpr int kColumns = FormGridBounds::MaxColumn + 1;

// These elements are interchangeable where a number or a text is wanted: a number property given
// as a string element holding 5 is read as 5 and written back as a number element.
bool isScalarValue(const QStringRef& name)
{
    static const char* const scalars[]
        = { "number", "uint", "longlong", "ulonglong", "double", "float", "string", "cstring" };
    for (const char* element : scalars) {
        if (name == QLatin1String(element))
            return true;
    }
    return false;
}

// A name, or names joined by "|", as enums and sets are written: letters, digits, "_"
// and "::".
bool isNameList(const QString& text, bool allowSeveral)
{
    if (text.isEmpty())
        return false;
    // The characters let through are ASCII and none of them needs escaping in XML, which is why
    // callers write an accepted text straight out with toLatin1.
    for (const QChar c : text) {
        const ushort u = c.unicode();
        const bool plain
            = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == ':';
        if (!plain && !(allowSeveral && (u == '|' || u == ' ')))
            return false;
    }
    return true;
}

// Lets readBreaks tell a number too long for 64 bits, such as 99999999999999999999, from a word.
// Both fail toLongLong, but the number passes here. A sign with no digit after it is not an
// integer.
bool looksLikeInteger(const QStringRef& text)
{
    const QStringRef digits = text.trimmed();
    int start = digits.startsWith(QLatin1Char('-')) || digits.startsWith(QLatin1Char('+')) ? 1 : 0;
    if (start >= digits.size())
        return false;
    for (int i = start; i < digits.size(); ++i) {
        if (!digits.at(i).isDigit())
            return false;
    }
    return true;
}

void appendEscaped(QByteArray& out, const QString& text, bool attribute)
{
    const QByteArray utf8 = text.toUtf8();
    // The text is walked as UTF-8 bytes. Those of a multi-byte character are 0x80 or above, so
    // none is mistaken for a character to escape.
    for (const char c : utf8) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += attribute ? "&quot;" : "\"";
            break;
        // XML parsers normalise line ends, so a raw carriage return would be read back as a line
        // feed; the reference keeps it.
        case '\r':
            out += "&#13;";
            break;
        // In an attribute a raw line feed or tab is read back as a space, so there both are
        // written as references. In element text they survive as they are.
        case '\n':
            out += attribute ? "&#10;" : "\n";
            break;
        case '\t':
            out += attribute ? "&#9;" : "\t";
            break;
        default:
            // Where char is signed, bytes from 0x80 up are negative and would be taken for control
            // characters without the cast.
            if (static_cast<unsigned char>(c) < 0x20)
                out += "&#" + QByteArray::number(static_cast<unsigned char>(c)) + ';';
            else
                out += c;
            break;
        }
    }
}

// For the value 120 and the range 0 to 99 the text after the name reads "120 (allowed 0 to 99)".
QString bounded(const QString& what, qint64 value, qint64 low, qint64 high)
{
    return QStringLiteral("%1 %2 (allowed %3 to %4)").arg(what).arg(value).arg(low).arg(high);
}

} // namespace

// Reads the server's description element by element, refusing at the first thing it
// cannot take, and writes the canonical document as it goes.
class FormDocumentReader
{
public:
    // The output refers to the document's own text, so the document has to outlive the reader. The
    // input's size serves as a first estimate of the output's.
    FormDocumentReader(const QByteArray& bytes, FormDocument* document)
        : m_xml(bytes)
        , m_document(document)
        , m_out(document->m_normalised)
    {
        m_out.reserve(bytes.size());
    }

    // An error found by the parser itself has no message in the document yet and gets one with its
    // position; a refusal through fail already has its own. Either way the text written so far is
    // cleared, so that half a form is not left behind.
    void read()
    {
        readDocument();
        if (m_xml.hasError() && m_document->m_error.isEmpty()) {
            m_document->m_error = QStringLiteral("unreadable XML at line %1, column %2: %3")
                                      .arg(m_xml.lineNumber())
                                      .arg(m_xml.columnNumber())
                                      .arg(m_xml.errorString());
        }
        if (!m_document->m_error.isEmpty())
            m_out.clear();
    }

private:
    // Keeps the first reason, as callers may fail again while returning. Raising the error in the
    // XML reader makes readNextStartElement return false from then on, which ends the loops
    // further up. The result is false so that a caller can refuse and return in one statement.
    bool fail(const QString& why)
    {
        if (m_document->m_error.isEmpty())
            m_document->m_error = why;
        if (!m_xml.hasError())
            m_xml.raiseError(why);
        return false;
    }

    // To be called while the reader still stands on the offending element, since the message takes
    // the element's name from there.
    bool unexpected(const QString& inside)
    {
        return fail(QStringLiteral("unexpected element <%1> in <%2>").arg(m_xml.name().toString(), inside));
    }

    // Called for widgets, layouts, items, spacers and the strings of a list before their content
    // is read. A nested widget, layout, item or spacer passes its parent's depth plus one, so
    // MaxDepth also bounds how deep the methods below call each other. Both limits are inclusive:
    // element number MaxElements still passes.
    bool countElement(int depth)
    {
        if (++m_elements > FormDocument::MaxElements)
            return fail(QStringLiteral("more than %1 elements").arg(FormDocument::MaxElements));
        if (depth > FormDocument::MaxDepth)
            return fail(QStringLiteral("elements nested more than %1 deep").arg(FormDocument::MaxDepth));
        return true;
    }

    bool ok() const { return !m_xml.hasError(); }

    // Hands each child element of the current element to child, which reads it whole
    // (false: refused), then closes element in the document written.
    template<typename Child> bool readChildren(const char* element, Child child)
    {
        // The child has to be read up to its end tag. If it were left earlier, the loop would take
        // the element's own children for its siblings.
        while (m_xml.readNextStartElement()) {
            if (!child(m_xml.name()))
                return false;
        }
        // The loop ends at the element's end tag or at an error, and the closing tag may be
        // written in the first case alone.
        if (!ok())
            return false;
        m_out += QByteArray("</") + element + '>';
        return true;
    }

    void readDocument()
    {
        while (!m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            // Without a declaration a document cannot define entities of its own, so its text
            // cannot grow through their expansion.
            case QXmlStreamReader::DTD:
                fail(QStringLiteral("a document type declaration is not allowed"));
                return;
            case QXmlStreamReader::StartElement:
                // readUi consumes its element whole, so a start element met here stands at the top
                // of the document.
                if (m_seenUi || m_xml.name() != QLatin1String("ui")) {
                    fail(QStringLiteral("the document's element is <%1>, not <ui>").arg(m_xml.name().toString()));
                    return;
                }
                m_seenUi = true;
                if (!readUi())
                    return;
                break;
            // Nothing is recorded here, because read turns the parser's error into the message
            // with its position.
            case QXmlStreamReader::Invalid:
                return;
            default:
                break;
            }
        }
        if (!m_seenUi)
            fail(QStringLiteral("the document has no <ui> element"));
    }

    bool readUi()
    {
        m_out += "<ui version=\"4.0\">";
        bool widgetSeen = false;
        const bool read = readChildren("ui", [this, &widgetSeen](const QStringRef& name) {
            if (name == QLatin1String("widget")) {
                if (widgetSeen)
                    return fail(QStringLiteral("a second widget at the top of the document"));
                widgetSeen = true;
                return readWidget(1, true);
            }
            if (name == QLatin1String("layoutdefault"))
                return readLayoutDefault();
            if (!FormVocabulary::isIgnoredUiElement(name))
                return unexpected(QStringLiteral("ui"));
            // An element on the ignored list is passed over with all its content and does not
            // reach the output, while one the vocabulary does not know refuses the document.
            m_xml.skipCurrentElement();
            return ok();
        });
        // The widget is missed only when the element was read to its end; after a refusal its
        // absence would say nothing.
        if (read && !widgetSeen)
            return fail(QStringLiteral("the document has no widget"));
        return read;
    }

    bool readLayoutDefault()
    {
        const QXmlStreamAttributes attributes = m_xml.attributes();
        m_out += "<layoutdefault";
        for (const char* name : { "spacing", "margin" }) {
            const QStringRef text = attributes.value(QLatin1String(name));
            // An absent attribute is left out and not written as 0, since 0 would be a setting of
            // its own.
            if (text.isNull())
                continue;
            qint64 value = 0;
            if (!readInteger(text, QStringLiteral("layout default %1").arg(QLatin1String(name)), 0,
                             FormDocument::MaxPixels, &value))
                return false;
            m_out += QByteArray(" ") + name + "=\"" + QByteArray::number(value) + '"';
        }
        m_out += "/>";
        // The element was written as closed already, so any content it has is skipped.
        m_xml.skipCurrentElement();
        return ok();
    }

    bool readWidget(int depth, bool root)
    {
        if (!countElement(depth))
            return false;
        const QXmlStreamAttributes attributes = m_xml.attributes();
        const QString className = attributes.value(QLatin1String("class")).toString();
        const QString name = attributes.value(QLatin1String("name")).toString();
        // The rules found for the class decide which properties readProperty keeps. An unknown
        // class refuses the whole document, while an unknown property is merely left out.
        const Rules* rules = FormVocabulary::widgetRules(className);
        if (!rules) {
            return fail(className.isEmpty() ? QStringLiteral("a widget without a class")
                                            : QStringLiteral("class %1 is not allowed").arg(className));
        }
        if (root)
            m_document->m_rootClass = className;
        // The mark goes to this widget's own layout. Widgets further down are judged by their own
        // names, and a layout nested in an item gets false.
        const bool visibleContainer = name == kVisibleContainer;

        // The class has matched the vocabulary and is written directly; the name is free text and
        // has to be escaped.
        m_out += "<widget class=\"" + className.toLatin1() + "\" name=\"";
        appendEscaped(m_out, name, true);
        m_out += "\">";
        bool layoutSeen = false;
        return readChildren("widget", [&](const QStringRef& tag) {
            if (tag == QLatin1String("property"))
                return readProperty(*rules, root);
            if (tag == QLatin1String("widget"))
                return readWidget(depth + 1, false);
            if (tag == QLatin1String("layout")) {
                if (layoutSeen)
                    return fail(QStringLiteral("a second layout in widget \"%1\"").arg(name));
                layoutSeen = true;
                return readLayout(depth + 1, visibleContainer);
            }
            // These two are accepted but left out of the output, so the form is built without
            // them.
            if (tag != QLatin1String("attribute") && tag != QLatin1String("zorder"))
                return unexpected(QStringLiteral("widget"));
            m_xml.skipCurrentElement();
            return ok();
        });
    }

    bool readLayout(int depth, bool ofVisibleContainer)
    {
        if (!countElement(depth))
            return false;
        const QXmlStreamAttributes attributes = m_xml.attributes();
        const QStringRef className = attributes.value(QLatin1String("class"));
        if (!FormVocabulary::isLayoutClass(className))
            return fail(QStringLiteral("layout class %1 is not allowed").arg(className.toString()));
        m_out += "<layout class=\"" + className.toLatin1() + '"';
        if (attributes.hasAttribute(QLatin1String("name"))) {
            m_out += " name=\"";
            appendEscaped(m_out, attributes.value(QLatin1String("name")).toString(), true);
            m_out += '"';
        }
        // high bounds each number in the attribute, and count bounds how many numbers it may hold,
        // so that a list cannot speak of more rows or columns than a grid may have.
        struct ListAttribute
        {
            const char* name;
            qint64 high;
            int count;
        };
        const ListAttribute lists[] = {
            { "stretch", FormDocument::MaxStretch, kRows },
            { "rowstretch", FormDocument::MaxStretch, kRows },
            { "columnstretch", FormDocument::MaxStretch, kColumns },
            { "rowminimumheight", FormDocument::MaxPixels, kRows },
            { "columnminimumwidth", FormDocument::MaxPixels, kColumns },
        };
        for (const ListAttribute& list : lists) {
            const QStringRef text = attributes.value(QLatin1String(list.name));
            if (!text.isNull() && !readNumberList(text, list.name, list.high, list.count))
                return false;
        }
        m_out += '>';
        return readChildren("layout", [&](const QStringRef& tag) {
            if (tag == QLatin1String("property"))
                return readProperty(FormVocabulary::layoutRules(), false);
            if (tag == QLatin1String("item"))
                return readItem(depth + 1, ofVisibleContainer);
            if (tag != QLatin1String("attribute"))
                return unexpected(QStringLiteral("layout"));
            m_xml.skipCurrentElement();
            return ok();
        });
    }

    bool readNumberList(const QStringRef& text, const char* name, qint64 high, int count)
    {
        // Splitting keeps empty parts and readInteger refuses them, so "1,0,2" is taken and "1,,2"
        // is not. Numbers are written back in plain form: "1.0, 2" becomes "1,2".
        const QVector<QStringRef> parts = text.split(QLatin1Char(','));
        if (parts.size() > count)
            return fail(bounded(QStringLiteral("layout %1 count").arg(QLatin1String(name)), parts.size(), 0, count));
        QByteArray written;
        for (const QStringRef& part : parts) {
            qint64 value = 0;
            if (!readInteger(part, QStringLiteral("layout %1").arg(QLatin1String(name)), 0, high, &value))
                return false;
            if (!written.isEmpty())
                written += ',';
            written += QByteArray::number(value);
        }
        m_out += QByteArray(" ") + name + "=\"" + written + '"';
        return true;
    }

    bool readItem(int depth, bool ofVisibleContainer)
    {
        if (!countElement(depth))
            return false;
        const QXmlStreamAttributes attributes = m_xml.attributes();
        // The positions below point into this cell, so readInteger fills it directly. A position
        // that is absent keeps the cell's default and is not written out either.
        FormDocument::Cell cell;
        cell.inVisibleContainer = ofVisibleContainer;
        struct Position
        {
            const char* attribute;
            const char* what;
            qint64* value;
            qint64 low;
        };
        // Rows and columns are only read here; the grid check bounds where they land.
        // Spans below 1 mean "to the far end" to the layouts, never a size.
        const Position positions[] = {
            { "row", "item row", &cell.row, kIntMin },
            { "column", "item column", &cell.column, kIntMin },
            { "rowspan", "item row span", &cell.rowSpan, 1 },
            { "colspan", "item column span", &cell.columnSpan, 1 },
        };
        m_out += "<item";
        for (const Position& position : positions) {
            const QStringRef text = attributes.value(QLatin1String(position.attribute));
            if (text.isNull())
                continue;
            if (!readInteger(text, QLatin1String(position.what), position.low, kIntMax, position.value))
                return false;
            m_out += QByteArray(" ") + position.attribute + "=\"" + QByteArray::number(*position.value) + '"';
        }
        const QStringRef alignment = attributes.value(QLatin1String("alignment"));
        if (!alignment.isNull()) {
            // Several names are allowed here, as an alignment may join a horizontal and a vertical
            // flag.
            if (!isNameList(alignment.toString(), true))
                return fail(QStringLiteral("item alignment \"%1\" cannot be read").arg(alignment.toString()));
            m_out += " alignment=\"" + alignment.toLatin1() + '"';
        }
        m_out += '>';
        // Appended before the content is read, so that an item comes ahead of the items nested in
        // it.
        m_document->m_cells.append(cell);

        // An item may be empty, but a second element is refused, since a layout item is a single
        // widget, layout or spacer.
        bool contentSeen = false;
        return readChildren("item", [&](const QStringRef& tag) {
            if (contentSeen)
                return fail(QStringLiteral("an item holding more than one element"));
            contentSeen = true;
            if (tag == QLatin1String("widget"))
                return readWidget(depth + 1, false);
            if (tag == QLatin1String("layout"))
                return readLayout(depth + 1, false);
            if (tag == QLatin1String("spacer"))
                return readSpacer(depth + 1);
            return unexpected(QStringLiteral("item"));
        });
    }

    bool readSpacer(int depth)
    {
        if (!countElement(depth))
            return false;
        m_out += "<spacer name=\"";
        appendEscaped(m_out, m_xml.attributes().value(QLatin1String("name")).toString(), true);
        m_out += "\">";
        return readChildren("spacer", [this](const QStringRef& tag) {
            if (tag != QLatin1String("property"))
                return unexpected(QStringLiteral("spacer"));
            return readProperty(FormVocabulary::spacerRules(), false);
        });
    }

    // ---- Values ----

    bool readInteger(const QStringRef& text, const QString& what, qint64 low, qint64 high, qint64* value)
    {
        // Takes "12" and "12.0" as 12 and "1e2" as 100, and refuses "12.5". The caller's value is
        // written on success alone, so a default in it survives a refusal.
        bool isNumber = false;
        qint64 number = text.trimmed().toLongLong(&isNumber, 10);
        if (!isNumber) {
            // A value written as a floating-point number counts when it is whole.
            const double real = text.trimmed().toDouble(&isNumber);
            // Up to 9.0e15, which is below 2 to the power 53, a double holds whole numbers
            // exactly, so the conversion to qint64 neither rounds nor overflows. Infinity and NaN
            // drop out before the whole-number test.
            if (!isNumber || !std::isfinite(real) || real != std::floor(real) || std::fabs(real) > 9.0e15)
                return fail(QStringLiteral("%1 \"%2\" is not a whole number").arg(what, text.toString()));
            number = static_cast<qint64>(real);
        }
        if (number < low || number > high)
            return fail(bounded(what, number, low, high));
        *value = number;
        return true;
    }

    // The text of a leaf element; false (refused) when it holds elements or is too long.
    bool readText(const QString& what, QString* text)
    {
        *text = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (!ok())
            return false;
        // The limit counts UTF-16 units of the decoded text, not bytes of the input.
        if (text->size() > FormDocument::MaxText)
            return fail(bounded(QStringLiteral("%1 length").arg(what), text->size(), 0, FormDocument::MaxText));
        return true;
    }

    // Reads the parts of a compound value (<rect>, <size>, <font>, ...): each part a leaf
    // element whose name is one of names; the texts by name, a later one replacing.
    bool readParts(const QString& what, std::initializer_list<const char*> names, QHash<QString, QString>* parts)
    {
        // Nothing is written while the parts are gathered, so that callers can put them out in a
        // fixed order, whatever order the server used.
        while (m_xml.readNextStartElement()) {
            const QString part = m_xml.name().toString();
            bool known = false;
            for (const char* name : names)
                known = known || part == QLatin1String(name);
            if (!known)
                return unexpected(what);
            QString text;
            if (!readText(what + QLatin1Char(' ') + part, &text))
                return false;
            parts->insert(part, text);
        }
        // Parts may be missing, even all of them; what that means is left to the caller.
        return ok();
    }

    // A part that was not given counts as 0 and has to pass the range like any other. A size with
    // just a width of 30 is written as width 30 and height 0 where 0 is in range, and refused
    // where low is 1. An array passed as values needs room for one number per name, in the order
    // of names.
    bool writeIntegerParts(const QString& what, const QHash<QString, QString>& parts,
                           std::initializer_list<const char*> names, qint64 low, qint64 high, qint64* values = nullptr)
    {
        int index = 0;
        for (const char* name : names) {
            // Held in a variable because the QStringRef passed on refers to it.
            const QString text = parts.value(QLatin1String(name), QStringLiteral("0"));
            qint64 value = 0;
            if (!readInteger(QStringRef(&text), what + QLatin1Char(' ') + QLatin1String(name), low, high, &value))
                return false;
            if (values)
                values[index] = value;
            ++index;
            m_out += QByteArray("<") + name + '>' + QByteArray::number(value) + "</" + name + '>';
        }
        return true;
    }

    bool readProperty(const Rules& rules, bool ofRoot)
    {
        const QString name = m_xml.attributes().value(QLatin1String("name")).toString();
        const auto found = rules.constFind(name);
        if (found == rules.constEnd()) {
            // Not one the client allows for this class: left out, after checking that
            // it is well-formed.
            m_xml.skipCurrentElement();
            return ok();
        }
        if (!m_xml.readNextStartElement()) {
            // A property without a value sets nothing.
            return ok();
        }
        // Written once a value element has been found, so a property without one leaves no trace
        // in the output. The name matched a rule, so it needs no escaping.
        m_out += "<property name=\"" + name.toLatin1() + "\">";
        if (!readValue(name, found.value(), ofRoot))
            return false;
        // The value has been read up to its end tag. This call moves on to the property's own end
        // tag and returns false there, so it serves both as the check for a second value and as
        // the step that readChildren relies on.
        if (m_xml.readNextStartElement())
            return fail(QStringLiteral("property %1 holds more than one value").arg(name));
        if (!ok())
            return false;
        m_out += "</property>";
        return true;
    }

    // Needs the reader on the value element, whose name goes into the message, so the kinds test
    // the type before they read any text.
    bool wrongType(const QString& property)
    {
        return fail(
            QStringLiteral("property %1 cannot be read from a <%2> value").arg(property, m_xml.name().toString()));
    }

    bool readValue(const QString& property, const Rule& rule, bool ofRoot)
    {
        // This refers to the reader's own storage, so it is compared before readText moves the
        // reader on.
        const QStringRef type = m_xml.name();
        switch (rule.kind) {
        case Kind::Int: {
            if (!isScalarValue(type))
                return wrongType(property);
            QString text;
            qint64 value = 0;
            if (!readText(property, &text) || !readInteger(QStringRef(&text), property, rule.low, rule.high, &value))
                return false;
            m_out += "<number>" + QByteArray::number(value) + "</number>";
            return true;
        }
        case Kind::String: {
            if (!isScalarValue(type))
                return wrongType(property);
            QString text;
            if (!readText(property, &text))
                return false;
            m_out += "<string>";
            appendEscaped(m_out, text, false);
            m_out += "</string>";
            return true;
        }
        case Kind::Bool: {
            if (type != QLatin1String("bool"))
                return wrongType(property);
            QString text;
            if (!readText(property, &text))
                return false;
            text = text.trimmed();
            // Case counts, and numbers are not taken for flags: "True" and "1" are refused.
            if (text != QLatin1String("true") && text != QLatin1String("false"))
                return fail(QStringLiteral("property %1 \"%2\" is not true or false").arg(property, text));
            m_out += "<bool>" + text.toLatin1() + "</bool>";
            return true;
        }
        case Kind::Enum:
        case Kind::Set: {
            // A set may also come in an enum element and is written back as a set. An enum takes a
            // single name, so the bar and the space that join flags are refused there.
            const bool set = rule.kind == Kind::Set;
            if (type != QLatin1String("enum") && !(set && type == QLatin1String("set")))
                return wrongType(property);
            QString text;
            if (!readText(property, &text))
                return false;
            text = text.trimmed();
            if (!isNameList(text, set))
                return fail(QStringLiteral("property %1 \"%2\" is not a name").arg(property, text));
            const QByteArray element = set ? "set" : "enum";
            m_out += '<' + element + '>' + text.toLatin1() + "</" + element + '>';
            return true;
        }
        case Kind::StringList:
            return readStringList(property);
        case Kind::Rect: {
            if (type != QLatin1String("rect"))
                return wrongType(property);
            QHash<QString, QString> parts;
            if (!readParts(property, { "x", "y", "width", "height" }, &parts))
                return false;
            m_out += "<rect>";
            // A position may be as low as the rule allows, even negative, while a width or height
            // starts at 0 whatever the rule's low end is.
            if (!writeIntegerParts(property, parts, { "x", "y" }, rule.low, rule.high)
                || !writeIntegerParts(property, parts, { "width", "height" }, 0, rule.high))
                return false;
            m_out += "</rect>";
            return true;
        }
        case Kind::Size: {
            if (type != QLatin1String("size"))
                return wrongType(property);
            QHash<QString, QString> parts;
            if (!readParts(property, { "width", "height" }, &parts))
                return false;
            m_out += "<size>";
            if (!writeIntegerParts(property, parts, { "width", "height" }, rule.low, rule.high))
                return false;
            m_out += "</size>";
            return true;
        }
        case Kind::SizePolicy:
            return readSizePolicy(property);
        case Kind::Font:
            return readFont(property);
        case Kind::Cursor:
            return readCursor(property);
        case Kind::Breaks:
            return readBreaks(property, ofRoot);
        case Kind::Extents: {
            if (type != QLatin1String("rect"))
                return wrongType(property);
            QHash<QString, QString> parts;
            if (!readParts(property, { "x", "y", "width", "height" }, &parts))
                return false;
            // Filled in the order of the names passed below: x, y, width, height.
            qint64 values[4] = {};
            m_out += "<rect>";
            // Read whole here; the grid check bounds the root's against the page.
            if (!writeIntegerParts(property, parts, { "x", "y", "width", "height" }, kIntMin, kIntMax, values))
                return false;
            m_out += "</rect>";
            // Extents on an inner widget are written out but not recorded, so m_extents describes
            // the root alone.
            if (ofRoot)
                m_document->m_extents = FormDocument::Extents { values[0], values[1], values[2], values[3] };
            return true;
        }
        }
        return wrongType(property);
    }

    bool readStringList(const QString& property)
    {
        if (m_xml.name() != QLatin1String("stringlist"))
            return wrongType(property);
        m_out += "<stringlist>";
        return readChildren("stringlist", [&](const QStringRef& tag) {
            if (tag != QLatin1String("string"))
                return unexpected(QStringLiteral("stringlist"));
            QString text;
            // Strings count towards MaxElements, so a list is limited in number as well as in the
            // length of each text. Depth 0 keeps the nesting limit out of it.
            if (!countElement(0) || !readText(property, &text))
                return false;
            m_out += "<string>";
            appendEscaped(m_out, text, false);
            m_out += "</string>";
            return true;
        });
    }

    bool readSizePolicy(const QString& property)
    {
        if (m_xml.name() != QLatin1String("sizepolicy"))
            return wrongType(property);
        // Taken before readParts, which moves the reader off this start tag.
        const QXmlStreamAttributes attributes = m_xml.attributes();
        m_out += "<sizepolicy";
        for (const char* name : { "hsizetype", "vsizetype" }) {
            const QString text = attributes.value(QLatin1String(name)).toString();
            if (text.isEmpty())
                continue;
            if (!isNameList(text, false))
                return fail(
                    QStringLiteral("property %1 %2 \"%3\" is not a name").arg(property, QLatin1String(name), text));
            m_out += QByteArray(" ") + name + "=\"" + text.toLatin1() + '"';
        }
        m_out += '>';
        QHash<QString, QString> parts;
        // Both stretches are written, with 0 for one that was not given, unlike the size types
        // above, which are left out when empty.
        if (!readParts(property, { "horstretch", "verstretch" }, &parts)
            || !writeIntegerParts(property, parts, { "horstretch", "verstretch" }, 0, FormDocument::MaxStretch))
            return false;
        m_out += "</sizepolicy>";
        return true;
    }

    bool readFont(const QString& property)
    {
        if (m_xml.name() != QLatin1String("font"))
            return wrongType(property);
        QHash<QString, QString> parts;
        if (!readParts(property,
                       { "family", "pointsize", "weight", "italic", "bold", "underline", "strikeout", "kerning",
                         "antialiasing", "stylestrategy", "hintingpreference" },
                       &parts))
            return false;
        m_out += "<font>";
        if (parts.contains(QStringLiteral("family"))) {
            m_out += "<family>";
            appendEscaped(m_out, parts.value(QStringLiteral("family")), false);
            m_out += "</family>";
        }
        // The test for presence is needed because writeIntegerParts takes a missing part as 0.
        // That is below the minimum of 1, so a font giving just its family would be refused.
        if (parts.contains(QStringLiteral("pointsize"))
            && !writeIntegerParts(property, parts, { "pointsize" }, 1, FormDocument::MaxFontPointSize))
            return false;
        // Here 0 is in range, so without the test a font that gives no weight would be written
        // with weight 0.
        if (parts.contains(QStringLiteral("weight")) && !writeIntegerParts(property, parts, { "weight" }, 0, 99))
            return false;
        for (const char* flag : { "italic", "bold", "underline", "strikeout", "kerning", "antialiasing" }) {
            const QString text = parts.value(QLatin1String(flag)).trimmed();
            // A flag that was not given has a null text and is left out, so that the font does not
            // claim false for something the server never mentioned.
            if (text.isNull())
                continue;
            if (text != QLatin1String("true") && text != QLatin1String("false"))
                return fail(QStringLiteral("property %1 %2 \"%3\" is not true or false")
                                .arg(property, QLatin1String(flag), text));
            m_out += QByteArray("<") + flag + '>' + text.toLatin1() + "</" + flag + '>';
        }
        // These hold names of enum values, so they get the check for a single name and not the one
        // for true or false.
        for (const char* name : { "stylestrategy", "hintingpreference" }) {
            const QString text = parts.value(QLatin1String(name)).trimmed();
            if (text.isNull())
                continue;
            if (!isNameList(text, false))
                return fail(
                    QStringLiteral("property %1 %2 \"%3\" is not a name").arg(property, QLatin1String(name), text));
            m_out += QByteArray("<") + name + '>' + text.toLatin1() + "</" + name + '>';
        }
        m_out += "</font>";
        return true;
    }

    bool readCursor(const QString& property)
    {
        QString text;
        // The shape comes as a name in this element or as a number in a cursor element, and each
        // is written back in its own form. The number has to lie between 0 and kLastCursorShape.
        if (m_xml.name() == QLatin1String("cursorShape")) {
            if (!readText(property, &text))
                return false;
            text = text.trimmed();
            if (!isNameList(text, false))
                return fail(QStringLiteral("property %1 \"%2\" is not a name").arg(property, text));
            m_out += "<cursorShape>" + text.toLatin1() + "</cursorShape>";
            return true;
        }
        if (m_xml.name() != QLatin1String("cursor"))
            return wrongType(property);
        qint64 shape = 0;
        if (!readText(property, &text) || !readInteger(QStringRef(&text), property, 0, kLastCursorShape, &shape))
            return false;
        m_out += "<cursor>" + QByteArray::number(shape) + "</cursor>";
        return true;
    }

    bool readBreaks(const QString& property, bool ofRoot)
    {
        if (!isScalarValue(m_xml.name()))
            return wrongType(property);
        QString text;
        if (!readText(property, &text))
            return false;
        QList<qint64> rows;
        QByteArray written;
        // From "12,,abc" come the rows 12 and 0: the empty part is skipped and the word counts as
        // row 0. The list is then written back as "12,0".
        const QVector<QStringRef> parts = text.splitRef(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QStringRef& part : parts) {
            bool isNumber = false;
            qint64 row = part.toLongLong(&isNumber, 10);
            if (!isNumber) {
                // A part that is not a number counts as row 0; a number too long to read
                // is no such part.
                if (looksLikeInteger(part))
                    return fail(QStringLiteral("page break %1 is past any row").arg(part.trimmed().toString()));
                row = 0;
            }
            // The row fits 64 bits at this point but may still lie outside int.
            if (row < kIntMin || row > kIntMax)
                return fail(bounded(QStringLiteral("page break"), row, kIntMin, kIntMax));
            rows.append(row);
            if (!written.isEmpty())
                written += ',';
            written += QByteArray::number(row);
        }
        m_out += "<string>" + written + "</string>";
        // Breaks on an inner widget are checked and written but not recorded. If the root gives
        // the property twice, the later list replaces the earlier one.
        if (ofRoot)
            m_document->m_relativeBreaks = rows;
        return true;
    }

    QXmlStreamReader m_xml;
    FormDocument* m_document;
    QByteArray& m_out;
    // Counted over the whole document and never reset, so siblings add up as well as nested
    // elements.
    int m_elements = 0;
    bool m_seenUi = false;
};

// A document comes back in either case, so the caller has to look at its error: a refused one has
// an error and an empty text. Cells, extents and breaks fit int, but whether they suit the page is
// not decided here.
FormDocument FormDocument::read(const QByteArray& description)
{
    FormDocument document;
    FormDocumentReader(description, &document).read();
    return document;
}

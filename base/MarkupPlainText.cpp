/*
 * Walks the markup once with a cursor and gathers the visible text in one output string. The main
 * loop sorts each character into plain text, the start of a tag or the start of a reference, and
 * steps over it before calling the method that handles it, which leaves the cursor after whatever
 * it used up. Blanks and block breaks are decided by looking at the end of the output so far, so
 * neighbouring tags and blanks need not know of each other.
 */
#include "base/MarkupPlainText.h"

namespace {

bool isNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char(':');
}

bool inList(const QString& name, std::initializer_list<const char*> names)
{
    for (const char* each : names) {
        if (name == QLatin1String(each))
            return true;
    }
    return false;
}

class Reader
{
public:
    explicit Reader(const QString& markup)
        : m_in(markup)
    {
        m_out.reserve(markup.size() / 2);
    }

    QString read()
    {
        const int length = m_in.size();
        while (m_pos < length) {
            const QChar c = m_in.at(m_pos);
            if (c == QLatin1Char('<')) {
                ++m_pos;
                tag();
            } else if (c == QLatin1Char('&')) {
                ++m_pos;
                reference();
            } else {
                ++m_pos;
                character(c);
            }
        }
        return m_out;
    }

private:
    void character(QChar c)
    {
        if (m_preformatted > 0) {
            if (c == QLatin1Char('\n'))
                lineBreak();
            else
                m_out += c;
            return;
        }
        if (c.isSpace()) {
            // Nothing is added at the very start or after a blank or line break, so a run of
            // blanks, tabs and newlines between two words leaves one blank.
            if (!m_out.isEmpty() && !m_out.endsWith(QLatin1Char(' ')) && !m_out.endsWith(QLatin1Char('\n')))
                m_out += QLatin1Char(' ');
            return;
        }
        m_out += c;
    }

    void lineBreak()
    {
        if (m_lines < MarkupPlainText::MaxLines) {
            ++m_lines;
            m_out += QLatin1Char('\n');
        } else {
            m_out += QLatin1Char(' ');
        }
    }

    void blockBreak()
    {
        // A closing block followed by an opening one thus gives one new line, not two, while br
        // calls lineBreak() directly and can leave empty lines.
        if (!m_out.isEmpty() && !m_out.endsWith(QLatin1Char('\n')))
            lineBreak();
    }

    void reference()
    {
        const int start = m_pos;
        int end = start;
        // The look-ahead ends after ten characters, so text full of lone ampersands still takes
        // time in proportion to its length. The cursor stays put until a reference is recognised:
        // for "&x y" the ampersand is written and "x y" is then read as ordinary text.
        while (end < m_in.size() && end - start < 10 && m_in.at(end) != QLatin1Char(';') && !m_in.at(end).isSpace())
            ++end;
        if (end >= m_in.size() || m_in.at(end) != QLatin1Char(';')) {
            character(QLatin1Char('&'));
            return;
        }
        const QString name = m_in.mid(start, end - start);
        static const struct
        {
            const char* name;
            ushort character;
        } named[]
            = { { "amp", '&' }, { "lt", '<' }, { "gt", '>' }, { "quot", '"' }, { "apos", '\'' }, { "nbsp", 0xa0 } };
        for (const auto& entry : named) {
            if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0) {
                m_pos = end + 1;
                // Written directly, since character() would fold a no-break space like any other
                // blank.
                m_out += QChar(entry.character);
                return;
            }
        }
        if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const uint code = name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive) ? name.mid(2).toUInt(&ok, 16)
                                                                                        : name.mid(1).toUInt(&ok, 10);
            // Zero, surrogates and numbers past the end of Unicode stand for no character, so such
            // a reference stays in the text as it was written.
            if (ok && code > 0 && code <= 0x10ffff && !(code >= 0xd800 && code < 0xe000)) {
                m_pos = end + 1;
                m_out += QString::fromUcs4(&code, 1);
                return;
            }
        }
        character(QLatin1Char('&'));
    }

    // After the '<': a comment, a declaration or a tag, up to its end.
    void tag()
    {
        if (m_in.midRef(m_pos, 3) == QLatin1String("!--")) {
            const int end = m_in.indexOf(QLatin1String("-->"), m_pos + 3);
            // A comment that is not closed takes the rest of the markup with it.
            m_pos = end < 0 ? m_in.size() : end + 3;
            return;
        }
        const bool closing = m_pos < m_in.size() && m_in.at(m_pos) == QLatin1Char('/');
        if (closing)
            ++m_pos;
        const int nameStart = m_pos;
        while (m_pos < m_in.size() && isNameCharacter(m_in.at(m_pos)))
            ++m_pos;
        const QString name = m_in.mid(nameStart, m_pos - nameStart).toLower();
        skipToTagEnd();
        if (name.isEmpty())
            return;
        if (!closing && inList(name, { "head", "style", "script", "title" })) {
            skipContent(name);
            return;
        }
        // A depth, so that nested pre elements work. Held at zero, because a stray close tag would
        // otherwise cancel the next opening one and fold its lines.
        if (name == QLatin1String("pre"))
            m_preformatted = qMax(0, m_preformatted + (closing ? -1 : 1));
        if (name == QLatin1String("br")) {
            lineBreak();
        } else if (inList(name, { "p",  "div", "li", "tr",   "table",   "pre",   "blockquote", "dt",
                                  "dd", "ul",  "ol", "dl",   "hr",      "h1",    "h2",         "h3",
                                  "h4", "h5",  "h6", "body", "caption", "center" })) {
            blockBreak();
        } else if ((name == QLatin1String("td") || name == QLatin1String("th")) && !closing) {
            // Keeps the texts of neighbouring cells apart; the first cell of a row, coming after a
            // line break, gets no blank outside preformatted text.
            character(QLatin1Char(' '));
        }
    }

    void skipToTagEnd()
    {
        QChar quote;
        while (m_pos < m_in.size()) {
            const QChar c = m_in.at(m_pos++);
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                // Inside quotes a '>' belongs to the attribute's value and does not end the tag.
                quote = c;
            } else if (c == QLatin1Char('>')) {
                return;
            }
        }
    }

    // What an element that shows nothing holds, up to its close tag.
    void skipContent(const QString& name)
    {
        const QString close = QLatin1String("</") + name;
        const int end = m_in.indexOf(close, m_pos, Qt::CaseInsensitive);
        if (end < 0) {
            m_pos = m_in.size();
            return;
        }
        m_pos = end + close.size();
        skipToTagEnd();
    }

    // Not a copy: the markup has to outlive the reader, as it does in of(), where the reader lasts
    // for one expression.
    const QString& m_in;
    int m_pos = 0;
    int m_preformatted = 0;
    int m_lines = 0;
    QString m_out;
};

} // namespace

QString MarkupPlainText::of(const QString& markup)
{
    return Reader(markup).read();
}

/*
 * Splits a style or a sheet into the tokens that Qt's style reader would see. The text has to pass
 * through resolveHexEscapes() first; scan() then runs a Scanner over it, whose next() looks at the
 * characters at m_pos, moves m_pos past one token and returns its kind. Symbols hold positions in
 * that resolved text and not the characters themselves. They cover the input without gaps or
 * overlaps, since each starts where the one before it ended. Malformed input gives Invalid tokens
 * instead of stopping the scan.
 */
#include "base/StyleScanner.h"

namespace {

using Token = StyleScanner::Token;
using Symbol = StyleScanner::Symbol;

bool isDigit(QChar c)
{
    return StyleScanner::isDigit(c);
}

bool isBlank(QChar c)
{
    const ushort u = c.unicode();
    return u == ' ' || u == '\t' || u == '\r' || u == '\n' || u == '\f';
}

// Letters as Qt's style reader counts them: ASCII letters and every character from 256 on.
bool isLetter(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u >= 256;
}

bool isHexDigit(QChar c)
{
    const ushort u = c.unicode();
    return isDigit(c) || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// Replaces a backslash and up to six hexadecimal digits by the character they name: "\41" becomes
// "A". In "\0000412" seven digits are counted but six used, so the result is "A2". A value above
// FFFF, as in "\10000", does not fit one QChar and stays as written.
QString resolveHexEscapesIn(const QString& input)
{
    if (!input.contains(QLatin1Char('\\')))
        return input;
    QString output = input;
    int i = 0;
    while (i < output.size()) {
        if (output.at(i) != QLatin1Char('\\')) {
            ++i;
            continue;
        }
        ++i;
        const int hexStart = i;
        int hexCount = 0;
        while (i < output.size() && output.at(i).unicode() < 128 && isHexDigit(output.at(i)) && hexCount < 7) {
            ++hexCount;
            ++i;
        }
        if (hexCount == 0)
            continue;
        hexCount = qMin(hexCount, 6);
        bool ok = false;
        const ushort code = output.midRef(hexStart, hexCount).toUShort(&ok, 16);
        if (ok)
            output.replace(hexStart - 1, hexCount + 1, QChar(code));
        // Goes on right behind the new character, so a backslash that an escape produced is not
        // read as the start of another.
        i = hexStart;
    }
    return output;
}

class Scanner
{
public:
    explicit Scanner(const QString& input)
        : m_in(input)
    {
    }

    QVector<Symbol> scan()
    {
        QVector<Symbol> symbols;
        while (m_pos < m_in.size()) {
            const int start = m_pos;
            const Token token = next();
            symbols.append(Symbol { token, start, m_pos - start });
        }
        return symbols;
    }

private:
    // Past the end this gives a null character, which belongs to none of the character classes, so
    // the loops that skip blanks, digits and names need no bounds check.
    QChar at(int offset = 0) const
    {
        const int i = m_pos + offset;
        return i < m_in.size() ? m_in.at(i) : QChar();
    }
    // One leading minus may belong to the name: "-x" is an identifier, while in "--x" the first
    // minus is a token by itself.
    bool startsIdentifierAt(int offset) const
    {
        if (at(offset) == QLatin1Char('-'))
            ++offset;
        const QChar c = at(offset);
        return isLetter(c) || c == QLatin1Char('_') || isEscapeAt(offset);
    }
    // An escape here is a backslash before a character other than a line break, a digit or a to f.
    // Hexadecimal escapes are expected to be resolved already.
    bool isEscapeAt(int offset) const
    {
        if (at(offset) != QLatin1Char('\\'))
            return false;
        const QChar c = at(offset + 1);
        if (c.isNull())
            return false;
        const ushort u = c.unicode();
        return u != '\r' && u != '\n' && u != '\f' && !isDigit(c) && !(u >= 'a' && u <= 'f');
    }
    void skipNameCharacters()
    {
        for (;;) {
            const QChar c = at();
            if (isLetter(c) || isDigit(c) || c == QLatin1Char('_') || c == QLatin1Char('-'))
                ++m_pos;
            else if (isEscapeAt(0))
                m_pos += 2;
            else
                return;
        }
    }
    // Needs startsIdentifierAt(0) to hold: the first character after the optional minus is taken
    // without a test.
    void skipIdentifier()
    {
        if (at() == QLatin1Char('-'))
            ++m_pos;
        if (isEscapeAt(0))
            m_pos += 2;
        else
            ++m_pos;
        skipNameCharacters();
    }
    bool skipNumber()
    {
        const int start = m_pos;
        while (isDigit(at()))
            ++m_pos;
        if (at() == QLatin1Char('.') && isDigit(at(1))) {
            ++m_pos;
            while (isDigit(at()))
                ++m_pos;
        }
        return m_pos > start;
    }
    Token string(QChar quote)
    {
        ++m_pos;
        while (m_pos < m_in.size()) {
            const QChar c = at();
            if (c == quote) {
                ++m_pos;
                return Token::String;
            }
            const ushort u = c.unicode();
            // The line break is left for the next token; the Invalid one holds the quote and the
            // text before the break.
            if (u == '\n' || u == '\r' || u == '\f')
                return Token::Invalid;
            if (c == QLatin1Char('\\')) {
                const QChar escaped = at(1);
                if (escaped.isNull())
                    return Token::Invalid;
                // An escaped line break continues the string, and a carriage return with its line
                // feed counts as one break, hence 3.
                m_pos += escaped == QLatin1Char('\r') && at(2) == QLatin1Char('\n') ? 3 : 2;
                continue;
            }
            ++m_pos;
        }
        return Token::Invalid;
    }

    Token next()
    {
        const QChar c = at();
        if (isBlank(c)) {
            while (isBlank(at()))
                ++m_pos;
            // These tokens take the blanks before them.
            switch (at().unicode()) {
            case '{':
                ++m_pos;
                return Token::LeftBrace;
            case '+':
                ++m_pos;
                return Token::Plus;
            case '>':
                ++m_pos;
                return Token::Greater;
            case ',':
                ++m_pos;
                return Token::Comma;
            case '~':
                // In " ~=" the blank becomes a Space by itself, so that the next call can read the
                // pair as Includes.
                if (at(1) != QLatin1Char('='))
                    return ++m_pos, Token::Tilde;
                break;
            default:
                break;
            }
            return Token::Space;
        }
        if (c == QLatin1Char('/') && at(1) == QLatin1Char('*')) {
            m_pos += 2;
            // An unclosed comment runs to the end of the input: the loop stops at the last
            // character and qMin() keeps m_pos from passing the end.
            while (m_pos < m_in.size() - 1 && !(at() == QLatin1Char('*') && at(1) == QLatin1Char('/')))
                ++m_pos;
            m_pos = qMin(m_pos + 2, int(m_in.size()));
            return Token::Space;
        }
        if (m_in.midRef(m_pos, 4) == QLatin1String("<!--")) {
            m_pos += 4;
            return Token::Cdo;
        }
        if (m_in.midRef(m_pos, 3) == QLatin1String("-->")) {
            m_pos += 3;
            return Token::Cdc;
        }
        if (at(1) == QLatin1Char('=')) {
            // Invalid stands here for "no pair": in "a=" the checks below go on with the "a".
            const Token pair = c == QLatin1Char('~') ? Token::Includes
                : c == QLatin1Char('|')              ? Token::DashMatch
                : c == QLatin1Char('^')              ? Token::BeginsWith
                : c == QLatin1Char('$')              ? Token::EndsWith
                : c == QLatin1Char('*')              ? Token::Contains
                                                     : Token::Invalid;
            if (pair != Token::Invalid) {
                m_pos += 2;
                return pair;
            }
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\''))
            return string(c);
        if (isDigit(c) || (c == QLatin1Char('.') && isDigit(at(1)))) {
            skipNumber();
            if (at() == QLatin1Char('%')) {
                ++m_pos;
                return Token::Percentage;
            }
            // A unit is whatever identifier follows directly: "12px" is a Length, and so is
            // "10-x", while "10-5" gives Number, Minus, Number.
            if (startsIdentifierAt(0)) {
                skipIdentifier();
                return Token::Length;
            }
            return Token::Number;
        }
        if (startsIdentifierAt(0)) {
            skipIdentifier();
            if (at() == QLatin1Char('(')) {
                // The parenthesis belongs to the Function token, so no LeftParenthesis follows;
                // the arguments are scanned as ordinary tokens.
                ++m_pos;
                return Token::Function;
            }
            return Token::Identifier;
        }
        if (c == QLatin1Char('#')) {
            ++m_pos;
            const int start = m_pos;
            skipNameCharacters();
            return m_pos > start ? Token::Hash : Token::Invalid;
        }
        if (c == QLatin1Char('@') && startsIdentifierAt(1)) {
            ++m_pos;
            skipIdentifier();
            return Token::AtKeyword;
        }
        ++m_pos;
        switch (c.unicode()) {
        case '{':
            return Token::LeftBrace;
        case '+':
            return Token::Plus;
        case '>':
            return Token::Greater;
        case ',':
            return Token::Comma;
        case '~':
            return Token::Tilde;
        case '!':
            return Token::Exclamation;
        case ':':
            return Token::Colon;
        case ';':
            return Token::Semicolon;
        case '}':
            return Token::RightBrace;
        case '/':
            return Token::Slash;
        case '-':
            return Token::Minus;
        case '.':
            return Token::Dot;
        case '*':
            return Token::Star;
        case '[':
            return Token::LeftBracket;
        case ']':
            return Token::RightBracket;
        case '=':
            return Token::Equal;
        case '(':
            return Token::LeftParenthesis;
        case ')':
            return Token::RightParenthesis;
        case '|':
            return Token::Or;
        default:
            return Token::Invalid;
        }
    }

    // A reference: the string has to outlive the Scanner.
    const QString& m_in;
    int m_pos = 0;
};

} // namespace

QVector<StyleScanner::Symbol> StyleScanner::scan(const QString& input)
{
    return Scanner(input).scan();
}

QString StyleScanner::resolveHexEscapes(const QString& input)
{
    return resolveHexEscapesIn(input);
}

// ASCII digits alone, where QChar::isDigit() would also accept the decimal digits of other
// scripts.
bool StyleScanner::isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

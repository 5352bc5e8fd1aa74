/*
 * Reads style sheets and style attributes into rules, each with its selectors and declarations,
 * stopping where Qt's reader would stop. The text has its hex escapes resolved and is scanned into
 * tokens once; a recursive descent parser then moves a single index over them. Its methods share a
 * convention: a test steps over a token when it matches, and the text and kind of the last token
 * read are looked up behind the index, so they must be taken before anything else is read. A style
 * attribute goes through the same parser, wrapped as a rule for every element.
 */
#include "base/MarkupStyle.h"
#include "base/StyleScanner.h"

#include <QColor>

namespace {

using Kind = MarkupStyle::Kind;

using Token = StyleScanner::Token;
using Symbol = StyleScanner::Symbol;

// The rules of Qt's style reader over the tokens: what it reads as a rule, a selector and a
// declaration, and where it gives up.
class Parser
{
public:
    explicit Parser(const QString& css)
        : m_text(StyleScanner::resolveHexEscapes(css))
        , m_symbols(StyleScanner::scan(m_text))
    {
    }

    // Reads a style sheet; false where Qt's reader gives up (what was read until then
    // stays).
    bool parse(QVector<MarkupStyle::Rule>* rules, int* universalRules)
    {
        // A charset is accepted just here, ahead of everything else, and has to be complete:
        // without its string or semicolon nothing of the sheet is read.
        if (testAtKeyword("charset")) {
            while (test(Token::Space) || test(Token::Cdo) || test(Token::Cdc)) { }
            if (!next(Token::String) || !next(Token::Semicolon))
                return false;
        }
        skipSeparators();
        // Imports are stepped over and never loaded. They count as such just before the first
        // rule; a later one is handled as an unknown at-rule below.
        while (testAtKeyword("import")) {
            if (!skipImport())
                return false;
            skipSeparators();
        }
        // An empty sheet goes through once without entering a branch and succeeds.
        do {
            if (testAtKeyword("media")) {
                if (!parseMedia(rules))
                    return false;
            } else if (testAtKeyword("page")) {
                if (!skipPage())
                    return false;
            } else if (testRuleset()) {
                MarkupStyle::Rule rule;
                if (!parseRuleset(&rule))
                    return false;
                append(rules, rule, universalRules);
            } else if (test(Token::AtKeyword)) {
                // An unknown at-rule is skipped through the end of its block. One without a block,
                // such as a late import, runs on to the closing brace of the next rule and takes
                // that rule with it.
                if (!until(Token::RightBrace))
                    return false;
            } else if (hasNext()) {
                // A token that can start neither a rule nor an at-rule ends the reading, and the
                // rest of the sheet is lost.
                return false;
            }
            skipSeparators();
        } while (hasNext());
        return true;
    }

private:
    bool hasNext() const { return m_index < m_symbols.size(); }
    // Looks at the token behind the index, the one read last, without moving.
    Token lookup() const { return m_index > 0 ? m_symbols.at(m_index - 1).token : Token::Invalid; }
    Token nextToken() { return hasNext() ? m_symbols.at(m_index++).token : Token::Invalid; }
    void prev() { --m_index; }
    bool test(Token token)
    {
        if (hasNext() && m_symbols.at(m_index).token == token) {
            ++m_index;
            return true;
        }
        return false;
    }
    // Unlike test(), this steps over the token even when it is another one. It suits places where
    // a mismatch makes the caller fail, since the index is then not put back.
    bool next(Token token) { return hasNext() && nextToken() == token; }
    bool testAtKeyword(const char* name)
    {
        if (!test(Token::AtKeyword))
            return false;
        // The end of the token is compared, so a keyword that merely ends in the name matches too.
        // On a mismatch the token is given back, which lets the callers try one name after another
        // on the same keyword.
        if (!lexeme().endsWith(QLatin1String(name), Qt::CaseInsensitive)) {
            prev();
            return false;
        }
        return true;
    }
    void skipSpace()
    {
        while (test(Token::Space)) { }
    }
    void skipSeparators()
    {
        while (test(Token::Space) || test(Token::Cdo) || test(Token::Cdc)) { }
    }

    // The text of the last token read, its escapes resolved.
    QString lexeme() const
    {
        // Needs at least one token to have been read. Each backslash is dropped and the character
        // after it taken literally; a backslash that is the token's last character stays.
        const Symbol& symbol = m_symbols.at(m_index - 1);
        QString result;
        result.reserve(symbol.length);
        for (int i = 0; i < symbol.length; ++i) {
            const QChar c = m_text.at(symbol.start + i);
            if (c == QLatin1Char('\\') && i < symbol.length - 1) {
                ++i;
                result += m_text.at(symbol.start + i);
            } else {
                result += c;
            }
        }
        return result;
    }

    // Moves past the next target that lies outside nested brackets, and tells whether there was
    // one. On success the index is just after the target; when the tokens run out it is at their
    // end.
    bool until(Token target, Token second = Token::Invalid)
    {
        int braces = 0;
        int brackets = 0;
        int parentheses = 0;
        // The caller has often just read the opening bracket whose partner it looks for, so that
        // one is counted as open. After "rgb(" the count of parentheses starts at 1, and the
        // matching close brings it to 0; without this an inner close could be taken for the outer
        // one.
        if (m_index > 0) {
            switch (m_symbols.at(m_index - 1).token) {
            case Token::LeftBrace:
                ++braces;
                break;
            case Token::LeftBracket:
                ++brackets;
                break;
            case Token::Function:
            case Token::LeftParenthesis:
                ++parentheses;
                break;
            default:
                break;
            }
        }
        while (m_index < m_symbols.size()) {
            const Token token = m_symbols.at(m_index++).token;
            switch (token) {
            case Token::LeftBrace:
                ++braces;
                break;
            case Token::RightBrace:
                --braces;
                break;
            case Token::LeftBracket:
                ++brackets;
                break;
            case Token::RightBracket:
                --brackets;
                break;
            case Token::Function:
            case Token::LeftParenthesis:
                ++parentheses;
                break;
            case Token::RightParenthesis:
                --parentheses;
                break;
            default:
                break;
            }
            // The target has been counted by now, which is why a closing bracket can match at
            // zero, or below zero when its opening one came before the start.
            if ((token == target || (second != Token::Invalid && token == second)) && braces <= 0 && brackets <= 0
                && parentheses <= 0)
                return true;
            // A closing bracket that is not the target and has no partner here ends the enclosing
            // construct. The search fails and leaves it unread for the caller.
            if (braces < 0 || brackets < 0 || parentheses < 0) {
                --m_index;
                break;
            }
        }
        return false;
    }

    bool skipImport()
    {
        skipSpace();
        // The address is either a string or a function such as url(...), whose content is skipped
        // as a whole.
        if (!test(Token::String)) {
            if (!test(Token::Function))
                return false;
            if (!until(Token::RightParenthesis))
                return false;
        }
        skipSpace();
        if (test(Token::Identifier)) {
            skipSpace();
            while (test(Token::Comma)) {
                skipSpace();
                if (!next(Token::Identifier))
                    return false;
                skipSpace();
            }
        }
        if (!next(Token::Semicolon))
            return false;
        skipSpace();
        return true;
    }

    bool parseMedia(QVector<MarkupStyle::Rule>* rules)
    {
        bool screen = false;
        do {
            skipSpace();
            if (!next(Token::Identifier))
                return false;
            // One "screen" anywhere in the list is enough: "print, screen" keeps the rules,
            // "print" alone does not.
            screen |= lexeme().compare(QLatin1String("screen"), Qt::CaseInsensitive) == 0;
            skipSpace();
        } while (test(Token::Comma));
        // Just a list of plain names is understood. A condition such as "screen and (...)" fails
        // here and ends the reading of the whole sheet.
        if (!next(Token::LeftBrace))
            return false;
        skipSpace();
        while (testRuleset()) {
            MarkupStyle::Rule rule;
            // Rules for other media are parsed as well, since that is how their end is found, and
            // then dropped.
            if (!parseRuleset(&rule))
                return false;
            // Kept apart from the rules of the sheet itself: a style attribute counts only those.
            int mediaUniversals = 0;
            if (screen)
                append(rules, rule, &mediaUniversals);
        }
        if (!next(Token::RightBrace))
            return false;
        skipSpace();
        return true;
    }

    bool skipPage()
    {
        skipSpace();
        if (test(Token::Colon) && !next(Token::Identifier))
            return false;
        skipSpace();
        if (!next(Token::LeftBrace))
            return false;
        do {
            skipSpace();
            MarkupStyle::Declaration declaration;
            // The declarations are read to get past them. There is no recovery as in
            // parseRuleset(): a declaration that cannot be read fails the page rule, and the sheet
            // with it.
            if (!parseNextDeclaration(&declaration))
                return false;
        } while (test(Token::Semicolon));
        if (!next(Token::RightBrace))
            return false;
        skipSpace();
        return true;
    }

    // Where Qt's reader keeps a rule: by the element or the id that its selector ends in,
    // or among the rules for every element (universalRules counts those).
    static void append(QVector<MarkupStyle::Rule>* rules, const MarkupStyle::Rule& rule, int* universalRules)
    {
        for (const MarkupStyle::Selector& selector : rule.selectors) {
            // The id and element are those of the last part of the selector, so "div .note" counts
            // as a rule for every element. A rule is counted once, however many of its selectors
            // are of this kind.
            if (selector.id.isEmpty() && selector.element.isEmpty()) {
                ++*universalRules;
                break;
            }
        }
        rules->append(rule);
    }

    // These tests read the first token of the selector when they succeed, and parseSelector()
    // relies on that: it must follow directly.
    bool testRuleset() { return testSelector(); }
    bool testSelector() { return testSimpleSelector() || test(Token::Star); }
    bool testSimpleSelector()
    {
        return test(Token::Identifier) || test(Token::Hash) || test(Token::Dot) || test(Token::LeftBracket)
            || test(Token::Colon);
    }

    bool parseRuleset(MarkupStyle::Rule* rule)
    {
        MarkupStyle::Selector selector;
        if (!parseSelector(&selector))
            return false;
        rule->selectors.append(selector);
        while (test(Token::Comma)) {
            skipSpace();
            MarkupStyle::Selector another;
            if (!testSelector() || !parseSelector(&another))
                return false;
            rule->selectors.append(another);
        }
        skipSpace();
        if (!next(Token::LeftBrace))
            return false;
        // Kept for the recovery below, which goes back here to find the end of the block with its
        // opening brace as the last token read.
        const int declarationStart = m_index;
        do {
            skipSpace();
            MarkupStyle::Declaration declaration;
            const int rewind = m_index;
            if (!parseNextDeclaration(&declaration)) {
                m_index = rewind;
                // Recovery from a declaration that cannot be read. In "p { color: red; foo;
                // margin: 0 }" the search from "foo" finds the semicolon after it, before the
                // closing brace, so just "foo" is dropped and "margin" is still read. With no such
                // semicolon in the block, the rule ends with the declarations it already has,
                // provided that its closing brace exists.
                const bool foundSemicolon = until(Token::Semicolon);
                const int semicolonIndex = m_index;
                m_index = declarationStart;
                const bool foundBrace = until(Token::RightBrace);
                if (foundSemicolon && semicolonIndex < m_index) {
                    // The failed attempt may have set the property already; cleared, it is not
                    // appended below.
                    declaration = MarkupStyle::Declaration();
                    // One step back, so that the loop's condition reads the semicolon and goes on.
                    m_index = semicolonIndex - 1;
                } else {
                    skipSpace();
                    return foundBrace;
                }
            }
            if (!declaration.property.isEmpty())
                rule->declarations.append(declaration);
        } while (test(Token::Semicolon));
        // A token that cannot start a property reads as an empty declaration, so a stray number in
        // a block is noticed here, and makes the rule and the sheet fail.
        if (!next(Token::RightBrace))
            return false;
        skipSpace();
        return true;
    }

    // A selector, already started (its first token read), written again in plain form: an
    // element's name, ids, classes, attributes and pseudo-classes, and the combinators
    // between. What cannot be written plainly (escapes, quotes) leaves the selector empty,
    // which matches nothing once written.
    bool parseSelector(MarkupStyle::Selector* selector)
    {
        QString text;
        bool plain = true;
        if (!parseSimpleSelector(&text, selector, &plain))
            return false;
        while (testCombinator()) {
            const QChar combinator = parseCombinator();
            // A combinator with nothing after it makes a selector that matches nothing.
            if (!testSimpleSelector() && !test(Token::Star)) {
                plain = false;
                break;
            }
            // Blanks are normalised: "ul>li" is written as "ul > li".
            text += combinator == QLatin1Char(' ') ? QStringLiteral(" ")
                                                   : QLatin1Char(' ') + combinator + QLatin1Char(' ');
            ++selector->parts;
            if (combinator == QLatin1Char('+') || combinator == QLatin1Char('~'))
                selector->siblings = true;
            else
                selector->ancestors = true;
            // From here on the element, id, classes and applies describe the next part, while
            // text, parts, ancestors and siblings go on describing the whole. "ul.x > li#a" ends
            // with element "li", id "a" and no classes. append() and readDeclarations() depend on
            // this when they ask what a selector ends in.
            selector->element.clear();
            selector->id.clear();
            selector->classes.clear();
            selector->applies = true;
            if (!parseSimpleSelector(&text, selector, &plain))
                return false;
        }
        selector->text = plain ? text : QString();
        return true;
    }

    bool testCombinator()
    {
        return test(Token::Plus) || test(Token::Greater) || test(Token::Space) || test(Token::Tilde);
    }

    QChar parseCombinator()
    {
        QChar combinator;
        // testCombinator() has read one token. A blank means a descendant unless a sign follows
        // it; a sign is given back so that the tests below can read it. Blanks around a sign are
        // dropped, so "a > b" gives '>' and not a blank.
        if (lookup() == Token::Space) {
            combinator = QLatin1Char(' ');
            skipSpace();
        } else {
            prev();
        }
        if (test(Token::Plus))
            combinator = QLatin1Char('+');
        else if (test(Token::Greater))
            combinator = QLatin1Char('>');
        else if (test(Token::Tilde))
            combinator = QLatin1Char('~');
        skipSpace();
        return combinator;
    }

    static bool plainName(const QString& name)
    {
        if (name.isEmpty())
            return false;
        for (const QChar c : name) {
            if (!(c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')))
                return false;
        }
        // A name that starts with a digit, or with a hyphen and a digit, would need an escape in
        // CSS: "col-2" is plain, "2col" and "-2col" are not.
        return !StyleScanner::isDigit(name.at(0))
            && !(name.size() > 1 && name.at(0) == QLatin1Char('-') && StyleScanner::isDigit(name.at(1)));
    }

    // The token before was the first of the simple selector.
    bool parseSimpleSelector(QString* text, MarkupStyle::Selector* selector, bool* plain)
    {
        int minimum = 0;
        const Token first = lookup();
        if (first == Token::Identifier || first == Token::Star) {
            if (first == Token::Identifier) {
                const QString name = lexeme();
                *plain &= plainName(name);
                *text += name;
                // Lower case for comparing, while the written text keeps the spelling of the
                // sheet.
                selector->element = name.toLower();
            } else {
                *text += QLatin1Char('*');
            }
        } else {
            // The part starts with an id, class, attribute or pseudo-class. It is given back for
            // the loop below to read, and at least one has to be read there; after a name or a
            // star there may be none.
            prev();
            minimum = 1;
        }
        int count = 0;
        int pseudos = 0;
        for (;;) {
            if (test(Token::Hash)) {
                const QString id = lexeme().mid(1);
                *plain &= plainName(id);
                *text += QLatin1Char('#') + id;
                // Of several ids the first is kept here; the text holds them all.
                if (selector->id.isEmpty())
                    selector->id = id;
            } else if (test(Token::Dot)) {
                if (!next(Token::Identifier))
                    return false;
                const QString name = lexeme();
                *plain &= plainName(name);
                *text += QLatin1Char('.') + name;
                selector->classes.append(name);
            } else if (test(Token::LeftBracket)) {
                if (!parseAttribute(text, plain))
                    return false;
            } else if (test(Token::Colon)) {
                const bool first = pseudos++ == 0;
                QString name;
                if (!parsePseudo(text, plain, &name))
                    return false;
                // Documents apply a selector in no state but "enabled", and a link's part.
                const bool enabled = name.compare(QLatin1String("enabled"), Qt::CaseInsensitive) == 0;
                // "link" counts just as the first pseudo-class: "a:link:enabled" applies,
                // "a:hover:link" does not. One that does not count is enough to clear applies for
                // this part.
                const bool link = first && name.compare(QLatin1String("link"), Qt::CaseInsensitive) == 0;
                selector->applies &= enabled || link;
            } else {
                break;
            }
            ++count;
        }
        return count >= minimum;
    }

    bool parseAttribute(QString* text, bool* plain)
    {
        skipSpace();
        if (!next(Token::Identifier))
            return false;
        const QString name = lexeme();
        *plain &= plainName(name);
        skipSpace();
        static const struct
        {
            Token token;
            const char* text;
        } matches[] = { { Token::Equal, "=" },       { Token::Includes, "~=" }, { Token::DashMatch, "|=" },
                        { Token::BeginsWith, "^=" }, { Token::EndsWith, "$=" }, { Token::Contains, "*=" } };
        const char* match = nullptr;
        for (const auto& candidate : matches) {
            if (test(candidate.token)) {
                match = candidate.text;
                break;
            }
        }
        // Without an operator the selector asks just for the presence of the attribute.
        if (!match) {
            if (!next(Token::RightBracket))
                return false;
            *text += QLatin1Char('[') + name + QLatin1Char(']');
            return true;
        }
        skipSpace();
        if (!test(Token::Identifier) && !test(Token::String))
            return false;
        QString value = lexeme();
        // A string token still has its quotes. They are removed here so that the value can be
        // checked, and double quotes are written around it whichever kind the sheet used. An empty
        // value is fine inside quotes; one with a blank or other special character makes the
        // selector not plain.
        if (lookup() == Token::String) {
            value.chop(1);
            value.remove(0, 1);
        }
        *plain &= plainName(value) || value.isEmpty();
        skipSpace();
        if (!next(Token::RightBracket))
            return false;
        *text += QLatin1Char('[') + name + QLatin1String(match) + QLatin1Char('"') + value + QLatin1String("\"]");
        return true;
    }

    bool parsePseudo(QString* text, bool* plain, QString* name)
    {
        *text += QLatin1Char(':');
        if (test(Token::Exclamation))
            *text += QLatin1Char('!');
        if (test(Token::Identifier)) {
            *name = lexeme();
            *plain &= plainName(*name);
            *text += *name;
            return true;
        }
        if (!next(Token::Function))
            return false;
        // This text ends in the opening parenthesis: it is checked without it and written with it.
        // It is also handed back that way as the name, so that a function never equals "link" or
        // "enabled" and the selector does not apply.
        const QString function = lexeme();
        *plain &= plainName(function.left(function.size() - 1));
        skipSpace();
        if (!test(Token::Identifier))
            return false;
        *name = lexeme();
        *plain &= plainName(*name);
        skipSpace();
        if (!next(Token::RightParenthesis))
            return false;
        *text += function + *name + QLatin1Char(')');
        *name = function;
        return true;
    }

    bool parseNextDeclaration(MarkupStyle::Declaration* declaration)
    {
        if (!test(Token::Identifier))
            return true; // an empty declaration
        // Set before the value is known to be readable, so on failure the caller has to discard
        // the declaration.
        declaration->property = lexeme().toLower();
        skipSpace();
        if (!next(Token::Colon))
            return false;
        skipSpace();
        // A value is required: "color:;" fails, and in a rule the recovery of parseRuleset() takes
        // over.
        if (!testTerm())
            return false;
        if (!parseExpression(&declaration->values))
            return false;
        if (testImportant())
            declaration->important = true, skipSpace();
        return true;
    }

    bool testImportant()
    {
        const int rewind = m_index;
        if (!test(Token::Exclamation))
            return false;
        skipSpace();
        if (!test(Token::Identifier) || lexeme().compare(QLatin1String("important"), Qt::CaseInsensitive) != 0) {
            // Everything is given back, the '!' included. As neither a semicolon nor a brace comes
            // next, "red !x" makes the caller fail on the whole block.
            m_index = rewind;
            return false;
        }
        return true;
    }

    // The first term was tested already.
    bool parseExpression(QVector<MarkupStyle::Value>* values)
    {
        MarkupStyle::Value value;
        if (!parseTerm(&value))
            return false;
        values->append(value);
        for (;;) {
            if (hasNext()) {
                const Token token = nextToken();
                // Separators become values of their own, because their place matters in
                // shorthands: "12px/1.5 a, b" gives a length, a slash, a number, an identifier, a
                // comma and an identifier. Blanks between terms leave no trace.
                if (token == Token::Slash || token == Token::Comma) {
                    MarkupStyle::Value separator;
                    separator.kind = token == Token::Slash ? Kind::Slash : Kind::Comma;
                    values->append(separator);
                    skipSpace();
                } else {
                    prev();
                }
            }
            // The list ends at the first token that is no term, and a separator just before it
            // stays as the last value.
            if (!testTerm())
                return true;
            MarkupStyle::Value another;
            if (!parseTerm(&another))
                return false;
            values->append(another);
        }
    }

    bool testTerm()
    {
        return test(Token::Plus) || test(Token::Minus) || test(Token::Number) || test(Token::Percentage)
            || test(Token::Length) || test(Token::String) || test(Token::Identifier) || test(Token::Hash)
            || test(Token::Function);
    }

    bool parseTerm(MarkupStyle::Value* value)
    {
        QString text = lexeme();
        bool unary = false;
        // The sign is a token of its own and is joined to the number after it: "-" and "5px"
        // become "-5px". A blank between them fails, as does a sign before anything but a number,
        // percentage or length.
        if (lookup() == Token::Plus || lookup() == Token::Minus) {
            unary = true;
            if (!hasNext())
                return false;
            nextToken();
            text += lexeme();
        }
        switch (lookup()) {
        case Token::Number:
            value->kind = Kind::Number;
            value->text = text;
            break;
        case Token::Percentage:
            value->kind = Kind::Percentage;
            // The kind already says that it is a percentage, so "50%" is kept as "50"; a length
            // keeps its unit in the text.
            text.chop(1);
            value->text = text;
            break;
        case Token::Length:
            value->kind = Kind::Length;
            value->text = text;
            break;
        case Token::String:
            if (unary)
                return false;
            value->kind = Kind::String;
            text.chop(1);
            text.remove(0, 1);
            value->text = text;
            break;
        case Token::Identifier:
            if (unary)
                return false;
            value->kind = Kind::Identifier;
            value->text = text;
            break;
        case Token::Hash:
            // A hash is accepted as a value just when Qt can read it as a colour, so "#fff" passes
            // and "#xyz" makes the declaration fail.
            if (unary || !QColor::isValidColor(text))
                return false;
            value->kind = Kind::Color;
            value->text = text;
            skipSpace();
            return true;
        case Token::Function: {
            if (unary)
                return false;
            value->kind = Kind::Function;
            value->text = text.left(text.size() - 1);
            // Taken before the search moves the index. The arguments are the raw text of the
            // tokens up to the closing parenthesis, escapes left in: "rgb(1, 2, 3)" gives the name
            // "rgb" and the arguments "1, 2, 3".
            const int start = m_index;
            if (!until(Token::RightParenthesis))
                return false;
            for (int i = start; i < m_index - 1; ++i) {
                const Symbol& symbol = m_symbols.at(i);
                value->arguments += m_text.midRef(symbol.start, symbol.length);
            }
            skipSpace();
            return true;
        }
        default:
            return false;
        }
        skipSpace();
        return true;
    }

    // Has to be declared before the symbols, which are scanned from it during construction and
    // hold positions in it, not in the text that was passed in.
    const QString m_text;
    const QVector<Symbol> m_symbols;
    int m_index = 0;
};

} // namespace

QVector<MarkupStyle::Declaration> MarkupStyle::readDeclarations(const QString& style)
{
    // Qt's reader reads a style attribute as the declarations of a rule for every element,
    // and applies them only when that reads as the one rule for every element.
    QVector<Rule> rules;
    int universalRules = 0;
    const bool read = Parser(QLatin1String("* {") + style + QLatin1Char('}')).parse(&rules, &universalRules);
    // An attribute can close the brace and go on. "color: red} p {margin: 0" reads to the end with
    // one rule for every element, and gives the colour; "color: red} * {margin: 0" has two and
    // gives nothing. When the reader gave up, all the rules read until then count, whatever they
    // select.
    const int kept = read ? universalRules : rules.size();
    // Both branches give a temporary that the reference keeps alive, so it is valid without rules
    // too. A rule that was read has at least one selector.
    const MarkupStyle::Selector& first = rules.isEmpty() ? MarkupStyle::Selector() : rules.first().selectors.first();
    if (kept != 1 || rules.isEmpty() || !first.element.isEmpty() || !first.id.isEmpty())
        return {};
    return rules.first().declarations;
}

QVector<MarkupStyle::Rule> MarkupStyle::readSheet(const QString& sheet)
{
    QVector<Rule> rules;
    int universalRules = 0;
    // The result is left aside on purpose: rules read before the reader gave up still count.
    Parser(sheet).parse(&rules, &universalRules);
    return rules;
}

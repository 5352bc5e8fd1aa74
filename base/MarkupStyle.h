#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// Style (CSS) as Qt's rich-text reader reads it: a style attribute's declarations, and the
// rules of a style sheet that apply to a document on screen. Reading follows the rules of
// Qt's own reader (its tokens, where a declaration or a rule that does not parse ends, which
// at-rules it keeps, when a style attribute applies at all), so that what is written again
// from here (BoundedStyle) means what the markup meant. Values keep the text they were
// written with, as Qt's reader keeps it; what a value means for a property is for the
// writer and for the estimate of the extent (StyleLengths) to say.
class MarkupStyle
{
public:
    enum class Kind : quint8
    {
        Number,
        Percentage, // text without its '%'
        Length, // a number with a unit: text as written, "1e9px" included
        String, // text without its quotes, escapes resolved
        Identifier,
        Color, // "#" and its name
        Function, // text: the name; arguments: what stood between the parentheses
        Slash,
        Comma,
    };
    struct Value
    {
        Kind kind = Kind::Identifier;
        QString text;
        QString arguments;
    };
    struct Declaration
    {
        QString property; // lower case
        QVector<Value> values;
        bool important = false;
    };
    // One selector of a rule, written again in plain form (empty when it cannot be), what
    // its last part asks of the element it selects, and what matching it costs.
    struct Selector
    {
        QString text;
        // The element's name (lower case; empty for any), its first id and its classes.
        QString element;
        QString id;
        QStringList classes;
        // False where Qt's documents never apply it: a state (":hover") or a part other
        // than a link's.
        bool applies = true;
        int parts = 1; // simple selectors
        bool ancestors = false; // matched against the elements around ("a b", "a > b")
        bool siblings = false; // matched against the elements beside ("a + b", "a ~ b")
    };
    struct Rule
    {
        QVector<Selector> selectors;
        QVector<Declaration> declarations;
    };

    // The declarations of a style attribute, as Qt's reader applies them: none when it
    // applies none (the attribute does not read as one rule).
    static QVector<Declaration> readDeclarations(const QString& style);
    // The rules of a style sheet that apply on screen, in the order Qt's reader keeps them
    // (those of a media rule for the screen where that rule stood); a rule that does not
    // read, and all after it, are left out, as Qt's reader leaves them.
    static QVector<Rule> readSheet(const QString& sheet);
};

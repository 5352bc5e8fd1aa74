#pragma once

#include <QString>
#include <QVector>

// The tokens of Qt's style reader, read as it reads them (MarkupStyle reads its rules over
// them).
class StyleScanner
{
public:
    enum class Token : quint8
    {
        Space,
        Cdo,
        Cdc,
        Includes,
        DashMatch,
        BeginsWith,
        EndsWith,
        Contains,
        LeftBrace,
        Plus,
        Greater,
        Comma,
        Tilde,
        String,
        Invalid,
        Identifier,
        Hash,
        AtKeyword,
        Exclamation,
        Length,
        Percentage,
        Number,
        Function,
        Colon,
        Semicolon,
        RightBrace,
        Slash,
        Minus,
        Dot,
        Star,
        LeftBracket,
        RightBracket,
        Equal,
        LeftParenthesis,
        RightParenthesis,
        Or,
    };

    struct Symbol
    {
        Token token;
        int start;
        int length;
    };

    // The tokens of a style or a sheet whose escapes are resolved.
    static QVector<Symbol> scan(const QString& input);
    // Qt's reader replaces escapes of hexadecimal digits before anything else.
    static QString resolveHexEscapes(const QString& input);
    static bool isDigit(QChar c);
};

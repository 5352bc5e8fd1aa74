#pragma once

#include <QString>

// Measures the lookups, tables and lists of a classic envelope on the wire, before it is
// parsed, against the session's bounds (ApplicationConnection::MaxGridLookup and the
// others): a lookup or table by its cells (rows times columns, as its model will have
// them) and the bytes of its texts, a list by its entries.
class EnvelopeTables
{
public:
    struct Oversized
    {
        // What is too large, for the log ("grid lookup") and for the user ("lookup"),
        // and why ("more than 250000 cells"); all empty when nothing is.
        QString what;
        QString userWhat;
        QString why;
    };

    // The first lookup, table or list of the envelope that is past its bound.
    static Oversized firstOversized(const char* data, int size);
};

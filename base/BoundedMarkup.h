#pragma once

#include <QString>

// Markup from the server, rewritten before Qt reads it so that what Qt builds from it, and
// then lays out, is bounded by the markup's length, not only the markup itself: Qt lays a
// table inside a table out about twice over for each level, makes a cell for every place of
// a table's grid however few its cells are, and takes time in proportion to a list's length
// for each of its items. The rewrite reads the markup as Qt's reader does (MarkupTree) and
// writes each element out again, explicitly closed, with
// - tables nested at most MaxTableDepth levels: a deeper table is written as its cells'
//   paragraphs (its rows and cells become plain blocks);
// - a cell's spans bounded by the columns of its table's fullest row and the rows after
//   it, and by MaxSpan;
// - a table's cells (the places of its grid, rows times columns) counted twice inside one
//   table and four times inside two; a table of more than MaxTableCells, or one past the
//   document's share (one cell for every CharactersPerCell characters of the markup, at most
//   MaxDocumentCells), is written as its cells' paragraphs;
// - at most MaxListItems items in a list: further items are written as plain blocks;
// - elements nested at most MaxElementDepth deep: deeper ones are left out, their text kept;
// - style sheets left empty when matching their selectors (every selector against every
//   element and the elements around it, and some against the elements around or beside
//   those) would take more than StyleWorkPerCharacter steps for every character of the
//   markup, or MaxStyleWork;
// - no picture and no linked style sheet (they name what lies outside the markup).
// Everything else is written as it came: text as it was written, every attribute that Qt's
// reader reads, so that markup within these bounds shows as it would have.
class BoundedMarkup
{
public:
    static constexpr int MaxTableDepth = 3;
    static constexpr int MaxSpan = 32;
    static constexpr int MaxTableCells = 10000;
    static constexpr int MaxDocumentCells = 50000;
    static constexpr int CharactersPerCell = 6;
    static constexpr int MaxListItems = 500;
    static constexpr int MaxElementDepth = 32;
    static constexpr int StyleWorkPerCharacter = 8;
    static constexpr qint64 MaxStyleWork = 1000000;

    static QString contain(const QString& markup);
};

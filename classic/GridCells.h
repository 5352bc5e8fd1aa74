#pragma once

#include <vector>

class QGridLayout;
class QLayoutItem;

// The items of a grid layout with their places, read in the grid's order, and taken out
// all at once: from the end, each in constant time. A widget leaving a parent whose layout
// still holds items has the whole layout searched for it, so cells that move or go one by
// one are taken out first.
class GridCells
{
public:
    struct Cell
    {
        QLayoutItem* item;
        int row;
        int column;
        int rowSpan;
        int columnSpan;
    };

    static std::vector<Cell> read(const QGridLayout* grid);
    // The items become the caller's.
    static void takeAll(QGridLayout* grid);
};

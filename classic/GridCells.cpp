/*
 * Copies a grid layout's items and places into a vector, and empties a grid without deleting the
 * items.
 */
#include "classic/GridCells.h"

#include <QGridLayout>

std::vector<GridCells::Cell> GridCells::read(const QGridLayout* grid)
{
    std::vector<Cell> cells;
    cells.reserve(size_t(grid->count()));
    for (int k = 0; k < grid->count(); ++k) {
        Cell cell { grid->itemAt(k), 0, 0, 1, 1 };
        grid->getItemPosition(k, &cell.row, &cell.column, &cell.rowSpan, &cell.columnSpan);
        cells.push_back(cell);
    }
    return cells;
}

void GridCells::takeAll(QGridLayout* grid)
{
    // The pointers from takeAt are dropped here, so a caller that still needs the items must read
    // them first.
    for (int k = grid->count() - 1; k >= 0; --k)
        grid->takeAt(k);
}

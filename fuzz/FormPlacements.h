#pragma once

#include <QByteArray>
#include <QVector>

#include <tuple>

class ClassicApplicationWidget;
class QWidget;

namespace vufuzz {

// Where a form page has placed the cells of its screens: each widget of the page grids
// with its page, row, column and spans.
class FormPlacements
{
public:
    using Placement = std::tuple<QWidget*, int, int, int, int, int>;

    static QVector<Placement> of(ClassicApplicationWidget& page);
    // Stops the process when a cell lies outside rows 0 to FormGridBounds::MaxRow or columns
    // 0 to FormGridBounds::MaxColumn, counted from the page's breaks; description is shown.
    static void checkWithinGrid(ClassicApplicationWidget& page, const QByteArray& description);
};

} // namespace vufuzz

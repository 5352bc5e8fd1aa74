/*
 * Reads back where a form page put its widgets and stops the process if one lies outside the grid.
 * of() flattens the stacked page grids into one list, and checkWithinGrid() turns each page's own
 * rows into rows of the whole form before comparing.
 */
#include "FormPlacements.h"

#include "FuzzSupport.h"

#include "classic/ClassicApplicationWidget.h"
#include "classic/FormGridBounds.h"

#include <QGridLayout>
#include <QStackedWidget>

#include <cstdio>

namespace vufuzz {

QVector<FormPlacements::Placement> FormPlacements::of(ClassicApplicationWidget& page)
{
    QVector<Placement> out;
    auto* stack = page.findChild<QStackedWidget*>(QStringLiteral("pageStack"));
    for (int p = 0; stack && p < stack->count(); ++p) {
        auto* grid = qobject_cast<QGridLayout*>(stack->widget(p)->layout());
        for (int k = 0; grid && k < grid->count(); ++k) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(k, &row, &column, &rowSpan, &columnSpan);
            // The widget is null for an item that holds none, such as a spacer; its position is
            // still checked.
            out.append({ grid->itemAt(k)->widget(), p, row, column, rowSpan, columnSpan });
        }
    }
    return out;
}

void FormPlacements::checkWithinGrid(ClassicApplicationWidget& page, const QByteArray& description)
{
    const QList<int> pageBreaks = page.pageBreaks();
    for (const Placement& placed : of(page)) {
        const auto [widget, p, r, c, rowSpan, columnSpan] = placed;
        // With a page break at 20, row 3 spanning 2 covers form rows 23 to 24, and 24 is compared
        // with MaxRow. The sums are 64-bit so that extreme values cannot overflow int.
        const qint64 top = qint64(p < pageBreaks.size() ? pageBreaks.at(p) : 0) + r;
        if (top < 0 || top + rowSpan - 1 > FormGridBounds::MaxRow || c < 0
            || qint64(c) + columnSpan - 1 > FormGridBounds::MaxColumn) {
            std::fprintf(stderr, "cell %lld,%d span %dx%d of %s in:\n%s\n", static_cast<long long>(top), c, rowSpan,
                         columnSpan, widget ? qPrintable(widget->objectName()) : "", description.constData());
            fail("a description placed a cell outside the grid");
        }
    }
}

} // namespace vufuzz

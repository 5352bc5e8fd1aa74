#pragma once

#include "classic/ClassicApplicationWidget.h"
#include "classic/PageGrid.h"

#include <QGridLayout>
#include <QMetaType>
#include <QStackedWidget>
#include <QWidget>

namespace vutest {

// Where a widget sits in a form page's grid.
struct Cell
{
    int page = -1;
    int row = -1;
    int column = -1;
    int rowSpan = 0;
    int columnSpan = 0;
    bool operator==(const Cell& o) const
    {
        return page == o.page && row == o.row && column == o.column && rowSpan == o.rowSpan
            && columnSpan == o.columnSpan;
    }
};

// Reads a form page through its widgets' object names.
class PageProbe
{
public:
    explicit PageProbe(ClassicApplicationWidget* page)
        : m_page(page)
    {
    }

    template<typename T = QWidget> T* named(const QString& name) const { return m_page->findChild<T*>(name); }

    QStackedWidget* pageStack() const { return named<QStackedWidget>(QStringLiteral("pageStack")); }

    // The cell of a widget placed directly in a page grid; page -1 when it is in none.
    Cell cellOf(QWidget* widget) const
    {
        Cell cell;
        QStackedWidget* stack = pageStack();
        for (int i = 0; widget && i < stack->count(); ++i) {
            auto* grid = qobject_cast<QGridLayout*>(stack->widget(i)->layout());
            const int index = grid ? grid->indexOf(widget) : -1;
            if (index < 0)
                continue;
            cell.page = i;
            grid->getItemPosition(index, &cell.row, &cell.column, &cell.rowSpan, &cell.columnSpan);
            break;
        }
        return cell;
    }

    // Every widget placed directly in any page grid by a screen (the pages' own column
    // rulers are left out).
    QList<QWidget*> gridWidgets() const
    {
        QList<QWidget*> widgets;
        QStackedWidget* stack = pageStack();
        for (int i = 0; i < stack->count(); ++i) {
            QLayout* grid = stack->widget(i)->layout();
            for (int k = 0; k < grid->count(); ++k) {
                QWidget* widget = grid->itemAt(k)->widget();
                if (widget && !PageGrid::isColumnRuler(widget))
                    widgets.append(widget);
            }
        }
        return widgets;
    }

private:
    ClassicApplicationWidget* m_page;
};

inline char* toString(const vutest::Cell& cell)
{
    return qstrdup(QStringLiteral("page %1 row %2 column %3 span %4x%5")
                       .arg(cell.page)
                       .arg(cell.row)
                       .arg(cell.column)
                       .arg(cell.rowSpan)
                       .arg(cell.columnSpan)
                       .toLatin1()
                       .constData());
}

} // namespace vutest
Q_DECLARE_METATYPE(vutest::Cell)

#include "classic/PageGrid.h"

#include "classic/FormBar.h"
#include "classic/FormPageState.h"
#include "classic/GridCells.h"
#include "classic/VuFieldWidget.h"
#include "ui_ClassicApplicationWidget.h"

#include <QApplication>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>

#include <vector>

namespace {

// The row whose stretch takes up the page's spare height; the column ruler lies in it.
constexpr int kStretchRow = 50;
const char* const kColumnRulerProperty = "_column_ruler";

} // namespace

PageGrid::PageGrid(FormPageState& state, FormBar* formBar)
    : m_state(state)
    , m_formBar(formBar)
{
    m_buttons.setExclusive(true);
}

bool PageGrid::isColumnRuler(const QWidget* widget)
{
    return widget->property(kColumnRulerProperty).isValid();
}

QWidget* PageGrid::page(int index) const
{
    return m_state.form()->pageStack->widget(index);
}

QGridLayout* PageGrid::pageGrid(int index) const
{
    QWidget* widget = page(index);
    return widget ? qobject_cast<QGridLayout*>(widget->layout()) : nullptr;
}

int PageGrid::pageOfRow(int row) const
{
    int found = 0;
    for (int i = 0; i < m_breaks.size(); ++i) {
        if (m_breaks.at(i) <= row)
            found = i;
    }
    return found;
}

QRect PageGrid::pageRect(int index) const
{
    const int first = m_breaks.at(index);
    const int last = index + 1 < m_breaks.size() ? m_breaks.at(index + 1) - 1 : first + LastPageRows - 1;
    return QRect(QPoint(0, first), QPoint(LastColumn, last));
}

void PageGrid::setPageBreaks(QList<int> breaks)
{
    if (breaks.isEmpty() || breaks.first() != 0)
        breaks.prepend(0);
    if (breaks == m_breaks) {
        // Rendering hides the form bar first; unchanged pages still need their buttons.
        if (m_breaks.size() > 1)
            m_state.form()->formBar->show();
        return;
    }

    int common = 0;
    while (common < breaks.size() && common < m_breaks.size() && breaks.at(common) == m_breaks.at(common))
        ++common;

    QStackedWidget* stack = m_state.form()->pageStack;
    while (stack->count() > common) {
        const int last = stack->count() - 1;
        qDebug() << "Deleting page #" << last;
        if (last < m_breaks.size())
            clearRect(pageRect(last));
        delete stack->widget(last);
    }
    while (stack->count() < breaks.size()) {
        const int index = stack->count();
        qDebug() << "Creating page#" << index << " @ row#" << breaks.at(index);
        auto* page = new QWidget(stack);
        page->setObjectName(QStringLiteral("pageContents"));
        auto* grid = new QGridLayout(page);
        grid->setRowStretch(kStretchRow, 1);
        // A grid puts its spacing only between columns that hold something: a ruler of no
        // height across the fitted columns makes every one of them count, so a column
        // stands at one place whichever columns a screen or a popup fills. It asks for no
        // height but may grow, so that its row still takes the spare height of a page
        // shorter than the stack (which is as tall as its tallest page): a fixed height
        // would spread the page's own rows over it instead.
        auto* ruler = new QWidget(page);
        ruler->setProperty(kColumnRulerProperty, true);
        ruler->setAttribute(Qt::WA_TransparentForMouseEvents);
        grid->addWidget(ruler, kStretchRow, 0, 1, FittedColumns);
        m_formBar->fitNewPage(grid);
        stack->addWidget(page);
    }
    m_breaks = breaks;

    QWidget* box = m_state.form()->pageButtonBox;
    while (m_buttons.buttons().size() > m_breaks.size()) {
        QAbstractButton* last = m_buttons.button(m_buttons.buttons().size() - 1);
        m_buttons.removeButton(last);
        delete last;
    }
    for (int i = m_buttons.buttons().size(); i < m_breaks.size(); ++i) {
        auto* button = new QPushButton(QStringLiteral("Screen %1").arg(i + 1), box);
        button->setObjectName(QStringLiteral("formPageButton"));
        button->setCheckable(true);
        button->setChecked(i == 0);
        QObject::connect(button, &QAbstractButton::clicked, stack, [stack, i] { stack->setCurrentIndex(i); });
        box->layout()->addWidget(button);
        m_buttons.addButton(button, i);
    }
    if (m_breaks.size() > 1)
        m_state.form()->formBar->show();
}

void PageGrid::addWidget(QWidget* widget, int row, int column, int rowSpan, int columnSpan, Qt::Alignment alignment)
{
    const int index = pageOfRow(row);
    // The grid makes the widget a child of its page itself. Were the widget its page's child
    // already, the grid would first look for it among all of its items, to take it out of
    // the layout it was once in (every cell of a loaded screen was in one), which made
    // filling one long page grow with the square of its cells.
    pageGrid(index)->addWidget(widget, row - m_breaks.at(index), column, rowSpan, columnSpan, alignment);
    indexFields(widget);
}

void PageGrid::indexFields(QWidget* cell)
{
    if (auto* field = qobject_cast<VuFieldWidget*>(cell)) {
        indexField(field);
        return;
    }
    const QList<VuFieldWidget*> fields = cell->findChildren<VuFieldWidget*>();
    for (VuFieldWidget* field : fields)
        indexField(field);
}

void PageGrid::indexField(VuFieldWidget* field)
{
    const QPointer<VuFieldWidget> entry(field);
    if (m_fieldsByName.contains(field->objectName(), entry))
        return;
    // Deleted fields leave null entries behind; they go once the index has doubled.
    if (m_fieldsByName.size() >= m_sweepAt) {
        for (auto it = m_fieldsByName.begin(); it != m_fieldsByName.end();) {
            if (it.value().isNull())
                it = m_fieldsByName.erase(it);
            else
                ++it;
        }
        m_sweepAt = qMax(64, 2 * m_fieldsByName.size());
    }
    m_fieldsByName.insert(field->objectName(), entry);
}

VuFieldWidget* PageGrid::indexedField(int screenId, const QString& name) const
{
    QWidget* stack = m_state.form()->pageStack;
    VuFieldWidget* found = nullptr;
    for (auto it = m_fieldsByName.constFind(name); it != m_fieldsByName.cend() && it.key() == name; ++it) {
        VuFieldWidget* field = it.value().data();
        if (!field || field->objectName() != name || field->property("sid").toInt() != screenId
            || !stack->isAncestorOf(field)) {
            continue;
        }
        // Several answers: only the page's own order can choose between them.
        if (found && found != field)
            return nullptr;
        found = field;
    }
    return found;
}

void PageGrid::releaseWidget(QWidget* widget)
{
    QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == widget || widget->isAncestorOf(focus)))
        m_state.form()->ringMenu->setFocus(Qt::OtherFocusReason);
    m_state.forgetWidget(widget);
}

void PageGrid::clearRect(const QRect& rect)
{
    for (int i = 0; i < m_breaks.size() && i < m_state.form()->pageStack->count(); ++i) {
        QRect area = pageRect(i).intersected(rect);
        if (area.width() <= 0 || area.height() <= 0)
            continue;
        area.translate(0, -m_breaks.at(i));

        QGridLayout* grid = pageGrid(i);
        const std::vector<GridCells::Cell> cells = GridCells::read(grid);
        std::vector<bool> leaves(cells.size(), false);
        bool anyLeaves = false;
        for (size_t k = 0; k < cells.size(); ++k) {
            const GridCells::Cell& cell = cells[k];
            QWidget* widget = cell.item->widget();
            const QRect place(QPoint(cell.column, cell.row),
                              QPoint(cell.column + cell.columnSpan - 1, cell.row + cell.rowSpan - 1));
            leaves[k]
                = widget && !VuFieldWidget::isMultiElement(widget) && !isColumnRuler(widget) && area.contains(place);
            anyLeaves = anyLeaves || leaves[k];
        }
        if (!anyLeaves)
            continue;

        // Every item comes out before any widget goes, which made clearing a page grow with
        // the square of its cells; the cells that stay go back in their order afterwards.
        GridCells::takeAll(grid);

        QList<QPointer<QWidget>> doomed;
        for (size_t k = 0; k < cells.size(); ++k) {
            if (!leaves[k])
                continue;
            const GridCells::Cell& cell = cells[k];
            QWidget* widget = cell.item->widget();
            // The item goes while its widget is still there to let go of it.
            delete cell.item;
            if (m_state.setAside({ widget, cell.row + m_breaks.at(i), cell.column, cell.rowSpan, cell.columnSpan })) {
                releaseWidget(widget);
                widget->hide();
                widget->setParent(nullptr);
            } else {
                doomed.append(widget);
            }
        }
        for (const QPointer<QWidget>& widget : qAsConst(doomed)) {
            if (!widget)
                continue;
            releaseWidget(widget);
            delete widget.data();
        }
        for (size_t k = 0; k < cells.size(); ++k) {
            const GridCells::Cell& cell = cells[k];
            if (!leaves[k])
                grid->addItem(cell.item, cell.row, cell.column, cell.rowSpan, cell.columnSpan, cell.item->alignment());
        }
    }
}

VuFieldWidget* PageGrid::findField(int screenId, const QString& name, bool quiet) const
{
    if (VuFieldWidget* field = indexedField(screenId, name))
        return field;
    const QList<VuFieldWidget*> fields = m_state.form()->pageStack->findChildren<VuFieldWidget*>(name);
    for (VuFieldWidget* field : fields) {
        if (field->property("sid").toInt() == screenId)
            return field;
    }
    if (!quiet)
        qDebug() << "ClassicApplicationWidget::getField() - Field" << name << "not found";
    return nullptr;
}

void PageGrid::flipToHighlight()
{
    QStackedWidget* stack = m_state.form()->pageStack;
    if (m_breaks.size() < 2 || m_state.form()->tablesCombo->count() < 2)
        return;

    int winner = 0;
    int bestCount = 0;
    QRect winnerRect;
    for (int i = 0; i < stack->count(); ++i) {
        int count = 0;
        QRect united;
        for (VuFieldWidget* field : stack->widget(i)->findChildren<VuFieldWidget*>()) {
            if (!field->propHighlight())
                continue;
            ++count;
            united |= field->geometry();
        }
        if (count > bestCount) {
            bestCount = count;
            winner = i;
            winnerRect = united;
        }
    }
    if (winner != stack->currentIndex()) {
        if (QAbstractButton* button = m_buttons.button(winner))
            button->click();
    }
    // The fields' geometries are in their page; the scroll area scrolls its own widget.
    QScrollArea* scroll = m_state.form()->scrollArea;
    const QPoint offset = stack->widget(winner)->mapTo(scroll->widget(), QPoint(0, 0));
    const QRect shown = winnerRect.translated(offset);
    scroll->ensureVisible(shown.right(), shown.bottom(), 100, 100);
    scroll->ensureVisible(shown.left(), shown.top(), 100, 100);
}

/*
 * Saves what a form page shows before a sub-window covers it, and brings it back when the
 * sub-window closes. A push records texts, menu, form bar and field states, and lists the grid's
 * widgets by address. A pop deletes the grid widgets that are not on that list, restores the form
 * bar and page breaks, then puts back covered widgets and field states, and drops the record last.
 * Pushes and pops must pair up, refused pushes included.
 */
#include "classic/ScreenStack.h"

#include "classic/ClassicApplicationWidget.h"
#include "classic/FormPageState.h"
#include "classic/PageGrid.h"
#include "classic/VuFieldWidget.h"
#include "connection/ProtocolUtil.h"
#include "ui_ClassicApplicationWidget.h"

#include <QComboBox>
#include <QGridLayout>
#include <QSignalBlocker>
#include <QStackedWidget>

#include <algorithm>

namespace {

// The last row any screen can reach: the highest page break plus the rows of a last page.
constexpr qint64 kLastGridRow = 9999 + PageGrid::LastPageRows;

// Every widget placed directly in a grid of the page stack by a screen: the pages' own
// column rulers are not among them.
QList<QWidget*> gridWidgets(QStackedWidget* stack)
{
    // Gathered before use, since deleting a widget takes its item out of the grid and would shift
    // the indexes of a running walk. Pages without a grid layout and items that hold no widget are
    // passed over.
    QList<QWidget*> widgets;
    for (int i = 0; i < stack->count(); ++i) {
        auto* grid = qobject_cast<QGridLayout*>(stack->widget(i)->layout());
        for (int k = 0; grid && k < grid->count(); ++k) {
            QWidget* widget = grid->itemAt(k)->widget();
            if (widget && !PageGrid::isColumnRuler(widget))
                widgets.append(widget);
        }
    }
    return widgets;
}

} // namespace

ScreenStack::ScreenStack(ClassicApplicationWidget* page, FormPageState& state)
    : m_page(page)
    , m_state(state)
{
}

int ScreenStack::depth() const
{
    return m_state.savedScreens();
}

bool ScreenStack::push()
{
    // Refused pushes are the innermost ones, so their pops come first. With 64 screens saved, two
    // more pushes set the count to 2; the next two pops only count it down, and the third restores
    // the 64th screen.
    if (depth() >= MaxDepth) {
        ++m_refusedPushes;
        return false;
    }
    Ui::ClassicApplicationWidget* form = m_state.form();
    ScreenState state;
    state.title = m_state.title();
    // The error line keeps its form's placeholder text while no error is shown: a hidden
    // error is saved as none, so that the pop does not bring up an error nobody sent.
    state.errorText = form->errorPanel->isHidden() ? QString() : form->errorLabel->text();
    state.statusText = m_state.statusText();
    state.menu = form->ringMenu->menu();
    state.helpUrl = m_state.helpUrl();
    state.screenTitle = m_state.screenTitle();

    for (QWidget* widget : gridWidgets(form->pageStack)) {
        if (VuFieldWidget::isMultiElement(widget))
            continue;
        state.widgets.insert(widget, widget);
        if (auto* field = qobject_cast<VuFieldWidget*>(widget)) {
            ScreenState::SavedField saved { field, {} };
            field->getState(saved.state);
            state.fieldStates.append(saved);
        }
        // Fields inside a popup's frame are not grid items themselves, so the walk over the grid
        // misses them and their states are fetched through the frame.
        if (widget->objectName() == QLatin1String("popupFrame")) {
            for (VuFieldWidget* field : widget->findChildren<VuFieldWidget*>()) {
                ScreenState::SavedField saved { field, {} };
                field->getState(saved.state);
                state.fieldStates.append(saved);
            }
        }
    }

    QComboBox* tables = form->tablesCombo;
    state.navEnabled = tables->isEnabled();
    state.pageBreaks = m_page->pageBreaks();
    for (int i = 0; i < tables->count(); ++i) {
        Pb::NavBarItemList::BarItem* item = state.tableList.add_bar_item();
        item->set_label(Protocol::toLatin1(tables->itemText(i)));
        item->set_index(tables->itemData(i, Qt::UserRole).toInt());
        item->set_shortcut_key(tables->itemData(i, Qt::UserRole + 1).toInt());
    }
    state.currentTable = tables->currentIndex();
    m_state.pushScreen(state);
    return true;
}

void ScreenStack::pop()
{
    if (m_refusedPushes > 0) {
        --m_refusedPushes;
        return;
    }
    Ui::ClassicApplicationWidget* form = m_state.form();
    form->formBar->hide();
    // A copy: deleting widgets below may run code that looks at the stack.
    const ScreenState state = m_state.topScreen();

    // Guarded pointers, because deleting one widget may take another on the list with it; that
    // entry then reads null and is skipped.
    QList<QPointer<QWidget>> doomed;
    for (QWidget* widget : gridWidgets(form->pageStack)) {
        if (!state.holds(widget) && !VuFieldWidget::isMultiElement(widget))
            doomed.append(widget);
    }
    for (const QPointer<QWidget>& widget : qAsConst(doomed)) {
        if (!widget)
            continue;
        m_state.forgetWidget(widget);
        delete widget.data();
    }

    m_page->formbarSetNavEnabled(state.navEnabled);
    m_page->setPageBreaks(state.pageBreaks);
    m_page->formbarSetTableList(state.tableList);
    {
        // Signals are held back so that putting the old entry back is not announced as a new
        // choice.
        const QSignalBlocker blocker(form->tablesCombo);
        form->tablesCombo->setCurrentIndex(state.currentTable);
    }

    for (const ScreenState::Placement& placement : state.coveredWidgets) {
        QWidget* widget = placement.widget;
        if (!widget)
            continue;
        // A covered widget has waited without a parent, and Qt hides a widget whose parent
        // changes, hence the show() below.
        m_page->gridAddWidget(widget, placement.row, placement.column, placement.rowSpan, placement.columnSpan);
        if (auto* field = qobject_cast<VuFieldWidget*>(widget))
            field->calculateMinimumWidth();
        widget->show();
    }
    for (const ScreenState::SavedField& saved : state.fieldStates) {
        if (saved.field) {
            VuFieldState restored = saved.state;
            restored.field = saved.field;
            saved.field->setState(restored);
        }
    }

    m_state.setTitle(state.title);
    m_page->updateTitleDisplay();
    m_page->setErrorText(state.errorText);
    m_page->setStatusText(state.statusText);
    m_page->setMenu(state.menu);
    m_state.restoreScreenTexts(state.helpUrl, state.screenTitle);
    form->helpButton->setHidden(state.helpUrl.isEmpty());
    m_page->updateTitleDisplay();

    m_state.dropTopScreen();
}

void ScreenStack::clearRows(int firstRow, int lastRow)
{
    // Worked in 64 bits so that a firstRow near the int limit cannot overflow when the page length
    // is added. The open end counts from firstRow as given, before the clamp to 0: with 999 page
    // rows, firstRow -5 and lastRow -1 clear rows 0 to 993.
    const qint64 first = std::max<qint64>(firstRow, 0);
    qint64 last = lastRow == -1 ? qint64(firstRow) + PageGrid::LastPageRows - 1 : qint64(lastRow);
    last = std::min(last, kLastGridRow);
    if (first > last)
        return;
    m_page->gridClearRect(QRect(QPoint(0, int(first)), QPoint(PageGrid::LastColumn, int(last))));
}

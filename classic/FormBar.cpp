/*
 * Turns button clicks and table choices into ring-menu key signals of the page, and shows the
 * table list, row counter, status line and menu. Widgets and the texts kept between calls live in
 * the shared FormPageState, while the row numbers and the fitted column width are kept here.
 * setTableList stores each table's index and key in the chooser, where setCurrentTable and the
 * chooser's handler find them. fitColumns settles a width for the pages present, and fitNewPage
 * hands it to a page added later.
 */
#include "classic/FormBar.h"

#include "base/ServerText.h"
#include "base/StyleManager.h"
#include "classic/ClassicApplicationWidget.h"
#include "classic/FormPageState.h"
#include "classic/PageGrid.h"
#include "classic/RingMenuWidget.h"
#include "classic/VuFieldWidget.h"
#include "connection/ProtocolUtil.h"
#include "ui_ClassicApplicationWidget.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDebug>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QStackedWidget>

#include <algorithm>

namespace {

// These are Qt key codes, as sendKey also builds a QKeySequence from them to find the menu item to
// focus.
constexpr int kResultSetKey = 83; // S
constexpr int kPreviousKey = 80; // P
constexpr int kNextKey = 78; // N

} // namespace

FormBar::FormBar(ClassicApplicationWidget* page, FormPageState& state)
    : m_page(page)
    , m_state(state)
{
}

void FormBar::connectActions()
{
    // The page is the context object of these connections, so they end with it. The lambdas hold
    // this object's address, so the bar has to live as long as its page can emit clicks.
    Ui::ClassicApplicationWidget* form = m_state.form();
    QObject::connect(form->resultSetButton, &QAbstractButton::clicked, m_page,
                     [this] { sendKey(kResultSetKey, true); });
    QObject::connect(form->prevButton, &QAbstractButton::clicked, m_page, [this] { sendKey(kPreviousKey, true); });
    QObject::connect(form->nextButton, &QAbstractButton::clicked, m_page, [this] { sendKey(kNextKey, true); });
    // Programmatic changes are made with the chooser's signals blocked, so only the user's
    // choices arrive here.
    QObject::connect(form->tablesCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), m_page, [this](int index) {
        // The index is -1 when the chooser has no current entry, and then there is no key to send.
        if (index < 0)
            return;
        // Qt::UserRole + 1 holds the shortcut key and Qt::UserRole the table's index, as
        // setTableList stores them.
        sendKey(m_state.form()->tablesCombo->itemData(index, Qt::UserRole + 1).toInt(), false);
    });
}

void FormBar::sendKey(int key, bool moveFocus)
{
    // A slot on this signal may delete the page. The guarded pointer is null in that case, and
    // m_state is not touched again.
    QPointer<ClassicApplicationWidget> page(m_page);
    emit m_page->ringMenuKeyPressed(false, key, m_state.currentField());
    if (page && moveFocus)
        m_state.form()->ringMenu->setFocusByKey(QKeySequence(key));
}

void FormBar::setTableList(const Pb::NavBarItemList& msg)
{
    QComboBox* tables = m_state.form()->tablesCombo;
    // Adding the first item to an empty combo box makes it current and emits currentIndexChanged,
    // which would send that table's key as if the user had chosen it.
    const QSignalBlocker blocker(tables);
    tables->clear();
    if (msg.bar_item_size() == 0)
        return;
    for (const Pb::NavBarItemList::BarItem& item : msg.bar_item()) {
        tables->addItem(Protocol::fromLatin1(item.label()));
        const int row = tables->count() - 1;
        tables->setItemData(row, item.index(), Qt::UserRole);
        tables->setItemData(row, item.shortcut_key(), Qt::UserRole + 1);
    }
    m_state.form()->formBar->show();
}

void FormBar::setCurrentTable(int index)
{
    QComboBox* tables = m_state.form()->tablesCombo;
    // Searches by the server's index, which need not be the row in the chooser. An index that is
    // not listed leaves the choice alone.
    const int row = tables->findData(index, Qt::UserRole);
    if (row < 0)
        return;
    const QSignalBlocker blocker(tables);
    tables->setCurrentIndex(row);
}

void FormBar::setRowCount(int current, int maximum)
{
    // Both numbers have to be stored before setNavEnabled, which derives the buttons from them.
    // The chooser's enabled state serves as the memory of the last setNavEnabled.
    m_current = current;
    m_maximum = maximum;
    m_state.form()->rowStatusLabel->setText(QStringLiteral("%1 of %2").arg(current).arg(maximum));
    setNavEnabled(m_state.form()->tablesCombo->isEnabled());
}

void FormBar::setNavEnabled(bool enabled)
{
    Ui::ClassicApplicationWidget* form = m_state.form();
    form->resultSetButton->setEnabled(enabled);
    form->tablesCombo->setEnabled(enabled);
    // At row 1 of 5 previous is off and next on, at 5 of 5 the reverse, and at 0 of 0 both are
    // off.
    form->prevButton->setEnabled(enabled && m_current >= 2);
    form->nextButton->setEnabled(enabled && m_current != m_maximum);
}

void FormBar::setErrorText(const QString& error)
{
    ServerText::setPlain(m_state.form()->errorLabel, error);
    m_state.form()->errorPanel->setVisible(!error.isEmpty());
}

void FormBar::setStatusText(const QString& status)
{
    // The text is stored even while a prompt covers it, so that it comes back when the prompt is
    // emptied.
    m_state.setStatusText(status);
    updateStatusDisplay();
}

void FormBar::setRingMenuPrompt(const QString& prompt)
{
    m_state.setRingMenuPrompt(prompt);
    updateStatusDisplay();
}

void FormBar::updateStatusDisplay()
{
    Ui::ClassicApplicationWidget* form = m_state.form();
    ServerText::setPlain(form->statusLabel,
                         m_state.ringMenuPrompt().isEmpty() ? m_state.statusText() : m_state.ringMenuPrompt());
    // Judged by what the label ended up showing, so the panel hides when both the prompt and the
    // status text are empty.
    form->statusPanel->setVisible(!form->statusLabel->text().isEmpty());
}

void FormBar::renderMenu(const Pb::ScreenMenu& menu)
{
    Ui::ClassicApplicationWidget* form = m_state.form();
    form->ringMenu->buildRingMenu(menu, false);
    // This runs again for a later menu on the same widget; without the unique connection the
    // prompt would be set once more for each call.
    QObject::connect(form->ringMenu, &RingMenuWidget::focusedTooltipChanged, m_page,
                     &ClassicApplicationWidget::setRingMenuPrompt, Qt::UniqueConnection);
    // One editable field on any page is enough to leave the focus alone. Otherwise the menu takes
    // the keyboard and no field counts as current.
    for (VuFieldWidget* field : form->pageStack->findChildren<VuFieldWidget*>()) {
        if (!field->isReadOnly()) {
            qDebug() << "ClassicApplicationWidget::renderMenu - found enabled field:" << field->objectName();
            return;
        }
    }
    form->ringMenu->setFocus(Qt::OtherFocusReason);
    m_state.clearCurrentField();
}

// Every page of the screen gets the same column width, so that a column of the character
// grid is drawn at one place whichever page shows it; the widest page decides.
void FormBar::fitColumns(int width)
{
    QStackedWidget* stack = m_state.form()->pageStack;
    const int advance = QFontMetrics(m_page->font()).horizontalAdvance(QLatin1Char('M'));
    // The start is the scaled width of an M, capped by the page: at width 1800 the cap is (1800 -
    // 200) / 80 - 5 = 15, and at 760 or less it is 7 - 5 = 2.
    int column = std::min(advance * StyleManager::currentFontScale() / 100, std::max((width - 200) / 80, 7) - 5);
    QList<QGridLayout*> grids;
    for (int i = 0; i < stack->count(); ++i) {
        if (auto* grid = qobject_cast<QGridLayout*>(stack->widget(i)->layout()))
            grids.append(grid);
    }
    if (!grids.isEmpty() && column >= 2) {
        // Each pass sets the width first, because the grids' minimum sizes depend on it. The width
        // shrinks by one until the widest page leaves more than 60 pixels free or the width is 2,
        // so the loop ends even when nothing fits.
        for (;;) {
            int widest = 0;
            for (QGridLayout* grid : qAsConst(grids)) {
                setColumnWidth(grid, column);
                widest = std::max(widest, grid->minimumSize().width());
            }
            m_columnWidth = column;
            if (widest + 60 < width || column < 3)
                break;
            --column;
        }
    }
    qDebug() << "Set minimum column width to" << (grids.isEmpty() ? 0 : grids.first()->columnMinimumWidth(0));
}

void FormBar::setColumnWidth(QGridLayout* grid, int width)
{
    for (int i = 0; i < PageGrid::FittedColumns; ++i)
        grid->setColumnMinimumWidth(i, width);
}

void FormBar::fitNewPage(QGridLayout* grid)
{
    // Zero means that no fitting has settled a width yet, so the page keeps its own until
    // fitColumns runs.
    if (m_columnWidth > 0)
        setColumnWidth(grid, m_columnWidth);
}

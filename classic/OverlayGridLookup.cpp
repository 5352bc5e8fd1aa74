/*
 * Shows the rows of a lookup model in a table and answers with the key of the chosen row.
 * Activating a row, the OK button and the keys Return, Space and O lead to accepted, Cancel and C
 * to rejected. The table holds the focus as the overlay's proxy, so an event filter on it catches
 * the answering keys. Printing runs a nested event loop in which the overlay itself may be
 * destroyed.
 */
#include "classic/OverlayGridLookup.h"

#include "base/ModalDialog.h"
#include "base/ServerText.h"
#include "classic/OverlayBoxFit.h"
#include "classic/PrintTableDialog.h"
#include "ui_OverlayGridLookup.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QAbstractItemModel>

namespace {

constexpr int kWidthReserve = 144;
constexpr int kHeightReserve = 232;

} // namespace

OverlayGridLookup::OverlayGridLookup(const QString& title, QAbstractItemModel* model, const QList<int>& hiddenColumns,
                                     QWidget* parent)
    : AbstractDraggableOverlay(parent)
    , m_form(new Ui::OverlayGridLookup)
    , m_title(title)
    , m_model(model)
    , m_hiddenColumns(hiddenColumns)
{
    m_form->setupUi(this);
    TableViewNoSearch* view = m_form->tableView;
    setFocusProxy(view);
    ServerText::setPlain(m_form->formTitle, title);

    // A model's own numbering of its columns is no header.
    if (m_model->headerData(0, Qt::Horizontal).userType() != QMetaType::QString)
        view->horizontalHeader()->hide();
    // Section -1 stands for no column, so no sort arrow shows at the start.
    view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);

    // A view does not take ownership of the model it is given; as its child, the model is deleted
    // along with it.
    m_model->setParent(view);
    view->setModel(m_model);
    // Columns can be hidden only once the model is set, since the header has no sections before
    // that.
    for (int column : m_hiddenColumns)
        view->setColumnHidden(column, true);

    m_form->recordCountLabel->setText(tr("%1 records found").arg(m_model->rowCount()));

    // This also makes row 0 current, so OK can answer at once. An empty model has no current row,
    // and OK then rejects.
    view->selectRow(0);
    view->horizontalHeader()->resizeSections(QHeaderView::ResizeToContents);
    view->resizeColumnsToContents();
    setWidget(m_form->selectionBox);
    boxFit()->addLine(m_form->formTitle);
    fitBox();

    connect(m_form->cancelButton, &QPushButton::clicked, this, &OverlayGridLookup::rejected);
    connect(view, &QAbstractItemView::activated, this, &OverlayGridLookup::itemActivated);
    connect(m_form->okayButton, &QPushButton::clicked, this, &OverlayGridLookup::okayClicked);
    connect(m_form->printButton, &QPushButton::clicked, this, &OverlayGridLookup::printClicked);
    // Filtered at the table, because the table could use up these keys before they came to the
    // overlay's keyPressEvent.
    view->installEventFilter(this);
}

OverlayGridLookup::~OverlayGridLookup() = default;

QString OverlayGridLookup::title() const
{
    return m_title;
}

QPushButton* OverlayGridLookup::printButton() const
{
    return m_form->printButton;
}

int OverlayGridLookup::keyOfRow(const QModelIndex& index) const
{
    // The key is read from column 0 whichever cell was activated; hiding that column in the view
    // does not affect the model.
    return m_model->index(index.row(), 0).data(Qt::UserRole).toInt();
}

void OverlayGridLookup::itemActivated(const QModelIndex& index)
{
    emit accepted(keyOfRow(index));
}

void OverlayGridLookup::okayClicked()
{
    const QModelIndex current = m_form->tableView->selectionModel()->currentIndex();
    if (current.isValid())
        emit accepted(keyOfRow(current));
    else
        emit rejected();
}

void OverlayGridLookup::printClicked()
{
    bool ownerAlive = false;
    {
        // No parent: the dialog must not die with the overlay while its loop runs; it closes
        // by itself when the model goes.
        ModalDialog<PrintTableDialog> dialog(this, m_title, m_model, m_hiddenColumns);
        dialog->setModal(true);
        dialog.exec();
        // Read while the dialog wrapper still exists, into a local that outlives both it and the
        // overlay.
        ownerAlive = dialog.ownerAlive();
    }
    // When the overlay went during the loop, no member may be touched from here on.
    if (!ownerAlive)
        return;
    // The dialog had no parent window to hand the keyboard back to: the lookup's window
    // takes it again. The click left the focus on the print button; the table takes it
    // back so that the answering keys work again.
    window()->activateWindow();
    m_form->tableView->setFocus();
}

void OverlayGridLookup::keyPressEvent(QKeyEvent* event)
{
    event->accept();
}

void OverlayGridLookup::sizeBox()
{
    recalculateSize();
}

bool OverlayGridLookup::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_form->tableView || event->type() != QEvent::KeyPress)
        return AbstractDraggableOverlay::eventFilter(watched, event);
    // Only the key code counts, not the modifiers. Returning true keeps the key from the table;
    // other keys go on to the base class.
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Return:
    case Qt::Key_Space:
    case Qt::Key_O:
        okayClicked();
        return true;
    case Qt::Key_C:
        emit rejected();
        return true;
    default:
        return AbstractDraggableOverlay::eventFilter(watched, event);
    }
}

void OverlayGridLookup::recalculateSize()
{
    TableViewNoSearch* view = m_form->tableView;
    const int width = fitColumns(view);
    // Row 0's height stands for every row: 10 rows of 20 under a header of 24 give 200 + 24 - 1 +
    // 25 = 248.
    const int height = m_model->rowCount() * view->rowHeight(0) + view->horizontalHeader()->height() - 1 + 25;
    // Each direction is capped on its own: 900 by 248 in a room of 700 by 500 becomes 700 by 248.
    view->setMinimumSize(QSize(width, height).boundedTo(roomOnPage(QSize(kWidthReserve, kHeightReserve))));
    // Must follow the new minimum size, which the box grows or shrinks around.
    m_form->selectionBox->adjustSize();
}

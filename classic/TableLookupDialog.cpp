/*
 * Shows tab-separated values as rows of a popup tree view and reports one of them through a
 * signal. The constructor fills the model, sizes the columns and places the list; a resize places
 * it again for its new size. Picks end in p_itemSelected and cancelling in reject; both go through
 * answer, which lets only the first one out. A pick does not close the list itself; that is left
 * to whoever receives the signal.
 */
#include "classic/TableLookupDialog.h"

#include <QDebug>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QStandardItemModel>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

namespace {

// Drops all trailing tabs, so that empty last parts make no cells: "A\tB\t\t" becomes "A\tB".
QString withoutTrailingTabs(QString text)
{
    while (text.endsWith(QLatin1Char('\t')))
        text.chop(1);
    return text;
}

// The first item sets the column count, less one closing tab: "A\tB\t" gives 2. A second trailing
// tab counts, so "A\t\t" also gives 2, though its row fills one cell.
int columnCountOf(const QStringList& items)
{
    if (items.isEmpty())
        return 1;
    QString first = items.first();
    if (first.endsWith(QLatin1Char('\t')))
        first.chop(1);
    return first.contains(QLatin1Char('\t')) ? first.split(QLatin1Char('\t')).size() : 1;
}

} // namespace

TableLookupDialog::TableLookupDialog(QWidget* anchor, const QStringList& items, const QString& openingValue,
                                     QWidget* parent)
    : QDialog(parent, Qt::Popup)
    , m_openingValue(openingValue)
    , m_anchor(anchor)
{
    setMinimumSize(20, 20);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);

    const int columns = columnCountOf(items);
    m_model = new QStandardItemModel(items.size(), columns, this);
    QVector<int> longest(columns, 0);
    int preselected = -1;
    const QFont codeFont(QStringLiteral("Source Code Pro"));
    for (int row = 0; row < items.size(); ++row) {
        const QStringList parts = withoutTrailingTabs(items.at(row)).split(QLatin1Char('\t'));
        for (int column = 0; column < parts.size(); ++column) {
            auto* item = new QStandardItem(parts.at(column));
            item->setEditable(false);
            if (column == 0)
                item->setData(codeFont, Qt::FontRole);
            // A row with more parts than the first item makes the model grow, so it can have more
            // columns than longest has entries; the check below guards against that.
            m_model->setItem(row, column, item);
            if (column < columns)
                longest[column] = std::max(longest[column], parts.at(column).size());
        }
        // The first row whose leading part equals the opening value wins over later duplicates.
        // split returns at least one part, even for an empty item, so first() is valid.
        if (preselected < 0 && parts.first() == m_openingValue)
            preselected = row;
    }

    m_view = new QTreeView(this);
    m_view->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setAllColumnsShowFocus(true);
    m_view->setRootIsDecorated(false);
    m_view->setObjectName(QStringLiteral("dropdownComboBox"));
    m_view->setHeaderHidden(true);
    // The columns are sized to their longest texts; a horizontal bar would only hide a row.
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->installEventFilter(this);

    auto* layout = new QGridLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    if (preselected >= 0)
        m_view->setCurrentIndex(m_model->index(preselected, 0));
    setLayout(layout);

    // Widths follow the fonts and metrics of the style sheet, which polishing applies.
    ensurePolished();
    m_view->ensurePolished();
    const int advance = QFontMetrics(m_view->font()).horizontalAdvance(QLatin1Char('M'));
    for (int column = 0; column < columns; ++column) {
        m_view->header()->setSectionResizeMode(column, QHeaderView::Fixed);
        m_view->resizeColumnToContents(column);
        // Leaves room for one spare character: with a longest text of 4 and an M of 8 pixels, (4 +
        // 1) * (8 + 2) = 50. Columns are only widened to this, so wider contents keep their width.
        const int wanted = (longest.at(column) + 1) * (advance + 2);
        if (m_view->columnWidth(column) < wanted)
            m_view->setColumnWidth(column, wanted);
    }

    moveToFitScreen();

    connect(m_view, &QAbstractItemView::activated, this, &TableLookupDialog::p_itemSelected);
    connect(m_view, &QAbstractItemView::clicked, this, &TableLookupDialog::p_itemSelected);
    m_view->setFocus(Qt::OtherFocusReason);
}

QString TableLookupDialog::currentSelection() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? m_model->index(current.row(), 0).data().toString() : QString();
}

QRect TableLookupDialog::availableScreenArea() const
{
    QScreen* screen = this->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void TableLookupDialog::moveToFitScreen()
{
    QPoint wanted = pos();
    if (m_anchor)
        wanted = m_anchor->mapToGlobal(QPoint(0, m_anchor->height()));
    const QRect area = availableScreenArea();
    // QRect::right() is the last pixel inside, hence the + 1: on an area 1920 wide from 0, a list
    // 300 wide wanted at 1800 moves to 1919 - 300 + 1 = 1620. The list is only moved left or up.
    if (area.isValid()) {
        wanted.setX(std::min(wanted.x(), area.right() - width() + 1));
        wanted.setY(std::min(wanted.y(), area.bottom() - height() + 1));
    }
    move(wanted);
}

int TableLookupDialog::columnsWidth() const
{
    qint64 width = 0;
    for (int column = 0; column < m_model->columnCount(); ++column)
        width += m_view->columnWidth(column);
    return int(std::min<qint64>(width, QWIDGETSIZE_MAX));
}

QSize TableLookupDialog::sizeHint() const
{
    // Allows for the same 5 pixels and bar extent that resizeEvent takes off again. Columns of 300
    // and a bar of 16 ask for 321; resizeEvent then finds 300 of room, which is enough, so no bar
    // appears.
    const qint64 width = 5 + qint64(columnsWidth()) + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const qint64 rows = qint64(m_model->rowCount()) * m_view->sizeHintForRow(0) + 2;
    const QRect area = availableScreenArea();
    if (!area.isValid())
        return QSize(int(std::min<qint64>(width, QWIDGETSIZE_MAX)), int(std::min<qint64>(rows, QWIDGETSIZE_MAX)));
    return QSize(int(std::min<qint64>(area.width(), width)), int(std::min<qint64>(area.height(), rows)));
}

void TableLookupDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Columns that the list cannot show whole scroll sideways; those it can show have no
    // bar, which would only hide a row.
    const int room = event->size().width() - 5 - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const bool wider = columnsWidth() > room;
    m_view->setHorizontalScrollBarPolicy(wider ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    moveToFitScreen();
}

bool TableLookupDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        qDebug() << "TableLookupDialog::eventFilter key:" << keyEvent;
        // Return is consumed even when no row is current, so it goes no further to the view.
        if (keyEvent->key() == Qt::Key_Return) {
            if (m_view->currentIndex().isValid())
                p_itemSelected(m_view->currentIndex());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// A pick in any column answers with the row's first one, which holds the value.
void TableLookupDialog::p_itemSelected(const QModelIndex& index)
{
    answer(m_model->index(index.row(), 0).data().toString());
}

void TableLookupDialog::reject()
{
    // Answered while still up, as a pick is: the page hands the keyboard back to its field
    // before the closing list gives it to the widget that had it when the list opened.
    answer(m_openingValue);
    QDialog::reject();
}

void TableLookupDialog::answer(const QString& value)
{
    if (m_answered)
        return;
    // Set before the signal goes out: a receiver that closes the list comes back here through
    // reject(), and that must not cause a second answer.
    m_answered = true;
    emit itemSelected(value);
}

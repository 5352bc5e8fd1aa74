/*
 * Runs the start page: a searchable menu tree and tables of pinned and recent programs. A click on
 * a program leaves it in m_pendingLaunch; launchTarget then emits itemActivated or asks for the
 * password of a locked node on the way to it, and runs again once that is accepted. Both tables
 * are rebuilt from SettingsManager's lists when the menu, the theme or those lists change, each
 * stored path being looked up in the current menu. Pinned rows are reordered by dragging, on a
 * copy of the list that is stored after the drop.
 */
#include "shell/HomePageWidget.h"

#include "ui_HomePageWidget.h"

#include "base/ChildTeardown.h"
#include "base/ServerText.h"
#include "base/SettingsKeys.h"
#include "base/StyleManager.h"
#include "base/UiHelpers.h"
#include "connection/MenuItem.h"
#include "base/ElidedLabel.h"
#include "shell/MainMenuButton.h"
#include "shell/MenuFilter.h"
#include "shell/MenuItemModel.h"
#include "shell/PasswordFlyout.h"
#include "shell/aboutDialog.h"

#include <QApplication>
#include <QDebug>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSettings>
#include <QSizeGrip>

namespace {
// The format alone marks a drag as that of a pinned row. Its data is empty, since the list and the
// rows concerned are kept in members.
const char* const PinnedMimeType = "VU_PINNED_BUTTON";
constexpr int LaunchDebounceMs = 4000;
constexpr int ProgramButtonSize = 48;
// The recent table offers pinning only while fewer programs than this are pinned.
constexpr int MaxPinned = 25;
} // namespace

HomePageWidget::HomePageWidget(MenuItemModel* model, QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::HomePageWidget)
    , m_model(model)
    , m_filter(new MenuFilter(this))
{
    ui->setupUi(this);

    auto* userMenu = new QMenu(ui->userMenuButton);
    connect(userMenu->addAction(QStringLiteral("Settings...")), &QAction::triggered, this,
            &HomePageWidget::userSettingsActivated);
    connect(userMenu->addAction(QStringLiteral("Menu History...")), &QAction::triggered, this,
            &HomePageWidget::menuHistoryActivated);
    userMenu->addSeparator();
    connect(userMenu->addAction(QStringLiteral("About...")), &QAction::triggered, this, &HomePageWidget::showAboutBox);
    ui->userMenuButton->setMenu(userMenu);

    QSettings settings;
    settings.beginGroup(SettingsKeys::HomePageGroup);
    const QByteArray splitterState = settings.value(SettingsKeys::SplitterState).toByteArray();
    if (!splitterState.isEmpty())
        ui->splitter->restoreState(splitterState);
    settings.endGroup();

    m_filter->setSourceModel(m_model);
    m_filter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    ui->navTree->setModel(m_filter);
    ui->navTree->viewport()->setCursor(Qt::PointingHandCursor);
    // The header has sections only once the tree has its model, so the per-column settings must
    // follow setModel. Column 1 is the narrow one that takes clicks on locks.
    QHeaderView* header = ui->navTree->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::Fixed);
    header->resizeSection(1, 24);

    connect(ui->navSearch, &QLineEdit::textChanged, this, &HomePageWidget::navSearchChanged);
    connect(ui->navTree, &QTreeView::clicked, this, &HomePageWidget::privMenuItemClicked);
    connect(m_model, &QAbstractItemModel::modelReset, this, &HomePageWidget::menuModelReset);
    connect(StyleManager::instance(), &StyleManager::themeChanged, this, &HomePageWidget::buildRecentTable);
    connect(SettingsManager::instance(), &SettingsManager::recentsUpdated, this, &HomePageWidget::buildRecentTable);

    setFocusProxy(ui->navSearch);
    ui->navSearch->setFocus();

    m_launchDebounceTimer.setSingleShot(true);
    m_launchDebounceTimer.setInterval(LaunchDebounceMs);

    m_sizeGrip = new QSizeGrip(this);
    ui->verticalLayout_2->addWidget(m_sizeGrip, 0, Qt::AlignRight);
}

HomePageWidget::~HomePageWidget()
{
    ChildTeardown::release(this);
    QSettings settings;
    settings.beginGroup(SettingsKeys::HomePageGroup);
    settings.setValue(SettingsKeys::SplitterState, ui->splitter->saveState());
    settings.endGroup();
}

void HomePageWidget::setUserName(QString userName)
{
    ui->userMenuButton->setText(userName + QStringLiteral("   "));
}

void HomePageWidget::setReaseName(QString releaseName)
{
    ui->releaseLabel->setText(releaseName);
    QGuiApplication::setApplicationDisplayName(releaseName);
}

void HomePageWidget::showAboutBox()
{
    new aboutDialog(this);
}

void HomePageWidget::navSearchChanged(QString filter)
{
    // Blanks typed into an empty box leave the trimmed text empty, so the tree is not folded and
    // the branches the user opened stay open.
    const QString trimmed = filter.trimmed();
    // The tree is folded before the filter changes: every row the filter shows or hides
    // under an unfolded branch costs the view a new layout of all it shows, which for a
    // large menu took seconds. It ends folded, or unfolded for a search, as it would anyway.
    if (trimmed != m_filter->filterString())
        ui->navTree->collapseAll();
    m_filter->setFilterString(trimmed);
    if (!trimmed.isEmpty()) {
        ui->navTree->expandAll();
        m_treeExpanded = true;
    } else if (m_treeExpanded) {
        ui->navTree->collapseAll();
        m_treeExpanded = false;
    }
}

void HomePageWidget::menuModelReset()
{
    // Nothing of the old tree may be reached any more: no launch waits on it and no
    // prompt stands for one of its locks.
    m_pendingLaunch = QPersistentModelIndex();
    PasswordFlyout::hideFlyout();
    ServerText::setPlain(ui->navLabel, m_model->rootItem() ? m_model->rootItem()->title : QString());
    // The program buttons were made with indexes of the old menu, so both tables are made again
    // from the stored paths.
    buildRecentTable();
}

void HomePageWidget::privMenuItemClicked(QModelIndex filterIndex)
{
    const QModelIndex sourceIndex = m_filter->mapToSource(filterIndex);
    if (!sourceIndex.isValid())
        return;
    if (sourceIndex.column() == 1) {
        if (sourceIndex.data(MenuItemModel::LockedRole).toBool()) {
            // A click on the lock itself only unlocks: with no launch pending, launchTarget
            // returns at once after the password is accepted.
            m_pendingLaunch = QPersistentModelIndex();
            promptForPassword(filterIndex);
        }
        return;
    }
    if (sourceIndex.data(MenuItemModel::LaunchableRole).toBool()) {
        launchAndRecord(sourceIndex);
        return;
    }
    ui->navTree->setExpanded(filterIndex, !ui->navTree->isExpanded(filterIndex));
}

void HomePageWidget::privHistoryActivated()
{
    auto* button = qobject_cast<MainMenuButton*>(sender());
    if (!button)
        return;
    // One timer serves the buttons of both tables, so within its four seconds a click on another
    // program is dropped too. Launches from the tree do not pass through it. A password prompt or
    // hiding the page ends the wait early.
    if (m_launchDebounceTimer.isActive()) {
        qDebug() << "Recent list launch debounced";
        return;
    }
    m_launchDebounceTimer.start();
    // The button may be gone once the launch and the list change have been handled.
    const QModelIndex index = button->index();
    if (index.isValid())
        launchAndRecord(index);
}

void HomePageWidget::launchAndRecord(const QModelIndex& index)
{
    // Read before the launch, which may change the model under the index.
    const QString launchKey = index.data(MenuItemModel::LaunchKeyRole).toString();
    // Kept as a persistent index because the launch may have to wait for a password, and rows may
    // move in the model meanwhile.
    m_pendingLaunch = index;
    launchTarget();
    // Recorded even when launchTarget has so far only asked for a password: the entry stands for
    // the user's choice, not for a program that has started.
    SettingsManager::instance()->addRecentLaunch(launchKey);
}

// Takes one step towards the pending launch: a prompt if a lock is in the way, otherwise the
// launch. passwordAccepted calls it again after each unlocking, so several locks are asked for one
// by one, from the outside in.
void HomePageWidget::launchTarget()
{
    if (!m_pendingLaunch.isValid())
        return;
    QModelIndex outermostLocked;
    // The walk goes from the program up to the top and keeps the last locked node it meets. For A
    // > B > C with A and C locked it visits C, B, A and ends with A; once A is unlocked, the next
    // call finds C if that is still locked.
    for (QModelIndex node = m_pendingLaunch; node.isValid(); node = node.parent()) {
        if (node.data(MenuItemModel::LockedRole).toBool())
            outermostLocked = node;
    }
    if (outermostLocked.isValid()) {
        const QModelIndex lockCell = outermostLocked.siblingAtColumn(1);
        QModelIndex filterIndex = m_filter->mapFromSource(lockCell);
        if (!filterIndex.isValid()) {
            // A program button can be clicked while a search hides the locked node, which then has
            // no row to put the prompt at. Clearing the box runs navSearchChanged at once, so the
            // second mapping sees the whole menu.
            ui->navSearch->clear();
            filterIndex = m_filter->mapFromSource(lockCell);
        }
        if (filterIndex.isValid())
            promptForPassword(filterIndex);
        // m_pendingLaunch stays set here; it is what passwordAccepted resumes.
        return;
    }
    // Cleared before the signal, so that whatever the receivers do, a password accepted later
    // cannot launch the same program again.
    const QModelIndex target = m_pendingLaunch;
    m_pendingLaunch = QPersistentModelIndex();
    emit itemActivated(target);
}

void HomePageWidget::promptForPassword(const QModelIndex& filterIndex)
{
    // The launch has not happened yet, so a user who dismisses the prompt may click a program
    // button again without waiting.
    m_launchDebounceTimer.stop();
    const MenuItem* item = MenuItemModel::itemAt(m_filter->mapToSource(filterIndex));
    if (!item)
        return;
    QTreeView* tree = ui->navTree;
    // scrollTo also unfolds the branches above the row. It must come before visualRect, which
    // gives an empty rectangle for a row inside a folded branch.
    tree->scrollTo(filterIndex);
    QRect rect = tree->visualRect(filterIndex);
    if (rect.top() > tree->height()) {
        qDebug() << "scroll again.";
        tree->scrollTo(filterIndex);
        rect = tree->visualRect(filterIndex);
    }
    // The prompt is placed in screen coordinates, while visualRect is relative to the viewport,
    // hence the mapping; the shift moves it 12 pixels to the right.
    const QRect anchor = QRect(tree->viewport()->mapToGlobal(rect.topLeft()), rect.size()).translated(12, 0);
    PasswordFlyout* flyout = PasswordFlyout::showFlyout(filterIndex, item->passwordHash, anchor);
    connect(flyout, &PasswordFlyout::passwordGood, this, &HomePageWidget::passwordAccepted);
}

void HomePageWidget::passwordAccepted(QModelIndex filterIndex)
{
    const QModelIndex sourceIndex = m_filter->mapToSource(filterIndex);
    if (!sourceIndex.isValid())
        return;
    m_model->unlockNode(sourceIndex);
    // Goes on with the launch that waited on this lock, which may mean a prompt for the next one.
    // Does nothing when the user had clicked the lock itself.
    launchTarget();
}

// Looks up each stored path in the current menu and keeps the order of those found. The others are
// added to invalid, which must not be null; both callers give up their build when it is not empty.
QList<HomePageWidget::ResolvedLaunch> HomePageWidget::resolve(const SettingsManager::LaunchList& launches,
                                                              QStringList* invalid) const
{
    QList<ResolvedLaunch> resolved;
    for (const SettingsManager::RecentLaunch& launch : launches) {
        const QModelIndex hit = m_model->indexOfLaunchKey(launch.path);
        if (!hit.isValid())
            invalid->append(launch.path);
        else
            resolved.append({ hit, launch.time });
    }
    return resolved;
}

// Cuts a long list to its first MaxLoggedPaths entries and adds the number left out and the total,
// so that a much changed menu does not flood the log.
void HomePageWidget::logRemovedPaths(const QStringList& paths)
{
    if (paths.size() <= MaxLoggedPaths) {
        qInfo() << "Removing invalid paths" << paths;
        return;
    }
    qInfo().nospace() << "Removing invalid paths " << paths.mid(0, MaxLoggedPaths) << " and "
                      << paths.size() - MaxLoggedPaths << " more, " << paths.size() << " paths in all";
}

// Both tables share these columns: 0 and 6 are narrow margins, 1 the program button, 2 the title,
// 3 the menu path, which takes the spare width, 4 the unpin button or the date, and 5 the pin
// button of a recent program.
QGridLayout* HomePageWidget::newTableGrid() const
{
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(3);
    grid->setColumnMinimumWidth(0, 4);
    grid->setColumnMinimumWidth(6, 4);
    grid->setColumnStretch(3, 1);
    return grid;
}

// The titles above the program, outermost first: for Tools > Reports > Sales the text of Sales is
// "Tools > Reports". A program at the top level gets an empty text.
QString HomePageWidget::menuPathText(const QModelIndex& index) const
{
    QStringList titles;
    for (QModelIndex node = index.parent(); node.isValid(); node = node.parent())
        titles.prepend(node.data(Qt::DisplayRole).toString());
    return titles.join(QStringLiteral(" > "));
}

// Program rows take the even grid rows and divider lines the odd ones between them: row 3 is grid
// row 6 with its line in grid row 5, and row 0 has no line. The drag code relies on this when it
// turns grid rows into list rows and back.
MainMenuButton* HomePageWidget::addProgramRow(QGridLayout* grid, int row, const QModelIndex& index)
{
    if (row > 0) {
        auto* line = new QFrame;
        line->setObjectName(QStringLiteral("dividerLineH"));
        line->setFrameShape(QFrame::HLine);
        grid->addWidget(line, 2 * row - 1, 0, 1, 7);
    }
    auto* button = new MainMenuButton(ProgramButtonSize, index);
    connect(button, &QPushButton::clicked, this, &HomePageWidget::privHistoryActivated);
    grid->addWidget(button, 2 * row, 1);
    QLabel* title = ServerText::newPlainLabel(index.data(Qt::DisplayRole).toString());
    title->setObjectName(QStringLiteral("recentTitle"));
    grid->addWidget(title, 2 * row, 2);
    const QString pathText = menuPathText(index);
    auto* path = new ElidedLabel(pathText);
    path->setObjectName(QStringLiteral("recentPath"));
    path->setToolTip(ServerText::forAutoText(pathText));
    // With its width hint ignored, a long path is shortened to the space left over instead of
    // widening the table.
    path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    grid->addWidget(path, 2 * row, 3);
    return button;
}

void HomePageWidget::installGrid(QWidget* frame, QGridLayout* grid)
{
    // The old widgets may include the button whose click brought this rebuild: they are
    // hidden and taken out now and deleted once the event that asked is over.
    deleteLayout(frame->layout(), true);
    frame->setContentsMargins(0, 4, 0, 4);
    // setLayout does not replace a layout the widget already has, so the old one must be gone by
    // now. It also makes the frame the parent of the row widgets, which were created without one.
    frame->setLayout(grid);
}

// Returns false when a stored path is not in the menu. The frame then keeps its old grid, the
// paths are handed over for removal, and the caller must stop, since the lists it read are out of
// date.
bool HomePageWidget::buildPinnedTable(SettingsManager::LaunchList pinnedLaunches)
{
    QStringList invalid;
    const QList<ResolvedLaunch> pinned = resolve(pinnedLaunches, &invalid);
    if (!invalid.isEmpty()) {
        logRemovedPaths(invalid);
        SettingsManager::instance()->removeInvalidPaths(invalid);
        return false;
    }
    // Replacing the grid changes the height of the content and can move the scroll bar, so its
    // position is put back at the end.
    const int scrollPosition = ui->contentScrollBar->verticalScrollBar()->value();
    ui->pinnedTableLabel->setVisible(!pinned.isEmpty());
    ui->pinnedFrame->setVisible(!pinned.isEmpty());

    QGridLayout* grid = newTableGrid();
    for (int row = 0; row < pinned.size(); ++row) {
        const ResolvedLaunch& launch = pinned.at(row);
        // The filter on the program button is what makes a pinned row draggable; buildRecentTable
        // installs none on its program buttons.
        addProgramRow(grid, row, launch.index)->installEventFilter(this);
        auto* unpin = new QPushButton;
        unpin->setObjectName(QStringLiteral("recentPinnedButton"));
        unpin->installEventFilter(this);
        // The click handler takes copies of the key and the time, as the model index may no longer
        // be valid when the click comes.
        const QString launchKey = launch.index.data(MenuItemModel::LaunchKeyRole).toString();
        const QDateTime time = launch.time;
        connect(unpin, &QPushButton::clicked, this,
                [launchKey, time] { SettingsManager::instance()->itemUnpinned(launchKey, time); });
        grid->addWidget(unpin, 2 * row, 4);
    }
    // The number of rows the grid really has. The stored list can change before the next rebuild,
    // so the drag code limits its rows by this count.
    m_pinnedRows = pinned.size();
    installGrid(ui->pinnedFrame, grid);
    ui->contentScrollBar->verticalScrollBar()->setValue(scrollPosition);
    return true;
}

void HomePageWidget::buildRecentTable()
{
    // Against an empty menu no stored path would be found, and the user's pinned and recent
    // programs would all be removed as invalid. menuModelReset calls again when the menu arrives.
    if (m_model->rowCount() == 0) {
        qDebug() << "Menu not available yet. Deferring recents table rendering.";
        return;
    }
    SettingsManager* settings = SettingsManager::instance();
    const SettingsManager::LaunchList pinnedLaunches = settings->pinnedLaunches();
    if (!buildPinnedTable(pinnedLaunches))
        return;

    QStringList invalid;
    const QList<ResolvedLaunch> recents = resolve(settings->recentLaunches(), &invalid);
    if (!invalid.isEmpty()) {
        logRemovedPaths(invalid);
        settings->removeInvalidPaths(invalid);
        return;
    }

    const int scrollPosition = ui->contentScrollBar->verticalScrollBar()->value();
    QGridLayout* grid = newTableGrid();
    if (recents.isEmpty()) {
        // With neither recent nor pinned programs the frame shows a welcome row. With pinned ones
        // alone the recent part is hidden and gets an empty grid.
        const bool anyPinned = !pinnedLaunches.isEmpty();
        ui->recentTableLabel->setVisible(!anyPinned);
        ui->recentFrame->setVisible(!anyPinned);
        if (!anyPinned) {
            auto* blank = new QPushButton;
            blank->setObjectName(QStringLiteral("blankButton"));
            blank->setIcon(QIcon(QStringLiteral(":/images/quenmark_icon.png")));
            blank->setIconSize(QSize(48, 48));
            connect(blank, &QPushButton::clicked, this, [this] { ui->navSearch->setFocus(); });
            grid->addWidget(blank, 0, 0);
            auto* welcome = new QLabel(tr("Welcome to VU 10."));
            welcome->setObjectName(QStringLiteral("welcomeLabel"));
            grid->addWidget(welcome, 0, 1);
            auto* instruction = new ElidedLabel(tr("Use the Menu to launch your first program."));
            instruction->setObjectName(QStringLiteral("welcomeInstruction"));
            grid->addWidget(instruction, 0, 2);
            // The welcome row ends at column 2, so the spare width goes to its two texts in equal
            // shares instead of to the empty path column.
            grid->setColumnStretch(3, 0);
            grid->setColumnStretch(1, 1);
            grid->setColumnStretch(2, 1);
        }
    } else {
        ui->recentTableLabel->show();
        ui->recentFrame->show();
        // At 24 pinned programs the rows still get a pin button; at 25 they end with the date.
        const bool mayPin = pinnedLaunches.size() < MaxPinned;
        for (int row = 0; row < recents.size(); ++row) {
            const ResolvedLaunch& launch = recents.at(row);
            addProgramRow(grid, row, launch.index);
            auto* date = new QLabel(launch.time.toString(QStringLiteral("MMMM d, yyyy")));
            date->setObjectName(QStringLiteral("recentDate"));
            grid->addWidget(date, 2 * row, 4);
            if (!mayPin)
                continue;
            auto* pin = new QPushButton;
            pin->setObjectName(QStringLiteral("recentUnpinnedButton"));
            pin->installEventFilter(this);
            const QString launchKey = launch.index.data(MenuItemModel::LaunchKeyRole).toString();
            const QDateTime time = launch.time;
            connect(pin, &QPushButton::clicked, this,
                    [launchKey, time] { SettingsManager::instance()->itemPinned(launchKey, time); });
            grid->addWidget(pin, 2 * row, 5);
        }
    }
    installGrid(ui->recentFrame, grid);
    ui->contentScrollBar->verticalScrollBar()->setValue(scrollPosition);
}

// Serves two kinds of button, told apart by class: a MainMenuButton is watched for the start of a
// drag, any other push button is a pin or unpin button whose icon follows the mouse.
bool HomePageWidget::eventFilter(QObject* watched, QEvent* event)
{
    auto* button = qobject_cast<QPushButton*>(watched);
    if (!button)
        return QFrame::eventFilter(watched, event);
    auto* programButton = qobject_cast<MainMenuButton*>(button);
    if (!programButton) {
        const bool unpin = button->objectName() == QLatin1String("recentPinnedButton");
        // Under the mouse the icon shows the state a click would bring, and after it leaves the
        // present state again. The button itself does not receive these two events.
        if (event->type() == QEvent::Enter) {
            button->setIcon(QIcon(unpin ? QStringLiteral("theme:pin-off.svg") : QStringLiteral("theme:pin.svg")));
            return true;
        }
        if (event->type() == QEvent::Leave) {
            button->setIcon(QIcon(unpin ? QStringLiteral("theme:pin.svg") : QStringLiteral("theme:pin-outline.svg")));
            return true;
        }
        return QFrame::eventFilter(watched, event);
    }
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            // The press is only noted and still reaches the button, so a press without enough
            // movement remains an ordinary click.
            m_dragStartPosition = mouse->localPos().toPoint();
            qDebug() << "m_dragStartPosition =" << m_dragStartPosition;
        }
    } else if (event->type() == QEvent::MouseMove) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The distance is the sum of both directions and must exceed the platform's limit. With a
        // limit of 10, a move of 6 across and 4 down is still a click, while 6 and 5 start the
        // drag.
        if ((mouse->buttons() & Qt::LeftButton)
            && (mouse->localPos().toPoint() - m_dragStartPosition).manhattanLength()
                > QApplication::startDragDistance()) {
            startPinnedDrag(programButton);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void HomePageWidget::startPinnedDrag(MainMenuButton* button)
{
    if (!beginPinnedDrag(button))
        return;
    // The page is the drag's source, by which dropEvent knows its own drags.
    auto* drag = new QDrag(this);
    drag->setPixmap(button->grab());
    auto* mime = new QMimeData;
    mime->setData(QLatin1String(PinnedMimeType), QByteArray());
    drag->setMimeData(mime);
    // A rebuild during the drag (a settings poll, an emptied list) retires the button;
    // nothing after exec touches it. The drag's own event loop may also have deleted the
    // page, and the drag with it.
    QPointer<HomePageWidget> self(this);
    QPointer<QDrag> guard(drag);
    const Qt::DropAction result = drag->exec(Qt::MoveAction);
    if (!self)
        return;
    delete guard.data();
    qDebug() << "drop action" << result;
    endPinnedDrag(result);
}

// Sets up the drag's state and returns false for a button that is not in the pinned grid. The
// order shown during the drag is kept in dragPinnedList, a copy, so the stored list stays as it is
// until the drop.
bool HomePageWidget::beginPinnedDrag(MainMenuButton* button)
{
    auto* grid = qobject_cast<QGridLayout*>(ui->pinnedFrame->layout());
    const int layoutIndex = grid && button ? grid->indexOf(button) : -1;
    if (layoutIndex < 0)
        return false;
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(layoutIndex, &row, &column, &rowSpan, &columnSpan);
    dragPinnedList = SettingsManager::instance()->pinnedLaunches();
    // Back from grid rows to list rows: grid row 6 is row 3. The target must be set before
    // addDragShade, which shades that row.
    dragSourceRow = row / 2;
    dragTargetRow = dragSourceRow;
    addDragShade();
    // The page takes drops only while one of its own rows is being dragged; endPinnedDrag switches
    // this off again.
    setAcceptDrops(true);
    return true;
}

void HomePageWidget::endPinnedDrag(Qt::DropAction result)
{
    setAcceptDrops(false);
    // A completed drop stores the order the user sees. Any other result rebuilds the table from
    // the stored list, which undoes the preview.
    if (result == Qt::MoveAction)
        SettingsManager::instance()->setPinnedLaunches(dragPinnedList);
    else
        buildPinnedTable(SettingsManager::instance()->pinnedLaunches());
}

void HomePageWidget::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(QLatin1String(PinnedMimeType)))
        event->acceptProposedAction();
}

// The list row at height y in the frame, or -1 when there is none, taking the stored rows as
// equally high. In a frame 203 high with 4 rows a row counts as 50, so y = 120 gives row 2, and y
// = 202 would give 4 but is held to the last row, 3.
int HomePageWidget::pinnedTargetRow(int y, int frameHeight, int storedCount, int previewCount)
{
    const int rows = qMin(storedCount, previewCount);
    if (storedCount <= 0 || rows <= 0)
        return -1;
    const int rowHeight = frameHeight / storedCount;
    if (rowHeight <= 0)
        return -1;
    return qBound(0, y / rowHeight, rows - 1);
}

void HomePageWidget::dragMoveEvent(QDragMoveEvent* event)
{
    if (!event->mimeData()->hasFormat(QLatin1String(PinnedMimeType)))
        return;
    // The frame's geometry is in the coordinates of its parent, so the mouse position is brought
    // into those first.
    const QPoint position = ui->contentLayout->mapFrom(this, event->pos());
    const QRect frame = ui->pinnedFrame->geometry();
    const SettingsManager::LaunchList stored = SettingsManager::instance()->pinnedLaunches();
    if (!frame.contains(position)) {
        // Outside the frame the preview goes back to the stored order, once: after that target and
        // source are equal, and further moves out there rebuild nothing. The new grid needs a new
        // shade.
        if (dragTargetRow != dragSourceRow) {
            dragPinnedList = stored;
            dragTargetRow = dragSourceRow;
            buildPinnedTable(dragPinnedList);
            addDragShade();
        }
        // Refusing the position makes a release here end without a move, and endPinnedDrag then
        // keeps the stored order.
        event->ignore();
        return;
    }
    // The drag's own list and the grid may have fallen out of step with the stored list
    // (a poll during the drag): every row used lies within all three.
    const int previewRows = qMin(dragPinnedList.size(), m_pinnedRows);
    const int target = pinnedTargetRow(position.y() - frame.y(), frame.height(), stored.size(), previewRows);
    if (target < 0 || dragTargetRow < 0 || dragTargetRow >= previewRows) {
        event->ignore();
        return;
    }
    if (target == dragTargetRow) {
        event->accept();
        return;
    }
    // The list and the grid make the same move, both from the old dragTargetRow, so it is updated
    // after them. Dragging A of A, B, C to row 2 gives B, C, A. The shade comes last, as
    // movePinnedRow deletes it.
    dragPinnedList.move(dragTargetRow, target);
    movePinnedRow(dragTargetRow, target);
    dragTargetRow = target;
    addDragShade();
    event->accept();
}

// Moves the existing widgets instead of rebuilding, so the dragged button stays alive during the
// drag. Both rows must be below m_pinnedRows.
void HomePageWidget::movePinnedRow(int from, int to)
{
    // The shade lies over the cells of its row, where itemAtPosition could return it in place of
    // the row's own widget.
    delete m_dragShade.data();
    auto* grid = qobject_cast<QGridLayout*>(ui->pinnedFrame->layout());
    if (!grid)
        return;
    for (int column = 1; column <= 4; ++column) {
        QList<QWidget*> cells;
        for (int row = 0; row < m_pinnedRows; ++row) {
            QLayoutItem* item = grid->itemAtPosition(2 * row, column);
            cells.append(item ? item->widget() : nullptr);
        }
        // The whole column is emptied before it is filled again, so no widget is added to a cell
        // that another still holds.
        for (QWidget* cell : qAsConst(cells)) {
            if (cell)
                grid->removeWidget(cell);
        }
        cells.move(from, to);
        for (int row = 0; row < cells.size(); ++row) {
            if (cells.at(row))
                grid->addWidget(cells.at(row), 2 * row, column);
        }
    }
}

void HomePageWidget::dropEvent(QDropEvent* event)
{
    // A drag from another page or program has a different source and is not accepted. Accepting as
    // a move is what makes the drag's exec return MoveAction, on which endPinnedDrag stores the
    // list.
    if (event->source() == this && event->proposedAction() == Qt::MoveAction) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    }
}

// Lays a half-transparent frame over row dragTargetRow, across columns 0 to 5. The previous shade
// is deleted first, so there is one at a time.
void HomePageWidget::addDragShade()
{
    auto* grid = qobject_cast<QGridLayout*>(ui->pinnedFrame->layout());
    if (!grid)
        return;
    delete m_dragShade.data();
    auto* shade = new QFrame;
    shade->setObjectName(QStringLiteral("recentDragShade"));
    shade->setAutoFillBackground(true);
    auto* effect = new QGraphicsOpacityEffect(shade);
    effect->setOpacity(0.5);
    shade->setGraphicsEffect(effect);
    grid->addWidget(shade, 2 * dragTargetRow, 0, 1, 6);
    m_dragShade = shade;
}

void HomePageWidget::hideEvent(QHideEvent* event)
{
    // When the page is shown again, its program buttons work at once, however recent the last
    // launch was.
    m_launchDebounceTimer.stop();
    QFrame::hideEvent(event);
}

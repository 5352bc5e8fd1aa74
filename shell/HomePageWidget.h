#pragma once

#include "settings/SettingsManager.h"

#include <QFrame>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QPointer>
#include <QScopedPointer>
#include <QTimer>

class BrowserWidget;
class MainMenuButton;
class MenuFilter;
class MenuItemModel;
class QGridLayout;
class QSizeGrip;

namespace Ui {
class HomePageWidget;
}

// The first page of the task bar: the searchable menu tree on the left; on the right the
// release name, the user menu and the tables of favourite (pinned) and recent programs. A
// click on a program, in the tree or in a table, opens the locks on its way through the
// password prompt and then asks for its launch with itemActivated. Pinned programs are
// reordered by dragging.
class HomePageWidget : public QFrame
{
    Q_OBJECT
public:
    // The log line of the programs that are no longer in the menu names at most this many
    // of them, then counts them all: a settings file may list any number.
    static constexpr int MaxLoggedPaths = 20;

    // The model is the main window's and outlives the page.
    explicit HomePageWidget(MenuItemModel* model, QWidget* parent = nullptr);
    ~HomePageWidget() override;

    MenuFilter* filter() const { return m_filter; }
    QTimer* launchDebounceTimer() { return &m_launchDebounceTimer; }
    QModelIndex pendingLaunch() const { return m_pendingLaunch; }

    // The pinned row a drag at height y of a pinned frame of the given height points to,
    // when storedCount programs are pinned and the drag's own list and the grid hold
    // previewCount rows; -1 when no row can be meant (nothing pinned, no row height).
    static int pinnedTargetRow(int y, int frameHeight, int storedCount, int previewCount);

    // The two halves of a pinned drag around QDrag::exec, so that a platform without a
    // real drag can still go through them: the start takes the button's row and a copy
    // of the pinned list (false when the button is not in the pinned table); the end
    // stores the reordered copy after a move and otherwise shows the stored order again.
    bool beginPinnedDrag(MainMenuButton* button);
    void endPinnedDrag(Qt::DropAction result);
    const SettingsManager::LaunchList& draggedPinnedList() const { return dragPinnedList; }
    int draggedTargetRow() const { return dragTargetRow; }

signals:
    // A launchable node of the menu model whose locks are all open.
    void itemActivated(QModelIndex index);
    void userSettingsActivated();
    void menuHistoryActivated();
    BrowserWidget* launchWeb(QString menuTitle);

public slots:
    void setUserName(QString userName);
    void setReaseName(QString releaseName);
    void showAboutBox();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void navSearchChanged(QString filter);
    void privMenuItemClicked(QModelIndex sourceIndex);
    void privHistoryActivated();
    void menuModelReset();
    void passwordAccepted(QModelIndex filterIndex);
    // False when invalid entries were found and handed to the settings manager, whose
    // notification has then built the tables again.
    bool buildPinnedTable(SettingsManager::LaunchList pinnedLaunches);
    void buildRecentTable();

private:
    struct ResolvedLaunch
    {
        QModelIndex index;
        QDateTime time;
    };

    // The program's launch, behind any locked menu above it, and its place at the top of
    // the recent list.
    void launchAndRecord(const QModelIndex& index);
    void launchTarget();
    void promptForPassword(const QModelIndex& filterIndex);
    void addDragShade();
    // The entries' nodes; the paths that name none are collected in invalid.
    QList<ResolvedLaunch> resolve(const SettingsManager::LaunchList& launches, QStringList* invalid) const;
    // The one log line of the paths that are no longer in the menu.
    static void logRemovedPaths(const QStringList& paths);
    QGridLayout* newTableGrid() const;
    MainMenuButton* addProgramRow(QGridLayout* grid, int row, const QModelIndex& index);
    void installGrid(QWidget* frame, QGridLayout* grid);
    void startPinnedDrag(MainMenuButton* button);
    void movePinnedRow(int from, int to);
    QString menuPathText(const QModelIndex& index) const;

    QScopedPointer<Ui::HomePageWidget> ui;
    MenuItemModel* m_model;
    MenuFilter* m_filter;
    bool m_treeExpanded = false;
    QPersistentModelIndex m_pendingLaunch;
    QTimer m_launchDebounceTimer;
    QSizeGrip* m_sizeGrip;
    QPoint m_dragStartPosition;
    int dragSourceRow = 0;
    int dragTargetRow = 0;
    SettingsManager::LaunchList dragPinnedList;
    // Program rows in the pinned grid as last built.
    int m_pinnedRows = 0;
    QPointer<QWidget> m_dragShade;
};

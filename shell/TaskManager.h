#pragma once

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

class CircleNumberWidget;
class QAbstractButton;
class QButtonGroup;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QHBoxLayout;
class QIcon;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class TaskPageWidget;

// The task bar beside the page area: a column with the home button and one button per
// task page, the recent-files and scheduled-process buttons (the latter with a count
// badge), and a stack holding the home page and every attached page. Buttons switch
// pages and can be dragged into a new order; pages can be detached into windows of their
// own and animated back. While the newest page belongs to a solo application, every
// button is disabled and a click shows the modal-task flyout at that page's button.
class TaskManager : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool isModalRequired READ isModalRequired NOTIFY isModalRequiredChanged)
public:
    explicit TaskManager(QWidget* parent = nullptr);
    ~TaskManager() override;

    // Installs the home page as the stack's first page; a home page installed earlier is
    // deleted later.
    void setHomepage(QWidget* page);
    // Adds a page and its button and shows it; a page already on the bar is left alone.
    void addApplication(TaskPageWidget* page);
    // Takes a page's button off the bar, now or after 500 ms. Only a delayed removal
    // deletes the page; otherwise its owner does. At most one removal is ever pending.
    void removeApplication(TaskPageWidget* page, bool delayed);
    // The button whose "page" is the widget (the home button for the home page), or null.
    QAbstractButton* findButtonFor(QWidget* page) const;
    void updateModality();
    // Makes the button the most recent of the last five used.
    void buttonHistoryAdd(QAbstractButton* button);
    // Anchors for flyouts, in global coordinates.
    QRect schedProcGlobalGeometry() const;
    QRect filesFlyoutGlobalGeometry() const;

    bool isModalRequired() const { return m_modal; }
    QPushButton* homeButton() const { return m_homeButton; }
    QPushButton* filesButton() const { return m_filesButton; }
    QPushButton* schedProcButton() const { return m_schedProcButton; }
    CircleNumberWidget* scheduledTaskCountWidget() const { return m_countBadge; }
    QStackedWidget* pageStack() const { return m_stack; }
    QButtonGroup* buttonGroup() const { return m_group; }
    // The home button and the task buttons, in display order.
    QList<QAbstractButton*> displayedButtons() const;
    QList<QAbstractButton*> history() const { return m_history; }
    // The page awaiting a delayed removal, null when none is (or it has been destroyed).
    TaskPageWidget* pendingRemoval() const;
    QTimer* removalTimer() { return &m_removalTimer; }

    // Where a detached page's window goes: centred where the page was, half-way from the
    // page's size toward 1300 x 900.
    static QRect detachedGeometry(const QRect& pageGlobal);
    // A window's position after it has been pulled back over the available area's left
    // and top edges; the right and bottom edges are not enforced.
    static QPoint withinLeftTop(const QRect& window, const QRect& available);
    // Length in milliseconds of the animation that carries a window back into the stack.
    static int reattachDuration(const QRect& from, const QRect& to);

    // A task-button drag in three steps, so that it can also be played without a window
    // system: begin, any number of drag moves (dragMoveEvent), end with the drop action.
    void beginButtonDrag(QAbstractButton* button);
    void endButtonDrag(Qt::DropAction action);
    // The task-button layout index a dragged button goes to for the drag's answer
    // rectangle (task bar coordinates), or -1 where it may not go.
    int dragTargetIndex(const QRect& answerRect) const;

public slots:
    // Checks the button of the page the stack shows and records it as most recent.
    void resetButtonToContents();
    // Puts a detached page back into the stack.
    void reattachForm(TaskPageWidget* aw);
    void setScheduledTaskCount(int count);

signals:
    void schedProcActivated();
    void filesActivated();
    void isModalRequiredChanged(bool isRequired);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private slots:
    void taskButtonClicked(QAbstractButton* button);
    void detachClicked();
    void detachedGotFocus();
    void applicationTitleChanged(QString title);
    void applicationIconChanged(QIcon icon);
    void formReattachAnimationFinished();
    void themeChanged();
    void showModalFlyout();
    void delayedAppDestruct();
    void pageDestroyed(QObject* page);
    void switchToNextPage();

private:
    static QWidget* pageOf(const QAbstractButton* button);
    static TaskPageWidget* taskPageOf(const QAbstractButton* button);
    QAbstractButton* newestButton() const;
    void detach(TaskPageWidget* page);
    void animateBack(TaskPageWidget* page);
    // Ends a page's re-attach animation, if one runs, without re-attaching it.
    void stopAnimatingBack(TaskPageWidget* page);
    void dropButton(QAbstractButton* button);
    void showAfterRemoval();
    void select(QAbstractButton* button);
    void moveTaskButton(int from, int to);

    QPushButton* m_homeButton;
    QStackedWidget* m_stack;
    QButtonGroup* m_group;
    QHBoxLayout* m_mainLayout;
    QVBoxLayout* m_taskButtonLayout;
    QPushButton* m_filesButton;
    QPushButton* m_schedProcButton;
    CircleNumberWidget* m_countBadge;
    bool m_modal = false;
    QTimer m_removalTimer;
    QList<QAbstractButton*> m_history;
    QPoint m_dragStartPoint;
    int m_dragOriginIndex = -1;
    int m_dragCurrentIndex = -1;
    QPointer<QAbstractButton> m_draggedButton;
    QPointer<QAbstractButton> m_checkedBeforeDrag;
};

#pragma once

#include "uidlg.pb.h"

#include <QFrame>
#include <QMetaType>
#include <QHash>
#include <QKeySequence>
#include <QString>
#include <QVector>

class QAction;
class QMenu;
class RingMenuButton;
class RingMenuLayout;

// True when both menus have the same prompt and the same items, compared by label,
// comment, icon and key; the items' levels are not compared.
bool compaireMenus(const Pb::ScreenMenu& a, const Pb::ScreenMenu& b);

// The ring menu of a classic application: the server's flat list of items becomes a bar of
// buttons (level 0) with nested drop-down menus (deeper levels). The keys of the buttons
// and menu actions are kept in a table so that key routing can trigger them; a chosen
// item is reported with itemTriggered.
class RingMenuWidget : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(int spacing READ spacing WRITE setSpacing)
    Q_PROPERTY(bool rightAligned READ rightAligned WRITE setRightAligned)

public:
    explicit RingMenuWidget(QWidget* parent = nullptr);
    ~RingMenuWidget() override;

    // Rebuilds the bar unless force is false and the menu equals the one last built.
    void buildRingMenu(const Pb::ScreenMenu& menu, bool force);
    // Clicks the button (after focusing it) or triggers the action the key reaches.
    bool processKey(const QKeySequence& key);
    // Focuses the bar button the key reaches; false for an action or an unknown key.
    bool setFocusByKey(const QKeySequence& key);

    QString prompt() const { return m_prompt; }
    const Pb::ScreenMenu& menu() const { return m_menu; }
    RingMenuButton* currentButton() const { return m_currentButton; }
    RingMenuLayout* ringLayout() const { return m_layout; }
    // The object (bar button or menu action) that the key reaches, null for none.
    QObject* shortcutTarget(const QKeySequence& key) const { return m_shortcuts.value(key); }
    QList<QKeySequence> shortcutKeys() const { return m_shortcuts.keys(); }

    int spacing() const;
    void setSpacing(int spacing);
    bool rightAligned() const { return m_rightAligned; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void itemTriggered(bool isChild, int key);
    void focusedTooltipChanged(QString itemTooltip);

public slots:
    void setRightAligned(bool rightAligned);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private slots:
    void buttonClickedPriv();
    void actionTriggeredPriv(QAction* action);
    void themeChanged();

private:
    enum
    {
        OnTheBar = -1,
        NoParent = -2,
    };
    // For each item: the index of the labelled item whose sub-menu takes it, OnTheBar for
    // a bar button, NoParent for an item that is not placed as a labelled item.
    static QVector<int> itemParents(const Pb::ScreenMenu& menu);
    void clearBar();
    // subMenus holds, by item index, the menu that an item opening a sub-menu made.
    void makeButton(const Pb::ScreenMenu::MenuItem& item, int index, const QString& label, bool opensMenu,
                    const QKeySequence& key, int accelerator, QHash<int, QObject*>* lastAtLevel,
                    QHash<int, QMenu*>* subMenus);
    void makeAction(const Pb::ScreenMenu::MenuItem& item, int index, const QString& label, bool opensMenu,
                    const QKeySequence& key, int accelerator, QMenu* parentMenu, QHash<int, QObject*>* lastAtLevel,
                    QHash<int, QMenu*>* subMenus);
    void addKeyToPrevious(const Pb::ScreenMenu::MenuItem& item, const QKeySequence& key, int accelerator,
                          QObject* previous);
    void addAccelerator(int accelerator, QObject* target);

    QString m_prompt;
    RingMenuButton* m_currentButton = nullptr;
    QHash<QKeySequence, QObject*> m_shortcuts;
    RingMenuLayout* m_layout = nullptr;
    Pb::ScreenMenu m_menu;
    bool m_rightAligned = false;
};

Q_DECLARE_METATYPE(Pb::ScreenMenu)

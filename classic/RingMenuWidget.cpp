/*
 * Turns the server's flat item list into buttons and nested menus, and routes keys and focus among
 * them. buildRingMenu first works out every item's parent, then creates the objects in list order,
 * so a sub-menu exists before its items arrive. m_shortcuts maps keys to raw pointers into the
 * current bar and is emptied whenever the buttons are deleted. Key presses on a button or the
 * extension button come through eventFilter, which tries the table before moving the focus. Clicks
 * and triggered actions both end in itemTriggered.
 */
#include "classic/RingMenuWidget.h"

#include "base/KeyNames.h"
#include "base/StyleManager.h"
#include "base/UiHelpers.h"
#include "classic/KeyMapper.h"
#include "classic/RingMenuButton.h"
#include "classic/RingMenuLayout.h"
#include "connection/ProtocolUtil.h"

#include <QAction>
#include <QDebug>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

// Holds the number that itemTriggered reports. makeButton stores the item's key in it, makeAction
// a value computed from the item's position, so the number has meaning only together with the
// isChild flag.
const char* const kKeyValueProperty = "vuKeyValue";

} // namespace

bool compaireMenus(const Pb::ScreenMenu& a, const Pb::ScreenMenu& b)
{
    // The counts are compared first, so that the loop can use the same index in both menus.
    if (a.menu_info() != b.menu_info() || a.menu_item_size() != b.menu_item_size())
        return false;
    for (int i = 0; i < a.menu_item_size(); ++i) {
        const Pb::ScreenMenu::MenuItem& x = a.menu_item(i);
        const Pb::ScreenMenu::MenuItem& y = b.menu_item(i);
        if (x.label() != y.label() || x.comment() != y.comment() || x.icon() != y.icon()
            || x.shortcut_key() != y.shortcut_key())
            return false;
    }
    return true;
}

RingMenuWidget::RingMenuWidget(QWidget* parent)
    : QFrame(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setContentsMargins(0, 0, 0, 0);
    m_layout = new RingMenuLayout(this);
    m_layout->setContentsMargins(contentsMargins());
    m_layout->setSpacing(0);
    connect(StyleManager::instance(), &StyleManager::themeChanged, this, &RingMenuWidget::themeChanged);
}

RingMenuWidget::~RingMenuWidget()
{
    // The buttons go while this is still a ring menu, so their last focus events find it
    // whole; what those events would report leaves it no more.
    const QSignalBlocker quiet(this);
    clearBar();
    // The extension button lives until the base class deletes the layout, when this class's
    // eventFilter no longer exists to receive its events.
    m_layout->extensionButton()->removeEventFilter(this);
}

int RingMenuWidget::spacing() const
{
    return m_layout->spacing();
}

void RingMenuWidget::setSpacing(int spacing)
{
    m_layout->setSpacing(spacing);
}

void RingMenuWidget::setRightAligned(bool rightAligned)
{
    // The layout reads this flag in setGeometry, so a change shows at the next layout pass.
    m_rightAligned = rightAligned;
}

QSize RingMenuWidget::sizeHint() const
{
    return m_layout->sizeHint();
}

QSize RingMenuWidget::minimumSizeHint() const
{
    return m_layout->minimumSize();
}

// The proxy and the current button are dropped before the buttons they point to are deleted. Menus
// and actions are descendants of the buttons and go with them, which leaves every pointer in
// m_shortcuts stale until the table is cleared.
void RingMenuWidget::clearBar()
{
    setFocusProxy(nullptr);
    m_currentButton = nullptr;
    m_layout->clear();
    m_shortcuts.clear();
}

void RingMenuWidget::buildRingMenu(const Pb::ScreenMenu& menu, bool force)
{
    if (!force && compaireMenus(menu, m_menu)) {
        qDebug() << "Duplicate menu ignored.";
        return;
    }
    qDebug() << "BUILDING RING MENU";
    // themeChanged passes m_menu itself, and a protobuf message copied onto itself stays
    // unchanged. From here on the items are read from the member.
    m_menu = menu;
    m_prompt = Protocol::fromLatin1(menu.menu_info());

    bool focusOnBar = false;
    // The layout's items include the extension button, so focus there counts as focus on the bar
    // too. It has to be noted before clearBar() deletes the buttons; the frame then holds the
    // focus until makeButton hands it to the first new button.
    for (int i = 0; i < m_layout->count(); ++i) {
        QWidget* widget = m_layout->itemAt(i)->widget();
        if (widget && widget->hasFocus())
            focusOnBar = true;
    }
    clearBar();
    if (focusOnBar)
        setFocus(Qt::OtherFocusReason);

    // Where each labelled item goes, and so which items open a sub-menu: only an item that
    // receives items of its own does.
    const QVector<int> parents = itemParents(m_menu);
    QVector<bool> opensMenu(parents.size(), false);
    for (const int parent : parents) {
        if (parent >= 0)
            opensMenu[parent] = true;
    }

    // The last object made at each level, and the sub-menu each item opened.
    QHash<int, QObject*> lastAtLevel;
    QHash<int, QMenu*> subMenus;
    const int itemCount = m_menu.menu_item_size();
    for (int i = 0; i < itemCount; ++i) {
        const Pb::ScreenMenu::MenuItem& item = m_menu.menu_item(i);
        const int level = item.level();
        // itemParents leaves out items with no key or a negative level as well. The two filters
        // must agree, or an item could become the parent of others without ever getting a menu.
        if (item.shortcut_key() == 0) {
            qDebug() << "WARNING: Found menu item with no key";
            continue;
        }
        if (level < 0) {
            qWarning() << "RingMenuWidget::buildRingMenu() - menu item of negative level skipped, level:" << level;
            continue;
        }
        const QKeySequence key = KeyMapper::vuSpecialToKeySequence(item.shortcut_key());
        // Exactly one of the two is set from here on: a key sequence for a special key, otherwise
        // the key's code as a character.
        const int accelerator = key.isEmpty() ? item.shortcut_key() : 0;

        if (!item.label().empty()) {
            const QString label = Protocol::fromLatin1(item.label()).trimmed();
            if (level == 0) {
                makeButton(item, i, label, opensMenu.at(i), key, accelerator, &lastAtLevel, &subMenus);
                continue;
            }
            // An item marked NoParent finds no entry here, since subMenus is keyed by item indices
            // from 0 up, and so it is skipped with a warning.
            QMenu* parentMenu = subMenus.value(parents.at(i));
            if (!parentMenu) {
                qWarning() << "RingMenuWidget::buildRingMenu() - menu item without a menu above it skipped:" << label
                           << "Level:" << level;
                continue;
            }
            makeAction(item, i, label, opensMenu.at(i), key, accelerator, parentMenu, &lastAtLevel, &subMenus);
            continue;
        }

        // An item without a label creates nothing; it gives one more key to the last object made
        // at its level, and is dropped if there is none.
        QObject* previous = lastAtLevel.value(level);
        if (previous)
            addKeyToPrevious(item, key, accelerator, previous);
    }
}

QVector<int> RingMenuWidget::itemParents(const Pb::ScreenMenu& menu)
{
    // The labelled items along the path to the item last placed, one per level: an item
    // of level L goes into the one of level L - 1, and ends every deeper path. An item
    // with no such item above it, whatever levels it jumps, goes nowhere.
    QVector<int> parents(menu.menu_item_size(), NoParent);
    // For labelled items of levels 0, 1, 2, 1, 3 the parents become OnTheBar, 0, 1, 0, NoParent.
    // The fourth item cuts the path back to item 0 and itself, so the last one would need a level
    // 2 item that is no longer on it.
    QVector<int> path;
    for (int i = 0; i < menu.menu_item_size(); ++i) {
        const Pb::ScreenMenu::MenuItem& item = menu.menu_item(i);
        const int level = item.level();
        // Skipped items leave the path alone, so an extra key listed between two entries does not
        // separate the second from its parent.
        if (item.shortcut_key() == 0 || level < 0 || item.label().empty())
            continue;
        if (level == 0) {
            parents[i] = OnTheBar;
            path = { i };
        } else if (level <= path.size()) {
            parents[i] = path.at(level - 1);
            path.resize(level);
            path.append(i);
        }
    }
    return parents;
}

// One character can yield several key sequences, and each gets its own entry. insert replaces an
// existing entry, so of two items claiming the same key the later one keeps it.
void RingMenuWidget::addAccelerator(int accelerator, QObject* target)
{
    for (const QKeySequence& key : KeyNames::characterShortcuts(accelerator))
        m_shortcuts.insert(key, target);
}

void RingMenuWidget::makeButton(const Pb::ScreenMenu::MenuItem& item, int index, const QString& label, bool opensMenu,
                                const QKeySequence& key, int accelerator, QHash<int, QObject*>* lastAtLevel,
                                QHash<int, QMenu*>* subMenus)
{
    auto* button = new RingMenuButton(label, this);
    button->setObjectName(QStringLiteral("ringButton"));
    m_layout->addButton(button);
    if (opensMenu) {
        auto* menu = new QMenu(button);
        menu->setObjectName(QStringLiteral("ringButtonMenu"));
        button->setMenu(menu);
        // QMenu passes triggers from nested menus up through its parent menus, so this one
        // connection serves every depth. A button that opens a menu has no clicked connection and
        // reports nothing itself.
        connect(menu, &QMenu::triggered, this, &RingMenuWidget::actionTriggeredPriv);
        subMenus->insert(index, menu);
    } else {
        connect(button, &QAbstractButton::clicked, this, &RingMenuWidget::buttonClickedPriv);
    }

    lastAtLevel->insert(0, button);
    if (!key.isEmpty()) {
        m_shortcuts.insert(key, button);
        button->setShortcut(key);
    }
    if (accelerator) {
        addAccelerator(accelerator, button);
        button->setAcceleratorKey(accelerator);
    }
    button->installEventFilter(this);
    button->setProperty(kKeyValueProperty, item.shortcut_key());
    if (item.has_comment())
        button->setToolTipText(replaceSpecialKeys(item.comment()));

    // The first button made after clearBar() becomes the current one and the bar's focus proxy;
    // eventFilter moves both as the focus moves.
    if (!m_currentButton) {
        // Asked before the proxy is set: with a proxy, hasFocus() speaks of the proxy.
        const bool barHasFocus = hasFocus();
        m_currentButton = button;
        setFocusProxy(button);
        if (barHasFocus)
            button->setFocus(Qt::OtherFocusReason);
    }

    qDebug() << "**   Ring Menu label:" << label << "  icon:" << Protocol::fromLatin1(item.icon())
             << (opensMenu ? " IS menu " : " not menu ") << " shotcut key:" << item.shortcut_key();
}

void RingMenuWidget::makeAction(const Pb::ScreenMenu::MenuItem& item, int index, const QString& label, bool opensMenu,
                                const QKeySequence& key, int accelerator, QMenu* parentMenu,
                                QHash<int, QObject*>* lastAtLevel, QHash<int, QMenu*>* subMenus)
{
    const int level = item.level();
    QAction* action = nullptr;
    if (opensMenu) {
        // The parent menu must own the nested one: its triggers climb that chain to the bar
        // button's menu, and deleting the button deletes the whole tree.
        auto* menu = new QMenu(label, parentMenu);
        action = parentMenu->addMenu(menu);
        subMenus->insert(index, menu);
    } else {
        action = parentMenu->addAction(label);
    }

    // The action that opens a sub-menu is recorded too, so a following item without a label can
    // give it a key.
    lastAtLevel->insert(level, action);
    if (!key.isEmpty()) {
        m_shortcuts.insert(key, action);
        action->setShortcut(key);
    }
    if (accelerator)
        action->setText(KeyNames::markCharacter(action->text(), accelerator));
    // Computed from the position in the full list, where skipped and unlabelled items count too:
    // item 4 at level 1 stores 3.
    action->setProperty(kKeyValueProperty, index - level);

    qDebug() << "**   Ring Menu label:" << label << " is Action, "
             << " shortcut key:" << item.shortcut_key() << " vuValue" << index - level
             << Protocol::fromLatin1(item.icon());
}

void RingMenuWidget::addKeyToPrevious(const Pb::ScreenMenu::MenuItem& item, const QKeySequence& key, int accelerator,
                                      QObject* previous)
{
    // The object's earlier table entries stay, so both the old and the new character reach it. The
    // shortcut set on a button or action below, by contrast, replaces the previous one.
    if (accelerator)
        addAccelerator(accelerator, previous);

    if (auto* button = qobject_cast<RingMenuButton*>(previous)) {
        qDebug() << "menu item without label - assigning key (" << item.shortcut_key() << ")"
                 << "to previous button" << button->text() << "Level:" << item.level();
        if (!key.isEmpty())
            button->setShortcut(key);
        if (accelerator)
            button->setAcceleratorKey(accelerator);
    } else if (auto* action = qobject_cast<QAction*>(previous)) {
        qDebug() << "menu item without label - assigning key (" << item.shortcut_key() << ")"
                 << "to previous action" << action->text() << "Level:" << item.level();
        if (!key.isEmpty())
            action->setShortcut(key);
        // Menus show their texts plainly, so the letter is marked as a menu mnemonic.
        if (accelerator)
            action->setText(KeyNames::markCharacter(action->text(), accelerator));
    } else {
        qWarning() << "No action found!!! menu item without label when assigning key (" << item.shortcut_key() << ")";
    }
}

bool RingMenuWidget::processKey(const QKeySequence& key)
{
    // An unknown key gives null, which fails both casts, and the false result lets eventFilter go
    // on to its navigation keys. A listener may rebuild the bar during click() or activate(), so
    // the target must not be used after either call.
    QObject* target = m_shortcuts.value(key);
    if (auto* button = qobject_cast<RingMenuButton*>(target)) {
        button->setFocus(Qt::OtherFocusReason);
        button->click();
        return true;
    }
    if (auto* action = qobject_cast<QAction*>(target)) {
        action->activate(QAction::Trigger);
        return true;
    }
    return false;
}

bool RingMenuWidget::setFocusByKey(const QKeySequence& key)
{
    auto* button = qobject_cast<RingMenuButton*>(m_shortcuts.value(key));
    if (!button)
        return false;
    button->setFocus(Qt::OtherFocusReason);
    return true;
}

void RingMenuWidget::buttonClickedPriv()
{
    // Relies on sender(), so it works only as a slot. For a choice from the extension menu the
    // sender is still the button, because the action is connected to the button's signal.
    if (auto* button = qobject_cast<RingMenuButton*>(sender()))
        emit itemTriggered(false, button->property(kKeyValueProperty).toInt());
}

void RingMenuWidget::actionTriggeredPriv(QAction* action)
{
    qDebug() << "------ RingMenuWidget::actionTriggeredPriv";
    emit itemTriggered(true, action->property(kKeyValueProperty).toInt());
}

void RingMenuWidget::themeChanged()
{
    // Forced, because the same menu would otherwise be ignored as a duplicate.
    buildRingMenu(m_menu, true);
}

void RingMenuWidget::focusInEvent(QFocusEvent* event)
{
    QFrame::focusInEvent(event);
    // Without a current button, as during a rebuild, the frame keeps the focus itself.
    if (m_currentButton)
        m_currentButton->setFocus(Qt::OtherFocusReason);
}

bool RingMenuWidget::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt deliver the key as an ordinary key press, which
        // eventFilter passes to processKey, instead of firing a matching shortcut first.
        if (m_shortcuts.contains(KeyNames::sequenceOf(static_cast<QKeyEvent*>(event)))) {
            event->accept();
            return true;
        }
    }
    return QFrame::event(event);
}

bool RingMenuWidget::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        // The extension button fails this cast, so while it has the focus the last ring button
        // stays current.
        if (auto* button = qobject_cast<RingMenuButton*>(watched)) {
            m_currentButton = button;
            setFocusProxy(button);
            emit focusedTooltipChanged(button->toolTipText());
        }
        return false;
    case QEvent::FocusOut:
        emit focusedTooltipChanged(QString());
        return false;
    case QEvent::KeyPress: {
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        // The table comes first, so a menu item bound to Return, Tab or an arrow key wins over the
        // navigation below.
        if (processKey(KeyNames::sequenceOf(keyEvent)))
            return true;
        switch (keyEvent->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (m_currentButton)
                m_currentButton->click();
            return true;
        // Tab and Backtab act like the arrows, and returning true keeps Qt from moving the focus
        // out of the bar.
        case Qt::Key_Left:
        case Qt::Key_Backtab:
            m_layout->moveFocusLeft();
            return true;
        case Qt::Key_Right:
        case Qt::Key_Tab:
            m_layout->moveFocusRight();
            return true;
        default:
            return false;
        }
    }
    default:
        return QFrame::eventFilter(watched, event);
    }
}

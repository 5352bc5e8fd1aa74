/*
 * Arranges the buttons in one row and moves those that do not fit into a menu. m_buttons keeps the
 * order of the bar, while m_items holds the layout items that Qt walks; the extension button
 * appears only in the latter. setGeometry measures, places, and then shows or hides, and the focus
 * methods read the hidden state it leaves to find the next stop. The layout owns the buttons as
 * well as their items.
 */
#include "classic/RingMenuLayout.h"

#include "base/KeyNames.h"
#include "classic/RingMenuButton.h"
#include "classic/RingMenuWidget.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

RingMenuLayout::RingMenuLayout(RingMenuWidget* parent)
    : QLayout(parent)
    , m_ringMenu(parent)
{
    setSizeConstraint(QLayout::SetMinimumSize);

    m_extensionButton = new QPushButton();
    m_extensionButton->setObjectName(QStringLiteral("RingMenuExtensionButton"));
    m_extensionMenu = new QMenu(parent);
    m_extensionButton->setMenu(m_extensionMenu);
    // addWidget reparents the button to the ring menu and stores its item through addItem. It
    // stays out of m_buttons, so clear() does not touch it.
    addWidget(m_extensionButton);
    m_extensionButton->installEventFilter(parent);
}

RingMenuLayout::~RingMenuLayout()
{
    clear();
    // The item goes before its widget, so that no item is left pointing at a deleted button.
    removeWidgetItem(m_extensionButton);
    delete m_extensionButton;
    qDeleteAll(m_items);
    m_items.clear();
}

void RingMenuLayout::removeWidgetItem(QWidget* widget)
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i)->widget() == widget) {
            delete m_items.takeAt(i);
            return;
        }
    }
}

void RingMenuLayout::addButton(RingMenuButton* button)
{
    m_buttons.append(button);
    addWidget(button);
}

void RingMenuLayout::clear()
{
    // The member list is emptied first: deleting a focused button can send events, and code run by
    // them must not find deleted buttons in it.
    const QList<RingMenuButton*> buttons = m_buttons;
    m_buttons.clear();
    for (RingMenuButton* button : buttons) {
        removeWidgetItem(button);
        delete button;
    }
}

void RingMenuLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

int RingMenuLayout::count() const
{
    return m_items.size();
}

QLayoutItem* RingMenuLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* RingMenuLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QSize RingMenuLayout::sizeHint() const
{
    return minimumSize();
}

QSize RingMenuLayout::minimumSize() const
{
    const int gap = spacing();
    int width = 0;
    int height = m_extensionButton->sizeHint().height();
    // The height counts hidden buttons too, so the row does not change height as buttons move to
    // the menu. The width covers the first three: five buttons of 50 with no gap and an extension
    // button of 20 need 170.
    for (int i = 0; i < m_buttons.size(); ++i) {
        const QSize hint = m_buttons.at(i)->sizeHint();
        height = qMax(height, hint.height());
        if (i < m_visibleMinimum)
            width += (i > 0 ? gap : 0) + hint.width();
    }
    if (m_buttons.size() > m_visibleMinimum)
        width += gap + m_extensionButton->sizeHint().width();

    const QMargins margins = contentsMargins();
    return QSize(width + margins.left() + margins.right(), height + margins.top() + margins.bottom());
}

void RingMenuLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    m_extensionMenu->clear();
    if (m_buttons.isEmpty())
        return;

    const QRect area = rect.marginsRemoved(contentsMargins());
    const int x0 = area.left();
    const int right = area.right();
    const int gap = spacing();
    const int extensionWidth = m_extensionButton->sizeHint().width();

    // Exclusive right end of the room for buttons.
    int limit = right + 1;
    bool overflow = false;
    // One button too many also costs the room of the extension button. With 200 pixels, no gap,
    // four buttons of 60 and an extension button of 30, the fourth would end at 240, so the limit
    // drops to 170 and the third, ending at 180, goes as well.
    for (int i = 0, x = x0; i < m_buttons.size(); ++i) {
        const int w = m_buttons.at(i)->sizeHint().width();
        if (x + w > limit) {
            overflow = true;
            limit = right - extensionWidth + 1;
            break;
        }
        x += w + gap;
    }

    int offset = 0;
    if (m_ringMenu->rightAligned()) {
        int x = x0;
        int end = x0;
        bool allFit = true;
        for (RingMenuButton* button : qAsConst(m_buttons)) {
            const int w = button->sizeHint().width();
            if (x + w > limit) {
                allFit = false;
                break;
            }
            end = x + w;
            x += w + gap;
        }
        // On overflow x is where the first button left out would start, so the gap before the
        // extension button is kept. In the example above the shift is 170 - 120 = 50.
        offset = allFit ? limit - end : limit - x;
    }

    QList<QWidget*> toHide;
    QList<QWidget*> toShow;
    for (int i = 0, x = x0; i < m_buttons.size(); ++i) {
        RingMenuButton* button = m_buttons.at(i);
        const int w = button->sizeHint().width();
        if (x + w <= limit) {
            button->setGeometry(QRect(x + offset, area.top(), w, area.height()));
            if (button->isHidden())
                toShow.append(button);
        } else {
            if (!button->isHidden())
                toHide.append(button);
            QAction* action = m_extensionMenu->addAction(
                button->icon(), KeyNames::markCharacter(button->text(), button->acceleratorKey()));
            action->setShortcut(button->shortcut());
            // The action emits the button's own clicked signal, so a choice here is reported as if
            // the hidden button had been clicked.
            connect(action, &QAction::triggered, button, &QAbstractButton::clicked);
            // setMenu takes no ownership, so clearing the extension menu on the next pass leaves
            // the button's menu alive.
            if (button->menu())
                action->setMenu(button->menu());
        }
        // x also advances past buttons that do not fit, so a narrower one further on cannot slip
        // back into the row.
        x += w + gap;
    }

    if (overflow) {
        m_extensionButton->setGeometry(QRect(right - extensionWidth + 1, area.top(), extensionWidth, area.height()));
        if (m_extensionButton->isHidden())
            toShow.append(m_extensionButton);
    } else if (!m_extensionButton->isHidden()) {
        toHide.append(m_extensionButton);
    }

    // Visibility changes last, because hiding a widget can move the focus and either change can
    // request another layout.
    for (QWidget* widget : qAsConst(toHide))
        widget->hide();
    for (QWidget* widget : qAsConst(toShow))
        widget->show();
}

int RingMenuLayout::indexOfFocusedButton() const
{
    for (int i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons.at(i)->hasFocus())
            return i;
    }
    return -1;
}

RingMenuButton* RingMenuLayout::lastVisibleButton() const
{
    for (int i = m_buttons.size() - 1; i >= 0; --i) {
        if (!m_buttons.at(i)->isHidden())
            return m_buttons.at(i);
    }
    return nullptr;
}

void RingMenuLayout::moveFocusRight()
{
    QWidget* target = nullptr;
    RingMenuButton* first = m_buttons.isEmpty() ? nullptr : m_buttons.first();
    const bool extensionShown = !m_extensionButton->isHidden();
    if (m_extensionButton->hasFocus()) {
        if (first && !first->isHidden())
            target = first;
    } else {
        const int i = indexOfFocusedButton();
        if (i < 0)
            return;
        // A hidden neighbour is in the extension menu, so the focus goes to the extension button,
        // or back to the first button if that is hidden too.
        if (i + 1 < m_buttons.size() && !m_buttons.at(i + 1)->isHidden())
            target = m_buttons.at(i + 1);
        else
            target = extensionShown ? static_cast<QWidget*>(m_extensionButton) : first;
    }
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

void RingMenuLayout::moveFocusLeft()
{
    QWidget* target = nullptr;
    if (m_extensionButton->hasFocus()) {
        target = lastVisibleButton();
    } else {
        const int i = indexOfFocusedButton();
        if (i < 0)
            return;
        if (i == 0)
            target = !m_extensionButton->isHidden() ? static_cast<QWidget*>(m_extensionButton) : lastVisibleButton();
        else
            target = m_buttons.at(i - 1);
    }
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

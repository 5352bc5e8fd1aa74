#pragma once

#include <QLayout>
#include <QList>

class QMenu;
class QPushButton;
class RingMenuButton;
class RingMenuWidget;

// The ring menu's single row of buttons. The row never wraps: from the first button that
// does not fit, every button is hidden and offered instead as an action of the extension
// button's menu at the right end of the row, rebuilt on every layout pass. Focus moves
// along the row and wraps through the extension button.
class RingMenuLayout : public QLayout
{
public:
    explicit RingMenuLayout(RingMenuWidget* parent);
    ~RingMenuLayout() override;

    void addButton(RingMenuButton* button);
    // Deletes every button; the extension button stays.
    void clear();

    void moveFocusRight();
    void moveFocusLeft();

    QList<RingMenuButton*> buttons() const { return m_buttons; }
    QPushButton* extensionButton() const { return m_extensionButton; }
    QMenu* extensionMenu() const { return m_extensionMenu; }

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    void removeWidgetItem(QWidget* widget);
    int indexOfFocusedButton() const;
    RingMenuButton* lastVisibleButton() const;

    RingMenuWidget* m_ringMenu;
    QList<RingMenuButton*> m_buttons;
    QList<QLayoutItem*> m_items;
    QPushButton* m_extensionButton = nullptr;
    QMenu* m_extensionMenu = nullptr;
    int m_visibleMinimum = 3;
};

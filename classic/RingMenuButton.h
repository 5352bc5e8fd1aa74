#pragma once

#include <QIcon>
#include <QPushButton>
#include <QString>

class QHBoxLayout;
class QLabel;
class QMenu;

// One button of the ring menu's bar. It draws itself from child labels (icon, item text
// with its accelerator letter underlined, the key name of its shortcut, a chevron when it
// opens a menu); the push button's own text stays empty. setText, setIcon, setShortcut and
// setMenu hide the base functions of the same names so that the labels follow.
class RingMenuButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)

public:
    explicit RingMenuButton(const QString& text, QWidget* parent = nullptr);

    QString text() const { return m_labelText; }
    void setText(const QString& text);

    int acceleratorKey() const { return m_acceleratorKey; }
    void setAcceleratorKey(int key);

    QIcon icon() const { return m_icon; }
    void setIcon(const QIcon& icon);

    void setShortcut(const QKeySequence& key);
    void setMenu(QMenu* menu);

    QString toolTipText() const { return m_toolTipText; }
    void setToolTipText(const QString& text) { m_toolTipText = text; }

    QSize sizeHint() const override;

public slots:
    void updateLabel();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showFocusedLook(bool focused);

    QString m_toolTipText;
    QString m_labelText;
    QIcon m_icon;
    QIcon m_menuIndicatorIcon;
    int m_acceleratorKey = 0;
    QHBoxLayout* m_layout = nullptr;
    QLabel* m_iconLabel = nullptr;
    QLabel* m_textLabel = nullptr;
    QLabel* m_shortcutLabel = nullptr;
    QLabel* m_menuIndicatorLabel = nullptr;
};

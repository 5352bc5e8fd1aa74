/*
 * Builds a push button's face from child labels in a horizontal layout and keeps them in step with
 * its state. The icon and text labels always exist; the shortcut and chevron labels are created on
 * demand and deleted when the shortcut or menu is cleared, so their pointers are tested before
 * use. Text and accelerator changes both go through updateLabel(), and focus changes through
 * showFocusedLook(), since child labels do not take on the button's focus colours by themselves.
 */
#include "classic/RingMenuButton.h"

#include "base/IconLoader.h"
#include "base/KeyNames.h"
#include "base/ServerText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>

namespace {

const QSize kPixmapSize(24, 24);

} // namespace

RingMenuButton::RingMenuButton(const QString& text, QWidget* parent)
    : QPushButton(parent)
    , m_labelText(text)
    , m_menuIndicatorIcon(IconLoader::loadIcon(QStringLiteral(":/icons/chevron-down_white.svg")))
{
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(8, 8, 8, 8);
    m_layout->setSpacing(4);

    m_iconLabel = new QLabel(this);
    m_layout->addWidget(m_iconLabel);

    m_textLabel = new QLabel(this);
    m_textLabel->setObjectName(QStringLiteral("ringMenuText"));
    // Without text interaction the label ignores mouse presses, which then reach the button.
    m_textLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    // Set explicitly because the text is always escaped: taken as plain text, its entities would
    // show literally.
    m_textLabel->setTextFormat(Qt::RichText);
    m_layout->addWidget(m_textLabel);

    updateLabel();
}

void RingMenuButton::setText(const QString& text)
{
    m_labelText = text;
    updateLabel();
}

void RingMenuButton::setAcceleratorKey(int key)
{
    m_acceleratorKey = key;
    updateLabel();
}

void RingMenuButton::updateLabel()
{
    // The label text is the server's; only the underline is markup. While the text is
    // escaped, two private-use characters stand for the underline (a Latin-1 text from the
    // server cannot hold them).
    const QString before(QChar(0xE000));
    const QString after(QChar(0xE001));
    QString shown = ServerText::escaped(KeyNames::markCharacter(m_labelText, m_acceleratorKey, before, after));
    // The tags go in only after escaping, or they would be escaped too. With the S of "Save"
    // marked, the label gets "<u>S</u>ave".
    shown.replace(before, QLatin1String("<u>")).replace(after, QLatin1String("</u>"));
    m_textLabel->setText(shown);
}

void RingMenuButton::setIcon(const QIcon& icon)
{
    m_icon = icon;
    m_iconLabel->setPixmap(m_icon.pixmap(kPixmapSize, QIcon::Normal, QIcon::Off));
}

void RingMenuButton::setShortcut(const QKeySequence& key)
{
    // The base class registers the key; the label below only displays it.
    QAbstractButton::setShortcut(key);
    if (key.isEmpty()) {
        delete m_shortcutLabel;
        m_shortcutLabel = nullptr;
        return;
    }
    if (!m_shortcutLabel) {
        m_shortcutLabel = new QLabel(this);
        m_shortcutLabel->setObjectName(QStringLiteral("ringMenuShortcut"));
        // Index 2 is right after icon and text, so the key name stands before the chevron even
        // when the menu was set first.
        m_layout->insertWidget(2, m_shortcutLabel);
    }
    m_shortcutLabel->setText(key.toString(QKeySequence::NativeText));
}

void RingMenuButton::setMenu(QMenu* menu)
{
    // The button does not take ownership of the menu.
    QPushButton::setMenu(menu);
    if (!menu) {
        delete m_menuIndicatorLabel;
        m_menuIndicatorLabel = nullptr;
        return;
    }
    if (!m_menuIndicatorLabel) {
        m_menuIndicatorLabel = new QLabel(this);
        m_menuIndicatorLabel->setPixmap(m_menuIndicatorIcon.pixmap(kPixmapSize, QIcon::Normal));
        m_layout->addWidget(m_menuIndicatorLabel);
    }
}

// The base hint would measure the button's own empty text. The layout's hint already holds its
// 8-pixel margins, so only the widget's are added: 100x40 with margins of 2 gives 104x44.
QSize RingMenuButton::sizeHint() const
{
    const QMargins margins = contentsMargins();
    return m_layout->sizeHint() + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void RingMenuButton::focusInEvent(QFocusEvent* event)
{
    QPushButton::focusInEvent(event);
    showFocusedLook(true);
}

void RingMenuButton::focusOutEvent(QFocusEvent* event)
{
    QPushButton::focusOutEvent(event);
    showFocusedLook(false);
}

// Redraws the pixmaps in the active or normal icon mode and switches the palette roles. Unfocused,
// the shortcut goes back to ButtonText but the item text to Text.
void RingMenuButton::showFocusedLook(bool focused)
{
    const QIcon::Mode mode = focused ? QIcon::Active : QIcon::Normal;
    m_iconLabel->setPixmap(m_icon.pixmap(kPixmapSize, mode, QIcon::Off));
    m_textLabel->setForegroundRole(focused ? QPalette::BrightText : QPalette::Text);
    if (m_shortcutLabel)
        m_shortcutLabel->setForegroundRole(focused ? QPalette::BrightText : QPalette::ButtonText);
    if (m_menuIndicatorLabel)
        m_menuIndicatorLabel->setPixmap(m_menuIndicatorIcon.pixmap(kPixmapSize, mode));
}

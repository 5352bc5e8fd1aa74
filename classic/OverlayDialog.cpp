/*
 * Turns the options of a dialog message into a row of push buttons and reports the key of the
 * clicked one through buttonPressed. Each button carries its key in a dynamic property, which lets
 * a single slot serve them all by reading it back from the sender. The title, text and buttons are
 * in place before the parts are registered and fitBox is called, because the size depends on them.
 */
#include "classic/OverlayDialog.h"

#include "base/KeyNames.h"
#include "base/ServerText.h"
#include "classic/OverlayBoxFit.h"
#include "connection/ProtocolUtil.h"
#include "ui_OverlayDialog.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPushButton>

namespace {

const char* const kKeyProperty = "vuKeyValue";
// The box's frame and the margins of the row of buttons.
constexpr int kRowReserve = 2 + 16 + 16;

} // namespace

OverlayDialog::OverlayDialog(const Pb::Dialog& message, QWidget* parent)
    : AbstractDraggableOverlay(parent)
    , m_form(new Ui::OverlayDialog)
{
    m_form->setupUi(this);
    setWidget(m_form->dialogBox);

    auto* row = static_cast<QBoxLayout*>(m_form->dialogButtonBox->layout());
    // The stretch goes in before the buttons and takes the spare width, so they gather at the far
    // end of the row.
    row->addStretch(1);

    QPushButton* focusButton = nullptr;
    for (int i = 0; i < message.option_size(); ++i) {
        const Pb::Dialog::Option& option = message.option(i);
        const int key = option.key();
        auto* button = new QPushButton(KeyNames::markCharacter(Protocol::fromLatin1(option.text()), key),
                                       m_form->dialogButtonBox);
        // Set after the text, because a button takes a shortcut from an ampersand in its text;
        // this one replaces it. A character key of 89 gives the shortcut Y.
        if (KeyNames::isCharacterCode(key))
            button->setShortcut(QKeySequence(QString(QChar(key))));
        button->setFocusPolicy(Qt::StrongFocus);
        button->setProperty(kKeyProperty, key);
        // The default choice is a position among the options, not a key. If it is absent or
        // matches no position, no button gets the focus here.
        if (message.has_default_choice() && message.default_choice() == i)
            focusButton = button;
        row->addWidget(button);
        m_buttons.append(button);
        connect(button, &QPushButton::clicked, this, &OverlayDialog::p_buttonPushed);
    }

    // Connected before the first title is set, so that the slot can pick that one up as well.
    connect(this, &AbstractOverlay::titleTextChanged, this, &OverlayDialog::p_titleTextChanged);
    setTitleText(Protocol::fromLatin1(message.title()));
    ServerText::setPlain(m_form->dialogText, Protocol::fromLatin1(message.prompt()));

    if (focusButton) {
        setFocusProxy(focusButton);
        focusButton->setFocus(Qt::OtherFocusReason);
    }
    boxFit()->addLine(m_form->formTitle);
    boxFit()->addParagraph(m_form->dialogText);
    boxFit()->addRow(m_form->dialogButtonBox);
    fitBox();
}

OverlayDialog::~OverlayDialog() = default;

void OverlayDialog::sizeBox()
{
    // No one option is wider than the page; many of them scroll sideways.
    OverlayBoxFit::elideButtons(m_buttons, room().width() - kRowReserve);
    // Taken after the buttons are elided, as their widths enter the size hint. In a room 600 wide,
    // the reserve of 34 leaves a button at most 566.
    m_form->dialogBox->resize(m_form->dialogBox->sizeHint());
}

void OverlayDialog::keyPressEvent(QKeyEvent* event)
{
    // Every key ends here, so none reaches the form page under the dialog.
    event->accept();
    // The keypad's Enter has a code of its own, Key_Enter, and is dropped here.
    if (event->key() != Qt::Key_Return)
        return;
    // The property tells an option button from other widgets that may hold the focus.
    auto* button = qobject_cast<QPushButton*>(focusWidget());
    if (button && button->property(kKeyProperty).isValid())
        button->click();
}

void OverlayDialog::p_buttonPushed()
{
    if (auto* button = qobject_cast<QPushButton*>(sender()))
        emit buttonPressed(button->property(kKeyProperty).toInt());
}

void OverlayDialog::p_titleTextChanged(const QString& text)
{
    ServerText::setPlain(m_form->formTitle, text);
    setWindowTitle(text);
}

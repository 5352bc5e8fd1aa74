/*
 * Turns a dialog message into a list of buttons and reports the choice as one key number through
 * selectionClicked(). A mouse click and a character shortcut take the same path, through the
 * button to p_selectionClicked(), which reads the number back from the button; cancelling sends
 * the abort key by the same signal. The box stays up after a choice until its owner removes it.
 */
#include "classic/OverlaySelectorDialog.h"

#include "base/KeyNames.h"
#include "base/ServerText.h"
#include "classic/OverlayBoxFit.h"
#include "connection/ProtocolUtil.h"
#include "ui_OverlaySelectorDialog.h"

#include <QFont>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kAbortKey = 2000;
constexpr int kPageReserve = 232;
// The box's frame, the list's margins and its scroll bar.
constexpr int kListWidthReserve = 2 + 16 + 16 + 16;

} // namespace

OverlaySelectorDialog::OverlaySelectorDialog(const Pb::Dialog& message, QWidget* parent)
    : AbstractDraggableOverlay(parent)
    , m_form(new Ui::OverlaySelectorDialog)
{
    m_form->setupUi(this);
    setWidget(m_form->selectionBox);
    if (message.allow_cancel())
        connect(m_form->cancelButton, &QPushButton::clicked, this, [this] { emit selectionClicked(kAbortKey); });
    else
        m_form->cancelButton->hide();

    QFont capitalised;
    capitalised.setCapitalization(QFont::Capitalize);
    auto* layout = new QVBoxLayout;
    layout->setSpacing(8);
    layout->setContentsMargins(16, 8, 16, 16);

    QPushButton* focusButton = nullptr;
    for (const Pb::Dialog::Option& option : message.option()) {
        const int key = option.key();
        // The font only raises the first letter of a word, so the text is lowered first: "PRINT
        // LIST" shows as "Print List".
        auto* button = new QPushButton(KeyNames::markCharacter(Protocol::fromLatin1(option.text()).toLower(), key));
        button->setProperty("vuKeyValue", key);
        button->setFont(capitalised);
        // The presence test keeps an unset default from matching an option by its default value.
        // If several options share the key, the first gets the focus.
        if (message.has_default_choice() && message.default_choice() == key && !focusButton)
            focusButton = button;
        for (const QKeySequence& code : KeyNames::characterShortcuts(key)) {
            auto* shortcut = new QShortcut(code, this);
            // Works wherever the focus is in the window, and goes with the overlay, its parent.
            shortcut->setContext(Qt::WindowShortcut);
            connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
        }
        layout->addWidget(button);
        m_options.append(button);
        connect(button, &QPushButton::clicked, this, &OverlaySelectorDialog::p_selectionClicked);
    }
    m_form->contentWidget->setLayout(layout);
    // As a proxy the button keeps the focus when the page focuses the overlay.
    if (focusButton) {
        setFocusProxy(focusButton);
        focusButton->setFocus(Qt::OtherFocusReason);
    }

    connect(this, &AbstractOverlay::titleTextChanged, m_form->formTitle,
            [label = m_form->formTitle](const QString& text) { ServerText::setPlain(label, text); });
    setTitleText(Protocol::fromLatin1(message.title()));
    ServerText::setPlain(m_form->formPrompt, Protocol::fromLatin1(message.prompt()));
    boxFit()->addLine(m_form->formTitle);
    boxFit()->addParagraph(m_form->formPrompt);
    fitBox();
}

OverlaySelectorDialog::~OverlaySelectorDialog() = default;

void OverlaySelectorDialog::sizeBox()
{
    // Must precede the size hint below, which depends on the button texts as elided.
    OverlayBoxFit::elideButtons(m_options, room().width() - kListWidthReserve);
    const QSize content = m_form->contentWidget->sizeHint();
    m_form->scrollArea->setMinimumWidth(content.width());
    // Options 400 pixels high in a room of 300 get a minimum of 300, and the rest is reached by
    // scrolling.
    m_form->scrollArea->setMinimumHeight(std::min(content.height(), roomOnPage(QSize(0, kPageReserve)).height()));
    m_form->selectionBox->adjustSize();
}

void OverlaySelectorDialog::p_selectionClicked()
{
    // sender() is set only while a signal is being delivered; a direct call would emit nothing.
    if (auto* button = qobject_cast<QPushButton*>(sender()))
        emit selectionClicked(button->property("vuKeyValue").toInt());
}

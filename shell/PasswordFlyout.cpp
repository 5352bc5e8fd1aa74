/*
 * Builds the access-code prompt and checks the typed code against the hash it was given. Enter in
 * the field clicks the button, so both ways lead to okayClicked(). A match emits passwordGood()
 * and then closes the prompt, while a mismatch marks the field and waits for another try.
 */
#include "shell/PasswordFlyout.h"

#include "base/StyleManager.h"
#include "base/UiHelpers.h"

#include <QAction>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

SingleFlyout<PasswordFlyout> PasswordFlyout::s_instance;

PasswordFlyout::PasswordFlyout(const QModelIndex& index, const QString& hash)
    : Flyout(nullptr, false)
    , m_codeField(new QLineEdit(this))
    , m_index(index)
    , m_hash(hash)
{
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(8);
    layout->setContentsMargins(8, 8, 8, 8);
    m_codeField->setEchoMode(QLineEdit::Password);
    m_codeField->setPlaceholderText(tr("Enter Access Code"));
    m_codeField->setMinimumWidth(200);
    auto* okayButton = new QPushButton(this);
    okayButton->setObjectName(QStringLiteral("okayButton"));
    layout->addWidget(m_codeField);
    layout->addWidget(okayButton);
    connect(m_codeField, &QLineEdit::returnPressed, okayButton, &QPushButton::click);
    connect(okayButton, &QPushButton::clicked, this, &PasswordFlyout::okayClicked);
    // Focus given to the flyout itself lands in the field.
    setFocusProxy(m_codeField);
    m_codeField->setFocus();
}

PasswordFlyout::~PasswordFlyout()
{
    s_instance.release(this);
}

PasswordFlyout* PasswordFlyout::showFlyout(const QModelIndex& index, const QString& hash, const QRect& anchor)
{
    s_instance.clear();
    auto* flyout = new PasswordFlyout(index, hash);
    s_instance.replace(flyout);
    flyout->flyout(anchor);
    flyout->m_codeField->setFocus();
    return flyout;
}

void PasswordFlyout::hideFlyout()
{
    s_instance.clear();
}

void PasswordFlyout::okayClicked()
{
    if (testPassord(m_hash, m_codeField->text())) {
        // A receiver may delete this prompt while it handles the signal, so members are touched
        // afterwards only if self still points to it.
        QPointer<PasswordFlyout> self(this);
        emit passwordGood(m_index);
        if (!self)
            return;
        // The receiver may have opened the next prompt; that one stays current.
        s_instance.release(this);
        hide();
        // Not deleted directly: this slot runs inside the clicked signal of a button that is a
        // child of the prompt.
        deleteLater();
        return;
    }
    // Done at the first wrong code only, since each addAction() would put one more icon into the
    // field.
    if (!m_warned) {
        m_warned = true;
        m_codeField->setStyleSheet(QStringLiteral("color: %1;border: 1px solid %2;background-color: %3;")
                                       .arg(StyleManager::varValue(QStringLiteral("color_field_warning_text")),
                                            StyleManager::varValue(QStringLiteral("color_field_warning_border")),
                                            StyleManager::varValue(QStringLiteral("color_field_warning_bg"))));
        m_codeField->addAction(QIcon(QStringLiteral("theme:alert_red.svg")), QLineEdit::TrailingPosition);
    }
    m_codeField->selectAll();
    m_codeField->setFocus();
}

/*
 * Edits a text blob over the page and reports the outcome through accepted or rejected. The
 * constructor places the editor and loads the text before it connects the signals, so loading does
 * not count as an edit. From then on the document's modified state drives both m_modified and the
 * Save button.
 */
#include "classic/OverlayBlobEdit.h"

#include "ui_OverlayBlobEdit.h"

#include "connection/Latin1Refusal.h"
#include "connection/ProtocolUtil.h"

#include <QDebug>
#include <QKeyEvent>

#include <algorithm>

OverlayBlobEdit::OverlayBlobEdit(const QString& blob, bool readOnly, QPoint fieldPosition, QWidget* parent)
    : AbstractOverlay(parent)
    , m_form(new Ui::OverlayBlobEdit)
    , m_readOnly(readOnly)
{
    m_form->setupUi(this);
    // The spacer pushes the editor down to the field: a field 120 pixels below the overlay's top
    // gives a spacer of 120, one above the top gives 0.
    const QPoint local = mapFromGlobal(fieldPosition);
    m_form->topSpacer->changeSize(20, std::max(0, local.y()), QSizePolicy::Minimum, QSizePolicy::Preferred);
    // Changing a spacer's size does not make its layout recompute; invalidating it does.
    m_form->gridLayout_2->invalidate();

    m_form->textEdit->setReadOnly(m_readOnly);
    m_form->textEdit->setPlainText(blob);
    // The page focuses the overlay when it opens it: typing goes into the text.
    setFocusProxy(m_form->textEdit);

    connect(m_form->textEdit, &QPlainTextEdit::modificationChanged, this, &OverlayBlobEdit::p_modificationChanged);
    connect(m_form->wideCheckbox, &QCheckBox::toggled, this, &OverlayBlobEdit::p_wideToggled);
    connect(m_form->closeButton, &QPushButton::clicked, this, &OverlayBlobEdit::rejected);

    if (m_readOnly) {
        m_form->formMenuLayout->hide();
        m_form->closeButton->setDefault(true);
    } else {
        m_form->saveButton->setEnabled(false);
        connect(m_form->cancelButton, &QPushButton::clicked, this, &OverlayBlobEdit::rejected);
        connect(m_form->saveButton, &QPushButton::clicked, this, &OverlayBlobEdit::p_saveClicked);
    }
    // Checked only after toggled is connected, so that the change of state runs p_wideToggled and
    // sets the column stretches.
    m_form->wideCheckbox->setChecked(true);
}

OverlayBlobEdit::~OverlayBlobEdit() = default;

void OverlayBlobEdit::p_modificationChanged(bool modified)
{
    m_modified = modified;
    // Undoing every edit clears the modified state too, which disables Save again.
    m_form->saveButton->setEnabled(modified && !m_readOnly);
}

void OverlayBlobEdit::p_wideToggled(bool wide)
{
    m_form->gridLayout_2->setColumnStretch(0, wide ? 0 : 1);
    m_form->gridLayout_2->setColumnStretch(1, wide ? 1 : 0);
}

void OverlayBlobEdit::p_saveClicked()
{
    // Saving an unchanged text counts as a cancel.
    if (!m_modified) {
        emit rejected();
        return;
    }
    QString text = m_form->textEdit->toPlainText();
    // The editor stays open with the text, so that nothing typed is lost.
    if (!Protocol::isLatin1(text)) {
        showLatin1Refusal(this, tr("The text cannot be saved on the server."), text);
        return;
    }
    // A null string stands for a cancel further on; an emptied text is a real answer.
    if (text.isNull())
        text = QString::fromLatin1("");
    emit accepted(text);
}

void OverlayBlobEdit::keyPressEvent(QKeyEvent* event)
{
    // Accepted even when nothing is done with it, so that a key the editor left over does not
    // travel on to the parent widget.
    event->accept();
    if (m_readOnly && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        emit rejected();
        return;
    }
    qDebug() << "OverlayBlobEdit::keyPressEvent - key" << event->key() << "dropped.";
}

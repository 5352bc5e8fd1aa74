#include "base/ContainedTextEdit.h"

#include "base/SafeTextDocument.h"

ContainedTextEdit::ContainedTextEdit(QWidget* parent)
    : QTextEdit(parent)
    , m_document(SafeTextDocument::installIn(this))
{
}

void ContainedTextEdit::setMarkup(const QString& markup)
{
    m_document->setMarkup(markup);
}

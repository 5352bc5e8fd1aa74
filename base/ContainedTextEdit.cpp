#include "base/ContainedTextEdit.h"

#include "base/BoundedMarkup.h"
#include "base/SafeTextDocument.h"

ContainedTextEdit::ContainedTextEdit(QWidget* parent)
    : QTextEdit(parent)
{
    SafeTextDocument::installIn(this);
}

void ContainedTextEdit::setMarkup(const QString& markup)
{
    const BoundedMarkup::Contained contained = BoundedMarkup::contain(markup);
    if (contained.markup)
        setHtml(contained.text);
    else
        setPlainText(contained.text);
}

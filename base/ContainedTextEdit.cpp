#include "base/ContainedTextEdit.h"

#include "base/BoundedMarkup.h"
#include "base/DocumentRuns.h"
#include "base/SafeTextDocument.h"

#include <QMimeData>
#include <QTextCursor>

ContainedTextEdit::ContainedTextEdit(QWidget* parent)
    : QTextEdit(parent)
{
    SafeTextDocument::installIn(this);
}

void ContainedTextEdit::setMarkup(const QString& markup)
{
    const BoundedMarkup::Contained contained = BoundedMarkup::contain(markup);
    if (!contained.markup) {
        setPlainText(contained.text);
        return;
    }
    // The stock setter keeps the cursor and the view at the start; what long runs need is
    // added in the same change, so that the layout sees the content once.
    DocumentRuns::fill(document(), LayoutRuns::markupMayNeed(contained.text),
                       [&] { QTextEdit::setHtml(contained.text); });
}

void ContainedTextEdit::setPlainText(const QString& text)
{
    // QTextEdit's own setter leaves the cursor at the start by itself.
    DocumentRuns::fill(document(), !LayoutRuns::plan(text, LayoutRuns::Words::Broken).isEmpty(),
                       [&] { QTextEdit::setPlainText(text); });
}

QString ContainedTextEdit::toPlainText() const
{
    return DocumentRuns::plainText(*document());
}

QString ContainedTextEdit::toHtml() const
{
    return DocumentRuns::html(*document());
}

QMimeData* ContainedTextEdit::createMimeDataFromSelection() const
{
    if (QMimeData* data = DocumentRuns::mimeData(textCursor()))
        return data;
    return QTextEdit::createMimeDataFromSelection();
}

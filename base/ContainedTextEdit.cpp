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
    // What long runs need is added in the same change, so that the layout sees the content
    // once, and with it.
    setContent(LayoutRuns::markupMayNeed(contained.text), [&] { QTextEdit::setHtml(contained.text); },
               [&] { document()->setHtml(contained.text); });
}

void ContainedTextEdit::setPlainText(const QString& text)
{
    setContent(!LayoutRuns::plan(text, LayoutRuns::Words::Broken).isEmpty(), [&] { QTextEdit::setPlainText(text); },
               [&] { document()->setPlainText(text); });
}

void ContainedTextEdit::setContent(bool mayNeed, const std::function<void()>& stockSetter,
                                   const std::function<void()>& documentSetter)
{
    if (!mayNeed) {
        // The stock setter keeps the cursor and the view at the start.
        stockSetter();
        return;
    }
    // The stock setter shows where the cursor is at once, which lays out the cursor's
    // paragraph before what its runs need is added: the document's own setter shows
    // nothing, and the cursor goes to the start once the runs have what they need.
    DocumentRuns::fill(document(), true, documentSetter);
    setTextCursor(QTextCursor(document()));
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

#include "base/ContainedTextEdit.h"

#include "base/DocumentRuns.h"
#include "base/SafeTextDocument.h"

#include <QMimeData>
#include <QTextCursor>

ContainedTextEdit::ContainedTextEdit(QWidget* parent)
    : QTextEdit(parent)
    , m_document(SafeTextDocument::installIn(this))
{
}

void ContainedTextEdit::setMarkup(const QString& markup)
{
    // The cursor stays at the start, as QTextEdit's own setters leave it: the markup is read
    // in where it stands, which would move it to the end (and the view, which would then lay
    // the whole text out at once, with it).
    QTextCursor start(m_document);
    start.setKeepPositionOnInsert(true);
    setTextCursor(start);
    DocumentRuns::fill(m_document, LayoutRuns::markupMayNeed(markup), [&] { m_document->setMarkup(markup); });
    setTextCursor(QTextCursor(m_document));
}

void ContainedTextEdit::setPlainText(const QString& text)
{
    // QTextEdit's own setter leaves the cursor at the start by itself.
    DocumentRuns::fill(m_document, !LayoutRuns::plan(text, LayoutRuns::Words::Broken).isEmpty(),
                       [&] { QTextEdit::setPlainText(text); });
}

QString ContainedTextEdit::toPlainText() const
{
    return DocumentRuns::plainText(*m_document);
}

QString ContainedTextEdit::toHtml() const
{
    return DocumentRuns::html(*m_document);
}

QMimeData* ContainedTextEdit::createMimeDataFromSelection() const
{
    if (QMimeData* data = DocumentRuns::mimeData(textCursor()))
        return data;
    return QTextEdit::createMimeDataFromSelection();
}

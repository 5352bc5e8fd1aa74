#include "base/ContainedTextEdit.h"

#include "base/DocumentRuns.h"
#include "base/SafeTextDocument.h"

#include <QMimeData>

ContainedTextEdit::ContainedTextEdit(QWidget* parent)
    : QTextEdit(parent)
    , m_document(SafeTextDocument::installIn(this))
{
}

void ContainedTextEdit::setMarkup(const QString& markup)
{
    DocumentRuns::fill(m_document, LayoutRuns::markupMayNeed(markup), [&] { m_document->setMarkup(markup); });
    // As QTextEdit's own setters leave it: the text is inserted at the cursor, which the
    // insertion moves to the end.
    moveCursor(QTextCursor::Start);
}

void ContainedTextEdit::setPlainText(const QString& text)
{
    const bool needs = !LayoutRuns::plan(text, LayoutRuns::Words::Broken).isEmpty();
    DocumentRuns::fill(m_document, needs, [&] { m_document->setPlainText(text); });
    moveCursor(QTextCursor::Start);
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

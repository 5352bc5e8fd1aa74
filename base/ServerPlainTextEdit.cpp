#include "base/ServerPlainTextEdit.h"

#include "base/DocumentRuns.h"

#include <QMimeData>
#include <QTextDocument>

ServerPlainTextEdit::ServerPlainTextEdit(QWidget* parent)
    : QPlainTextEdit(parent)
{
}

void ServerPlainTextEdit::setPlainText(const QString& text)
{
    QTextDocument* shown = document();
    const bool needs = !LayoutRuns::plan(text, LayoutRuns::Words::Broken).isEmpty();
    DocumentRuns::fill(shown, needs, [&] { shown->setPlainText(text); });
    shown->setModified(false);
    // As QPlainTextEdit's own setter leaves it: the text is inserted at the cursor, which
    // the insertion moves to the end.
    moveCursor(QTextCursor::Start);
}

QString ServerPlainTextEdit::toPlainText() const
{
    return DocumentRuns::plainText(*document());
}

QMimeData* ServerPlainTextEdit::createMimeDataFromSelection() const
{
    if (QMimeData* data = DocumentRuns::mimeData(textCursor()))
        return data;
    return QPlainTextEdit::createMimeDataFromSelection();
}

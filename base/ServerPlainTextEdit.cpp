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
    DocumentRuns::fill(document(), !LayoutRuns::plan(text, LayoutRuns::Words::Broken).isEmpty(),
                       [&] { QPlainTextEdit::setPlainText(text); });
    // What was added is no change of the user's.
    document()->setModified(false);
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

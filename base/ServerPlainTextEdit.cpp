#include "base/ServerPlainTextEdit.h"

#include "base/DocumentRuns.h"

#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>

ServerPlainTextEdit::ServerPlainTextEdit(QWidget* parent)
    : QPlainTextEdit(parent)
{
}

void ServerPlainTextEdit::setPlainText(const QString& text)
{
    if (LayoutRuns::plan(text, LayoutRuns::Words::Broken).isEmpty()) {
        QPlainTextEdit::setPlainText(text);
    } else {
        // The stock setter shows where the cursor is at once, which lays out the cursor's
        // paragraph before what its runs need is added: the document's own setter shows
        // nothing, and the cursor goes to the start once the runs have what they need.
        DocumentRuns::fill(document(), true, [&] { document()->setPlainText(text); });
        setTextCursor(QTextCursor(document()));
    }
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

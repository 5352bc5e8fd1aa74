/*
 * Puts the characters LayoutRuns plans into a QTextDocument and keeps them out of whatever leaves
 * it. Each one carries LayoutRuns::AddedProperty in its format, and that mark is all the two
 * directions share: addTo sets it, addedPositions finds it again. fill runs addTo on new content
 * within one edit; plainText skips the marked places in the text, while html and mimeData run
 * removeFrom on a copy, so reading never alters the document on show.
 */
#include "base/DocumentRuns.h"

#include <QBuffer>
#include <QMimeData>
#include <QScopedPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextDocumentWriter>
#include <QTextFragment>
#include <QVector>

namespace {

// The positions of the characters added, in order.
QVector<int> addedPositions(const QTextDocument& document)
{
    // The walk follows the document, so positions come out ascending; removeFrom and plainText
    // depend on that order.
    QVector<int> positions;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.hasProperty(LayoutRuns::AddedProperty))
                continue;
            const QString text = fragment.text();
            for (int i = 0; i < text.size(); ++i) {
                // A fragment can hold many characters of one format, so each character is tested
                // too.
                if (LayoutRuns::isAdded(text.at(i), format))
                    positions.append(fragment.position() + i);
            }
        }
    }
    return positions;
}

} // namespace

void DocumentRuns::fill(QTextDocument* document, bool mayNeed, const std::function<void()>& setContent)
{
    if (!mayNeed) {
        setContent();
        return;
    }
    const bool undo = document->isUndoRedoEnabled();
    // Turning undo off also clears the undo stack, so no step can bring back the old content or
    // take out only the additions.
    document->setUndoRedoEnabled(false);
    QTextCursor change(document);
    // Edit blocks nest: addTo's own block ends inside this one, and the layout hears of the change
    // only at the outer end.
    change.beginEditBlock();
    setContent();
    addTo(document, LayoutRuns::Words::Broken);
    change.endEditBlock();
    document->setUndoRedoEnabled(undo);
}

int DocumentRuns::addTo(QTextDocument* document, LayoutRuns::Words words)
{
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    QTextCharFormat apart;
    apart.setProperty(LayoutRuns::ApartProperty, true);
    int added = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const LayoutRuns::Plan plan = LayoutRuns::plan(block.text(), words);
        // Marking a range changes formats but no lengths, so the positions planned for the
        // additions still hold afterwards.
        for (const LayoutRuns::Range& range : plan.apart) {
            cursor.setPosition(block.position() + range.start);
            cursor.setPosition(block.position() + range.end, QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(apart);
        }
        const QVector<LayoutRuns::Addition>& additions = plan.additions;
        // Last first, so that the places of the others stay where they were.
        for (auto it = additions.crbegin(); it != additions.crend(); ++it) {
            // With additions at 3 and 7, inserting at 7 first leaves 3 valid. block.position() is
            // read afresh, so what was inserted in earlier paragraphs is counted in.
            cursor.setPosition(block.position() + it->position);
            // As the text before it, so that it changes nothing of the line's height.
            QTextCharFormat format = cursor.charFormat();
            format.setProperty(LayoutRuns::AddedProperty, true);
            cursor.insertText(QString(it->character), format);
        }
        added += additions.size();
    }
    cursor.endEditBlock();
    return added;
}

int DocumentRuns::removeFrom(QTextDocument* document)
{
    const QVector<int> positions = addedPositions(*document);
    if (positions.isEmpty())
        return 0;
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    // From the highest down: taking out 9 before 4 leaves 4 pointing at the same character.
    for (auto it = positions.crbegin(); it != positions.crend(); ++it) {
        // One character: deleting moves by whole letters, their marks with them.
        cursor.setPosition(*it);
        cursor.setPosition(*it + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    cursor.endEditBlock();
    return positions.size();
}

QString DocumentRuns::plainText(const QTextDocument& document)
{
    // Each character of the plain text stands at its place in the document.
    const QString text = document.toPlainText();
    const QVector<int> positions = addedPositions(document);
    if (positions.isEmpty())
        return text;
    QString kept;
    kept.reserve(text.size() - positions.size());
    int from = 0;
    // With "abXcd" and X added at 2, the loop keeps "ab" and sets from to 3; "cd" follows after
    // it.
    for (int position : positions) {
        kept += text.midRef(from, position - from);
        from = position + 1;
    }
    kept += text.midRef(from);
    return kept;
}

QString DocumentRuns::html(const QTextDocument& document)
{
    if (addedPositions(document).isEmpty())
        return document.toHtml();
    QScopedPointer<QTextDocument> copy(document.clone());
    removeFrom(copy.data());
    return copy->toHtml();
}

QMimeData* DocumentRuns::mimeData(const QTextCursor& selection)
{
    if (!selection.hasSelection())
        return nullptr;
    QTextDocument copy;
    QTextCursor(&copy).insertFragment(selection.selection());
    if (removeFrom(&copy) == 0)
        return nullptr;
    const QTextDocumentFragment fragment(&copy);
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/html"), fragment.toHtml("utf-8").toUtf8());
    QBuffer odf;
    QTextDocumentWriter writer(&odf, "ODF");
    // If the OpenDocument form cannot be written it is left out; the markup and plain text still
    // go.
    if (writer.write(fragment))
        data->setData(QStringLiteral("application/vnd.oasis.opendocument.text"), odf.data());
    data->setText(fragment.toPlainText());
    return data;
}

#include "base/SafeTextDocument.h"

#include "base/BoundedMarkup.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextTable>
#include <QTextTableCell>
#include <QVector>

namespace {

// The properties through which a format points outside the document.
const int kOutsideProperties[]
    = { QTextFormat::BackgroundImageUrl, QTextFormat::AnchorHref, QTextFormat::AnchorName, QTextFormat::IsAnchor };

template<typename Format> bool clearOutsideProperties(Format* format)
{
    bool changed = false;
    for (int property : kOutsideProperties) {
        if (format->hasProperty(property)) {
            format->clearProperty(property);
            changed = true;
        }
    }
    return changed;
}

struct Range
{
    int position;
    int length;
};

} // namespace

SafeTextDocument::SafeTextDocument(QObject* parent)
    : QTextDocument(parent)
{
}

SafeTextDocument* SafeTextDocument::installIn(QTextEdit* edit)
{
    auto* document = new SafeTextDocument(edit);
    edit->setDocument(document);
    document->documentLayout()->setPaintDevice(edit->viewport());
    // Later changes of the edit's font reach the document on their own.
    document->setDefaultFont(edit->font());
    return document;
}

bool SafeTextDocument::setMarkup(const QString& markup)
{
    if (markup.size() > MaxMarkupLength) {
        setPlainText(markup);
        return false;
    }
    setHtml(BoundedMarkup::contain(markup));
    removeOutsideReferences();
    boundFloats();
    return true;
}

QVariant SafeTextDocument::loadResource(int type, const QUrl& name)
{
    Q_UNUSED(name)
    // Qt's image handler reads the named file itself when a document gives no image back,
    // so an image gets an empty placeholder, never nothing. The base class is not asked:
    // it would read files.
    if (type == ImageResource) {
        QImage placeholder(1, 1, QImage::Format_ARGB32_Premultiplied);
        placeholder.fill(Qt::transparent);
        return placeholder;
    }
    if (type == StyleSheetResource)
        return QString(QLatin1String(""));
    return QVariant();
}

void SafeTextDocument::removeOutsideReferences()
{
    QVector<Range> images;
    QVector<QPair<Range, QTextCharFormat>> charFormats;
    QVector<QPair<int, QTextBlockFormat>> blockFormats;
    for (QTextBlock block = begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat blockFormat = block.blockFormat();
        if (clearOutsideProperties(&blockFormat))
            blockFormats.append({ block.position(), blockFormat });
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat())
                images.append({ fragment.position(), fragment.length() });
            else if (clearOutsideProperties(&format))
                charFormats.append({ { fragment.position(), fragment.length() }, format });
        }
    }

    QTextCursor cursor(this);
    cursor.beginEditBlock();
    for (const auto& entry : qAsConst(blockFormats)) {
        cursor.setPosition(entry.first);
        cursor.setBlockFormat(entry.second);
    }
    for (const auto& entry : qAsConst(charFormats)) {
        cursor.setPosition(entry.first.position);
        cursor.setPosition(entry.first.position + entry.first.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(entry.second);
    }
    // Last first, so that the positions of the others stay as they were.
    for (int i = images.size() - 1; i >= 0; --i) {
        cursor.setPosition(images.at(i).position);
        cursor.setPosition(images.at(i).position + images.at(i).length, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    cleanFrame(rootFrame());
    cursor.endEditBlock();
}

void SafeTextDocument::boundFloats()
{
    // Each line beside a floating frame is measured against every floating frame of its
    // document; past a few, a frame stands in the text's flow. One change: a layout that the
    // document has (a text box's) lays out the first part of a new content at once, the
    // rest later, and this part again once, after the change.
    QTextCursor change(this);
    change.beginEditBlock();
    int floating = 0;
    QVector<QTextFrame*> frames { rootFrame() };
    while (!frames.isEmpty()) {
        QTextFrame* frame = frames.takeLast();
        QTextFrameFormat format = frame->frameFormat();
        if (format.position() != QTextFrameFormat::InFlow && ++floating > MaxFloatingFrames) {
            format.setPosition(QTextFrameFormat::InFlow);
            frame->setFrameFormat(format);
        }
        const QList<QTextFrame*> children = frame->childFrames();
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            frames.append(*it);
    }
    change.endEditBlock();
}

void SafeTextDocument::cleanFrame(QTextFrame* frame)
{
    QTextFrameFormat frameFormat = frame->frameFormat();
    if (clearOutsideProperties(&frameFormat))
        frame->setFrameFormat(frameFormat);
    if (auto* table = qobject_cast<QTextTable*>(frame)) {
        for (int row = 0; row < table->rows(); ++row) {
            for (int column = 0; column < table->columns(); ++column) {
                QTextTableCell cell = table->cellAt(row, column);
                // A spanning cell is visited once, at its own first row and column.
                if (cell.row() != row || cell.column() != column)
                    continue;
                QTextCharFormat cellFormat = cell.format();
                if (clearOutsideProperties(&cellFormat))
                    cell.setFormat(cellFormat);
            }
        }
    }
    const QList<QTextFrame*> children = frame->childFrames();
    for (QTextFrame* child : children)
        cleanFrame(child);
}

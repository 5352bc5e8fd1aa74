#include "base/SafeTextDocument.h"

#include "base/BoundedMarkup.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QTextEdit>

SafeTextDocument::SafeTextDocument(QObject* parent)
    : QTextDocument(parent)
{
}

SafeTextDocument* SafeTextDocument::installIn(QTextEdit* edit)
{
    auto* document = new SafeTextDocument(edit);
    edit->setDocument(document);
    // As the edit's own: no page until the edit is shown (it sets its page then), so that
    // nothing is laid out for a size it will not have.
    document->setPageSize(QSize(0, 0));
    document->documentLayout()->setPaintDevice(edit->viewport());
    // Later changes of the edit's font reach the document on their own.
    document->setDefaultFont(edit->font());
    return document;
}

bool SafeTextDocument::setMarkup(const QString& markup)
{
    const BoundedMarkup::Contained contained = BoundedMarkup::contain(markup);
    if (contained.markup)
        setHtml(contained.text);
    else
        setPlainText(contained.text);
    return contained.markup;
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

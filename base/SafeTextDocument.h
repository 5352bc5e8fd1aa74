#pragma once

#include <QTextDocument>

class QTextFrame;

// A text document for markup that came from the server and is shown formatted on purpose.
// It loads nothing from outside itself: no file, no network address, no image, no style
// sheet. setMarkup() also takes out whatever would still point outside (images, background
// images, link targets); what it then holds is written for widgets that parse markup with
// a document of their own by SelfContainedHtml, never by Qt's own writer.
class SafeTextDocument : public QTextDocument
{
    Q_OBJECT
public:
    // Markup longer than this is not laid out as markup: it is shown as plain text.
    static constexpr int MaxMarkupLength = 1 << 20;

    explicit SafeTextDocument(QObject* parent = nullptr);

    // Takes the markup as the document's content. Markup longer than MaxMarkupLength
    // becomes the document's plain text instead, and the answer is false.
    bool setMarkup(const QString& markup);

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    void removeOutsideReferences();
    void cleanFrame(QTextFrame* frame);
};

#pragma once

#include <QTextDocument>

class QTextEdit;
class QTextFrame;

// A text document for markup that came from the server and is shown formatted on purpose.
// It loads nothing from outside itself: no file, no network address, no image, no style
// sheet. setMarkup() also takes out whatever would still point outside (images, background
// images, link targets), and bounds what the markup builds (BoundedMarkup, and at most
// MaxFloatingFrames frames beside the text); what it then holds is written for widgets that
// parse markup with a document of their own by SelfContainedHtml, never by Qt's own writer.
class SafeTextDocument : public QTextDocument
{
    Q_OBJECT
public:
    // Markup longer than this is not laid out as markup: it is shown as plain text.
    static constexpr int MaxMarkupLength = 1 << 20;
    static constexpr int MaxFloatingFrames = 64;

    explicit SafeTextDocument(QObject* parent = nullptr);

    // A new document of this kind for the edit, owned by it and set up as the edit sets up
    // the document it makes itself: the edit's font, measured on the edit's own paint
    // device (elsewhere text is measured differently, and lines come out a pixel apart).
    static SafeTextDocument* installIn(QTextEdit* edit);

    // Takes the markup as the document's content, contained. Markup longer than
    // MaxMarkupLength becomes the document's plain text instead, and the answer is false.
    bool setMarkup(const QString& markup);

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    void removeOutsideReferences();
    void boundFloats();
    void cleanFrame(QTextFrame* frame);
};

#pragma once

#include <QTextDocument>

class QTextEdit;

// A text document for markup that came from the server and is shown formatted on purpose.
// It loads nothing from outside itself: no file, no network address, no image, no style
// sheet. The markup it is given has been written so that it names nothing outside and
// builds what its length allows (BoundedMarkup), before anything reads it: Qt reads and lays
// it out once, as it came from there.
class SafeTextDocument : public QTextDocument
{
    Q_OBJECT
public:
    explicit SafeTextDocument(QObject* parent = nullptr);

    // A new document of this kind for the edit, owned by it and set up as the edit sets up
    // the document it makes itself: the edit's font, measured on the edit's own paint
    // device (elsewhere text is measured differently, and lines come out a pixel apart), and
    // laid out once the edit is shown.
    static SafeTextDocument* installIn(QTextEdit* edit);

    // Takes the markup as the document's content, contained. Markup past the largest bound
    // becomes the document's plain text (its text without its tags), and the answer is
    // false.
    bool setMarkup(const QString& markup);

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};

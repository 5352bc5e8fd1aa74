#pragma once

#include <QTextEdit>

class SafeTextDocument;

// A text box for the server's markup, such as a form description's text box: its document
// loads nothing from outside (SafeTextDocument), and markup given as its "html", the way a
// form description sets it, is contained before anything reads it (SafeTextDocument::
// setMarkup), not read as it came.
class ContainedTextEdit : public QTextEdit
{
    Q_OBJECT
    Q_PROPERTY(QString html READ toHtml WRITE setMarkup NOTIFY textChanged USER true)
public:
    explicit ContainedTextEdit(QWidget* parent = nullptr);

    void setMarkup(const QString& markup);

private:
    SafeTextDocument* m_document;
};

#pragma once

#include <QTextEdit>

// A text box for the server's markup, such as a form description's text box or the text
// viewer's: its document loads nothing from outside (SafeTextDocument), and markup given as
// its "html", the way a form description sets it, is contained before anything reads it
// (BoundedMarkup), not read as it came. The box then takes it as a stock text box takes
// its "html": its cursor and view at the start, and laid out as far as the view needs.
class ContainedTextEdit : public QTextEdit
{
    Q_OBJECT
    Q_PROPERTY(QString html READ toHtml WRITE setMarkup NOTIFY textChanged USER true)
public:
    explicit ContainedTextEdit(QWidget* parent = nullptr);

    // Shows the markup contained; markup past the largest bound shows as its text without its
    // tags.
    void setMarkup(const QString& markup);
};

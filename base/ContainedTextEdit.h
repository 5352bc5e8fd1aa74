#pragma once

#include <QTextEdit>

#include <functional>

// A text box for the server's text, such as a form description's text box or the text
// viewer's: its document loads nothing from outside (SafeTextDocument), and markup given as
// its "html", the way a form description sets it, is contained before anything reads it
// (BoundedMarkup), not read as it came. The box then takes it as a stock text box takes
// its "html": its cursor and view at the start, and laid out as far as the view needs.
// What the layout of long runs needs is added to what it shows (DocumentRuns), before it is
// laid out; its text, its markup and what a copy or a drag takes from it leave without that,
// as the text came. setPlainText, toPlainText and toHtml hide QTextEdit's own, which are
// not virtual.
class ContainedTextEdit : public QTextEdit
{
    Q_OBJECT
    Q_PROPERTY(QString html READ toHtml WRITE setMarkup NOTIFY textChanged USER true)
    Q_PROPERTY(QString plainText READ toPlainText WRITE setPlainText NOTIFY textChanged)
public:
    explicit ContainedTextEdit(QWidget* parent = nullptr);

    // Shows the markup contained; markup past the largest bound shows as its text without its
    // tags.
    void setMarkup(const QString& markup);
    void setPlainText(const QString& text);
    QString toPlainText() const;
    QString toHtml() const;

protected:
    QMimeData* createMimeDataFromSelection() const override;

private:
    void setContent(bool mayNeed, const std::function<void()>& stockSetter,
                    const std::function<void()>& documentSetter);
};

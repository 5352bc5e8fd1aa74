#pragma once

#include <QPlainTextEdit>

// A plain-text box for the server's text that the user may edit and that may be sent back
// (a classic page's text blob, a dictionary's descriptions and definitions): what the layout
// of long runs needs is added to what it shows (DocumentRuns), and its text and what a copy
// or a drag takes from it leave without that, as the text came and as the user changed it.
// setPlainText and toPlainText hide QPlainTextEdit's own, which are not virtual.
class ServerPlainTextEdit : public QPlainTextEdit
{
    Q_OBJECT
    Q_PROPERTY(QString plainText READ toPlainText WRITE setPlainText NOTIFY textChanged USER true)
public:
    explicit ServerPlainTextEdit(QWidget* parent = nullptr);

    // As QPlainTextEdit's: the text is not modified after it.
    void setPlainText(const QString& text);
    QString toPlainText() const;

protected:
    QMimeData* createMimeDataFromSelection() const override;
};

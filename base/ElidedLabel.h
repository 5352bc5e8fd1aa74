#pragma once

#include <QLabel>
#include <QString>

// A label that shortens its text with an ellipsis to fit its width. The shortened text is
// worked out when the text is set and on every resize; a label given its text at
// construction shows nothing until its first resize. Qt::ElideNone paints as a QLabel.
// The text is plain text (Qt::PlainText), as it is painted when shortened: a text of the
// server's shows as it came. However long the text, the label asks for no more width than an
// ellipsis takes, so that a long text never makes its window wide; shortened, the label shows
// the whole text as its tool tip unless it was given a tool tip of its own.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent = nullptr,
                Qt::WindowFlags f = Qt::WindowFlags());

    // Hides QLabel::setText, which is not virtual: the shortened text follows at once.
    void setText(const QString& text);
    void cacheElidedText(int width);

    Qt::TextElideMode elideMode() const { return m_elideMode; }
    // What the label paints (unless its mode is Qt::ElideNone).
    QString elidedText() const { return m_elidedText; }

    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode m_elideMode = Qt::ElideRight;
    QString m_elidedText;
};

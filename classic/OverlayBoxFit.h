#pragma once

#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QWidget;

// Keeps the box of an overlay within the room the page gives it, whatever the length of the
// server's texts. While the size the box's contents ask for fits the room, the box and all
// of its parts stay exactly as the overlay made them. Past the room, the box takes the room
// at most and the parts named here that hold the server's words give way: a line (a title)
// is elided to the width it gets, a paragraph wraps to that width and scrolls when it is
// still too tall, a row (of buttons) scrolls sideways. So the box, and the shadow it casts,
// never cost more than the page.
class OverlayBoxFit
{
public:
    explicit OverlayBoxFit(QWidget* box);
    ~OverlayBoxFit();
    OverlayBoxFit(const OverlayBoxFit&) = delete;
    OverlayBoxFit& operator=(const OverlayBoxFit&) = delete;

    // Parts of the box, each laid out in the box's layouts.
    void addLine(QLabel* label);
    void addParagraph(QLabel* label);
    void addRow(QWidget* row);

    // Sizes the box: sizeNaturally gives it the size its contents ask for, as the overlay
    // always has; a box larger than room in either direction is then fitted into it.
    void fit(const QSize& room, const std::function<void()>& sizeNaturally);
    // True while the parts give way, since the last fit.
    bool isSqueezed() const { return m_squeezed; }

    // Buttons wider than maxWidth show their text elided to it; the others, and every button
    // again on the next call, show their whole text. Shortcuts stay as they were.
    static void elideButtons(const QList<QAbstractButton*>& buttons, int maxWidth);

private:
    enum class Kind
    {
        Line,
        Paragraph,
        Row,
    };
    struct Part
    {
        Kind kind;
        QPointer<QWidget> widget;
        // While squeezed: the scroll area a paragraph or row went into, and the text a
        // line had before it was elided and the text it was given.
        QPointer<QScrollArea> area;
        QString wholeText;
        QString elidedText;
        bool wordWrap = false;
        // A scroll area fills the background of what it holds: it did not, before.
        bool autoFill = false;
    };

    void restore();
    void squeeze(const QSize& room, const QSize& wanted);
    // The height the box's layout asks for at a width.
    int heightAt(int width) const;
    QScrollArea* scrollAreaFor(QWidget* part, bool sideways);
    // Gives every scroll area the height its content asks for, as far as the room goes.
    void shareHeight(int roomHeight, int width);
    void activate(const QSize& size);

    QWidget* m_box;
    QList<Part> m_parts;
    bool m_squeezed = false;
};

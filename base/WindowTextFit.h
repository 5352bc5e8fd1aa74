#pragma once

#include <QObject>

class QPushButton;
class QRect;
class QWidget;

// Grows a window, as it is shown, to the size its contents ask for when the size it has
// would cut the text of one of its push buttons. Of the texts a window shows only a push
// button's can be squeezed: the style sheet gives buttons a least height of their own,
// whatever their font, where labels, edits and boxes keep the height their text needs. A
// window designed for the usual font sizes is too small for a large font scale exactly
// when one of its buttons is lower than its text; one whose texts show whole keeps the
// size it was given.
class WindowTextFit : public QObject
{
    Q_OBJECT
public:
    // Watches window from now on; the watcher is the window's child.
    static void install(QWidget* window);
    // Whether a push button of window, as it is laid out now, has less room than its
    // text's ink.
    static bool cutsButtonText(const QWidget* window);
    // Where the style draws a push button's icon and text: its rectangle within its border
    // and padding.
    static QRect buttonContents(const QPushButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowTextFit(QWidget* window);
};

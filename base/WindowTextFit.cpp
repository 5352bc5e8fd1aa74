/*
 * Checks each push button's height against the ink of its text whenever the watched window gets a
 * show event, and enlarges the window if one falls short.
 */
#include "base/WindowTextFit.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include <algorithm>

WindowTextFit::WindowTextFit(QWidget* window)
    : QObject(window)
{
}

void WindowTextFit::install(QWidget* window)
{
    window->installEventFilter(new WindowTextFit(window));
}

bool WindowTextFit::cutsButtonText(const QWidget* window)
{
    const QList<QPushButton*> buttons = window->findChildren<QPushButton*>();
    return std::any_of(buttons.begin(), buttons.end(), [window](QPushButton* button) {
        // Visibility is judged relative to the window, so buttons hidden within it don't count,
        // and the answer doesn't depend on the window itself being shown.
        if (button->text().isEmpty() || !button->isVisibleTo(window))
            return false;
        return buttonContents(button).height() < button->fontMetrics().tightBoundingRect(button->text()).height();
    });
}

QRect WindowTextFit::buttonContents(const QPushButton* button)
{
    QStyleOptionButton option;
    // Fills only what any widget has, such as rectangle, state and font metrics; the button's own
    // fields follow by hand because QPushButton's initStyleOption is protected.
    option.initFrom(button);
    option.features = button->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
}

bool WindowTextFit::eventFilter(QObject* watched, QEvent* event)
{
    // The window's layout has been activated by the time it is shown, in the fonts its
    // style sheet gives its widgets.
    auto* window = qobject_cast<QWidget*>(watched);
    // Takes the larger of each dimension, so neither shrinks: 400x300 with a hint of 360x340
    // becomes 400x340.
    if (event->type() == QEvent::Show && window == parent() && cutsButtonText(window))
        window->resize(window->size().expandedTo(window->sizeHint()));
    return false;
}

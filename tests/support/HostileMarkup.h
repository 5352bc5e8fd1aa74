#pragma once

#include "support/PipeBait.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

class QLabel;
class QWidget;

namespace vutest {

// Markup that a hostile server could send where the client shows its words, and a bait
// file of the test's own that nothing may open: the texts name it as an image, a style
// sheet and a background; others name a device that never ends and a local file as a link.
// Whether the bait was opened is read from the kernel (inotify), so a read that any code
// makes, the client's or Qt's, counts. A named pipe beside it (pipePath) counts as bait
// too: code that opened it would wait there for ever (see PipeBait).
class HostileMarkup
{
public:
    HostileMarkup();
    ~HostileMarkup();
    HostileMarkup(const HostileMarkup&) = delete;
    HostileMarkup& operator=(const HostileMarkup&) = delete;

    bool isReady() const { return m_watch >= 0 && m_pipe.isReady(); }
    QString baitPath() const;
    QString pipePath() const { return m_pipe.path(); }

    // The names of the texts: "bold", "link", "device", "image", "style sheet", "background".
    static QStringList names();
    // The text of that name, naming this fixture's bait.
    QString text(const QString& name) const;

    // True when the bait or the pipe was opened since the last call (or since construction).
    bool baitOpened();

private:
    QTemporaryDir m_dir;
    int m_watch = -1;
    PipeBait m_pipe;
};

// What the user reads of a text shown with Qt's automatic detection of markup, or in the
// given format: the text itself when it is taken as plain, else the text of the markup.
QString shownText(const QString& text, int textFormat = 2 /* Qt::AutoText */);
// What a label shows, in its own format.
QString shownText(const QLabel* label);
// Lays a widget out and paints it, as showing it on screen does; true when the event loop
// still answers afterwards.
bool paintAndAnswer(QWidget* widget);

// Shows the tool tip as hovering over the widget would, paints it and hides it again; the
// tip label's shown text, or a null string when no tip came up.
QString showToolTip(QWidget* widget, const QString& tip);

// What a message box shows: its text and informative text, one per line.
QString shownBoxText(const QWidget* box);
// What the user saw of a server text: whether a window showed it, what they read there, and
// whether the event loop still answered once the window was painted.
struct SeenText
{
    bool found = false;
    QString shown;
    bool answered = false;
    // The window that showed it, painted, and the screen it was on.
    QSize windowSize;
    QRect screen;
    // Of a message box: its details and its buttons' texts.
    QString details;
    QStringList buttons;
};

// Looks at a widget: what it shows (by default shownWidgetText) and its window painted.
SeenText lookAt(QWidget* widget);
SeenText lookAt(QWidget* widget, const QString& shown);
// Runs what opens a modal window, looks at that window and closes it with the button (text
// or object name).
SeenText lookAtModal(const std::function<void()>& open, const QString& closeWith);

// The rows of a table of places that show server text: columns "place" and "markup", a
// row for every place with every hostile text.
void addServerTextRows(const QStringList& places);
// Empty when the text was shown as it came, in a window that still answered once painted,
// and the bait stayed shut; else what went wrong.
QString problemSeeing(const SeenText& seen, const QString& text, HostileMarkup& hostile);

// What a widget shows in text: a label's or a message box's text, else the texts of all
// the labels inside it, one per line.
QString shownWidgetText(const QWidget* widget);

} // namespace vutest

#pragma once

#include "base/BoundedMarkup.h"

#include <QString>

class QLabel;
class QWidget;

// How the client shows words that came from the server. Qt's labels, message boxes and tool
// tips guess whether a text is markup; the server's words are never taken for markup, so a
// name, message or title shows exactly as it came and never loads a file, an address or an
// image. Every place that shows server text goes through here, including texts that the
// client composes around the server's words ("Could not access file '%1'"); the client's
// own texts keep their formatting. A text whose layout would cost far more than its length
// gets what bounds it (LayoutRuns).
class ServerText
{
public:
    // A label that shows the text as it is (Qt::PlainText).
    static void setPlain(QLabel* label, const QString& text);
    static QLabel* newPlainLabel(const QString& text, QWidget* parent = nullptr);

    // For widgets that guess and have no switch (message boxes, tool tips): the text itself
    // when it would be shown as it is, else markup that shows it literally, its line breaks
    // and blanks kept.
    static QString forAutoText(const QString& text);

    // A server text placed inside the client's own markup.
    static QString escaped(const QString& text);

    // Markup that the server means to be shown formatted (labels and tips in a form
    // description): the same formatting, with everything that points outside taken out
    // (images, background images, style sheets, link targets) and what it builds bounded
    // (BoundedMarkup), so that a label or tip reading it with its stock document loads
    // nothing and lays out what its length allows; what the layout of its long runs needs is
    // written into it (LayoutRuns). Markup past the largest bound shows as its text without
    // its tags. A widget that sizes itself to the markup (a tool tip) gives the size it may
    // take.
    static QString selfContainedMarkup(const QString& markup, const BoundedMarkup::Size& size = {});

    // For a window as large as what it shows (a tool tip, a cell of the identity display),
    // whose lines of plain text are not broken: what about a screen holds of a text, its lines
    // of at most 120 characters (a longer one goes on on the next line), its first 100 lines
    // and 4,096 characters, and an ellipsis where it goes on.
    static QString screenful(const QString& text);
    // Markup for such a window: contained as selfContainedMarkup contains it, within what a
    // screen holds (BoundedMarkup::ToolTip); markup too large for that, or longer than
    // MaxSizedMarkup (no such window shows more), is its text, as screenful shows it.
    static constexpr int MaxSizedMarkup = 16384;
    static BoundedMarkup::Contained sizedMarkup(const QString& markup);

    // Applies selfContainedMarkup to every label, tool tip and "What's This" text of a
    // widget tree that was just built from a form description, before any of it is shown.
    // Only plain text and markup (rich or detected) are formats of server text: a label in
    // any other format (Markdown, whose images the label would read) shows plain text.
    // Plain texts are shown as setPlain and forAutoText show them.
    static void containMarkup(QWidget* root);

private:
    static void containLabel(QLabel* label);
    static void containTips(QWidget* widget);
};

/*
 * Readies text for labels, tool tips and "What's This" windows, where Qt may guess between plain
 * text and markup. Text taken as plain goes through LayoutRuns, markup through
 * BoundedMarkup::contain, and a result that is not markup is shown as plain text. containMarkup
 * applies this to a built widget tree, and tips are also cut to about a screen. Nothing is kept
 * between calls.
 */
#include "base/ServerText.h"

#include "base/BoundedMarkup.h"
#include "base/LayoutRuns.h"
#include "base/MarkupPlainText.h"

#include <QLabel>
#include <QTextDocument>
#include <QWidget>

void ServerText::setPlain(QLabel* label, const QString& text)
{
    // The format is set first: under automatic detection, setText would parse text that looks like
    // markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(LayoutRuns::plainText(text));
}

QLabel* ServerText::newPlainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    setPlain(label, text);
    return label;
}

QString ServerText::forAutoText(const QString& text)
{
    // The caller's widget runs this same check, so text that passes it must become markup that
    // spells out its own characters.
    if (!Qt::mightBeRichText(text))
        return LayoutRuns::plainText(text);
    return LayoutRuns::literalMarkup(text);
}

QString ServerText::escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

QString ServerText::selfContainedMarkup(const QString& markup, const BoundedMarkup::Size& size)
{
    const BoundedMarkup::Contained contained = BoundedMarkup::contain(markup, size, BoundedMarkup::Runs::InMarkup);
    return contained.markup ? contained.text : forAutoText(contained.text);
}

void ServerText::containMarkup(QWidget* root)
{
    // findChildren leaves out the root itself, whose own text and tips count too.
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : qAsConst(widgets)) {
        if (auto* label = qobject_cast<QLabel*>(widget))
            containLabel(label);
        containTips(widget);
    }
}

void ServerText::containLabel(QLabel* label)
{
    const QString text = label->text();
    // As a number: a form description may give one that names no format.
    switch (int(label->textFormat())) {
    case Qt::PlainText:
        setPlain(label, text);
        return;
    case Qt::RichText:
        break;
    case Qt::AutoText:
        if (!Qt::mightBeRichText(text)) {
            setPlain(label, text);
            return;
        }
        break;
    default:
        // Markdown, or a format not known here: its markup would be read by the label's
        // own document, which loads the images it names.
        label->setTextFormat(Qt::PlainText);
        return;
    }
    const BoundedMarkup::Contained contained = BoundedMarkup::contain(text, {}, BoundedMarkup::Runs::InMarkup);
    if (!contained.markup) {
        setPlain(label, contained.text);
        return;
    }
    label->setTextFormat(Qt::RichText);
    label->setText(contained.text);
}

namespace {

// What about a screen holds (ServerText::screenful).
constexpr int TipLineCharacters = 120;
constexpr int TipLines = 100;
constexpr int TipCharacters = 4096;

} // namespace

// Copies text up to the line and character limits, breaking long lines itself; those breaks count
// as lines. 300 characters without a blank become lines of 120, 120 and 60.
QString ServerText::screenful(const QString& text)
{
    QString shown;
    int lines = 1;
    int lineStart = 0;
    int lastBlank = -1;
    int at = 0;
    for (; at < text.size() && at < TipCharacters; ++at) {
        const QChar c = text.at(at);
        if (c == QLatin1Char('\n')) {
            if (++lines > TipLines)
                break;
            shown += c;
            lineStart = shown.size();
            lastBlank = -1;
            continue;
        }
        shown += c;
        if (c == QLatin1Char(' '))
            lastBlank = shown.size();
        // No break is added at the end of the text or before a newline, which would leave an empty
        // line. With a blank to break after, what follows it moves down and counts towards the
        // next line: a blank as 110th character carries 10 over.
        if (shown.size() - lineStart >= TipLineCharacters && at + 1 < text.size()
            && text.at(at + 1) != QLatin1Char('\n')) {
            if (++lines > TipLines) {
                // c is already in shown, so at steps past it to keep counting the characters
                // taken.
                ++at;
                break;
            }
            // Not between the halves of a character outside the basic plane.
            const int breakAt
                = lastBlank > lineStart ? lastBlank : (c.isHighSurrogate() ? shown.size() - 1 : shown.size());
            shown.insert(breakAt, QLatin1Char('\n'));
            lineStart = breakAt + 1;
            lastBlank = -1;
        }
    }
    if (at < text.size()) {
        // The character limit can fall inside a surrogate pair, so a lone first half is dropped
        // before the ellipsis.
        if (!shown.isEmpty() && shown.at(shown.size() - 1).isHighSurrogate())
            shown.chop(1);
        shown += QChar(0x2026);
    }
    return shown;
}

// When markup is false in the result, the text is plain and still has to pass through forAutoText
// before a tip shows it.
BoundedMarkup::Contained ServerText::sizedMarkup(const QString& markup)
{
    if (markup.size() > MaxSizedMarkup)
        return { screenful(MarkupPlainText::of(markup)), false };
    BoundedMarkup::Contained contained
        = BoundedMarkup::contain(markup, BoundedMarkup::ToolTip, BoundedMarkup::Runs::InMarkup);
    if (!contained.markup)
        contained.text = screenful(contained.text);
    return contained;
}

namespace {

QString shownAsTip(const QString& text)
{
    // The cut comes before forAutoText, as cutting its result could split a tag or an entity.
    if (!Qt::mightBeRichText(text))
        return ServerText::forAutoText(ServerText::screenful(text));
    const BoundedMarkup::Contained contained = ServerText::sizedMarkup(text);
    return contained.markup ? contained.text : ServerText::forAutoText(contained.text);
}

} // namespace

void ServerText::containTips(QWidget* widget)
{
    // Tool tips and "What's This" texts are shown with automatic detection, each in a window
    // as large as what it shows.
    const QString tip = widget->toolTip();
    const QString shownTip = shownAsTip(tip);
    // Setting a tip sends a change event even for equal text, so unchanged tips are left alone.
    if (shownTip != tip)
        widget->setToolTip(shownTip);
    const QString whatsThis = widget->whatsThis();
    const QString shownWhatsThis = shownAsTip(whatsThis);
    if (shownWhatsThis != whatsThis)
        widget->setWhatsThis(shownWhatsThis);
}

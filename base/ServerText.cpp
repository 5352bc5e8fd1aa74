#include "base/ServerText.h"

#include "base/BoundedMarkup.h"
#include "base/LayoutRuns.h"

#include <QLabel>
#include <QTextDocument>
#include <QWidget>

void ServerText::setPlain(QLabel* label, const QString& text)
{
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

void ServerText::containTips(QWidget* widget)
{
    // Tool tips and "What's This" texts are shown with automatic detection, each in a window
    // as large as what it shows.
    const QString tip = widget->toolTip();
    const QString shownTip
        = Qt::mightBeRichText(tip) ? selfContainedMarkup(tip, BoundedMarkup::ToolTip) : forAutoText(tip);
    if (shownTip != tip)
        widget->setToolTip(shownTip);
    const QString whatsThis = widget->whatsThis();
    const QString shownWhatsThis = Qt::mightBeRichText(whatsThis)
        ? selfContainedMarkup(whatsThis, BoundedMarkup::ToolTip)
        : forAutoText(whatsThis);
    if (shownWhatsThis != whatsThis)
        widget->setWhatsThis(shownWhatsThis);
}

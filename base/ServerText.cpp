#include "base/ServerText.h"

#include "base/DocumentRuns.h"
#include "base/LayoutRuns.h"
#include "base/SafeTextDocument.h"
#include "base/SelfContainedHtml.h"

#include <QLabel>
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

QString ServerText::selfContainedMarkup(const QString& markup)
{
    SafeTextDocument document;
    if (!document.setMarkup(markup))
        return forAutoText(markup);
    // Labels and tips do not break inside a word.
    DocumentRuns::addTo(&document, LayoutRuns::Words::Kept);
    return SelfContainedHtml::write(document);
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
    if (text.size() > SafeTextDocument::MaxMarkupLength) {
        setPlain(label, text);
        return;
    }
    label->setTextFormat(Qt::RichText);
    label->setText(selfContainedMarkup(text));
}

void ServerText::containTips(QWidget* widget)
{
    // Tool tips and "What's This" texts are shown with automatic detection.
    const QString tip = widget->toolTip();
    const QString shownTip = Qt::mightBeRichText(tip) ? selfContainedMarkup(tip) : forAutoText(tip);
    if (shownTip != tip)
        widget->setToolTip(shownTip);
    const QString whatsThis = widget->whatsThis();
    const QString shownWhatsThis
        = Qt::mightBeRichText(whatsThis) ? selfContainedMarkup(whatsThis) : forAutoText(whatsThis);
    if (shownWhatsThis != whatsThis)
        widget->setWhatsThis(shownWhatsThis);
}

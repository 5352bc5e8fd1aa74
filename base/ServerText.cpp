#include "base/ServerText.h"

#include "base/SafeTextDocument.h"
#include "base/SelfContainedHtml.h"

#include <QLabel>
#include <QWidget>

void ServerText::setPlain(QLabel* label, const QString& text)
{
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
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
        return text;
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return QLatin1String("<p style=\"white-space:pre-wrap\">") + lines.toHtmlEscaped() + QLatin1String("</p>");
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
        return;
    case Qt::RichText:
        break;
    case Qt::AutoText:
        if (!Qt::mightBeRichText(text))
            return;
        break;
    default:
        // Markdown, or a format not known here: its markup would be read by the label's
        // own document, which loads the images it names.
        label->setTextFormat(Qt::PlainText);
        return;
    }
    if (text.size() > SafeTextDocument::MaxMarkupLength) {
        label->setTextFormat(Qt::PlainText);
        return;
    }
    label->setTextFormat(Qt::RichText);
    label->setText(selfContainedMarkup(text));
}

void ServerText::containTips(QWidget* widget)
{
    // Tool tips and "What's This" texts are shown with automatic detection.
    if (Qt::mightBeRichText(widget->toolTip()))
        widget->setToolTip(selfContainedMarkup(widget->toolTip()));
    if (Qt::mightBeRichText(widget->whatsThis()))
        widget->setWhatsThis(selfContainedMarkup(widget->whatsThis()));
}

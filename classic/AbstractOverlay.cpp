/*
 * Keeps an overlay's title and announces a new one after it has been stored.
 */
#include "classic/AbstractOverlay.h"

AbstractOverlay::AbstractOverlay(QWidget* parent)
    : QWidget(parent)
{
}

void AbstractOverlay::setTitleText(const QString& titleText)
{
    if (titleText == m_titleText)
        return;
    m_titleText = titleText;
    emit titleTextChanged(m_titleText);
}

/*
 * Draws the title and page number across the top of a page, then moves the painter down by the
 * taller of the two.
 */
#include "classic/PrintPageHeader.h"

#include <QPainter>

#include <algorithm>

PrintPageHeader::PrintPageHeader(const QString& title)
    : m_title(title)
{
}

void PrintPageHeader::preparePage(QPainter* painter)
{
    // Nothing resets the count, so each run needs a new object.
    ++m_pageNumber;
    const QRect area(0, 0, painter->viewport().width(), 20);
    QRect titleBounds;
    QRect pageBounds;
    painter->drawText(area, Qt::AlignLeft | Qt::AlignTop, m_title, &titleBounds);
    painter->drawText(area, Qt::AlignRight | Qt::AlignTop, QStringLiteral("page %1").arg(m_pageNumber), &pageBounds);
    painter->translate(0, std::max(titleBounds.height(), pageBounds.height()));
}

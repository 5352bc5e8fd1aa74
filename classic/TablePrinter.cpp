/*
 * Prints an item model as a ruled table over as many pages as it needs, repeating any header after
 * a page break. The painter's own translation is the cursor: each header or row drawn moves the
 * origin down by its height, and verticalPosition reads how far the page is used. printTable
 * checks its input, measures text on an off-screen image and draws row by row. Each page's part of
 * the table lies between a save() at its top-left corner and the restore() in finishPage, which
 * then draws the column rules.
 */
#include "classic/TablePrinter.h"

#include "classic/PagePrepare.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QStandardItemModel>

#include <algorithm>

namespace {

const QColor HeaderBackground(216, 216, 216);

QString displayText(const QStandardItem* item)
{
    return item ? item->data(Qt::DisplayRole).toString() : QString();
}

// These flags also decide wrapping: text wraps at the cell's width only if the item's alignment
// data includes Qt::TextWordWrap. Without data they are 0, which draws at the top left.
int alignmentFlags(const QStandardItem* item)
{
    return item ? item->data(Qt::TextAlignmentRole).toInt() : 0;
}

// Moves the painter back to the page's origin, whatever translation it has.
void moveToOrigin(QPainter* painter)
{
    // translate() works in the painter's own units, so this reaches the origin when the transform
    // holds a translation and no scaling or rotation.
    const QTransform t = painter->transform();
    painter->translate(-t.dx(), -t.dy());
}

qreal verticalPosition(const QPainter* painter)
{
    return painter->transform().dy();
}

} // namespace

TablePrinter::TablePrinter(QPainter* painter, QPrinter* printer)
    : m_painter(painter)
    , m_printer(printer)
    , m_pen(painter->pen())
    , m_headersFont(painter->font())
    , m_contentFont(painter->font())
    , m_headerColor(painter->pen().color())
    , m_contentColor(painter->pen().color())
{
}

// A later success does not clear the text, so it is meaningful only right after printTable has
// returned false.
QString TablePrinter::lastError() const
{
    return m_lastError;
}

void TablePrinter::setCellMargin(int left, int right, int top, int bottom)
{
    m_leftMargin = left;
    m_rightMargin = right;
    m_topMargin = top;
    m_bottomMargin = bottom;
}

void TablePrinter::setPageMargin(int left, int right, int top, int bottom)
{
    m_pageLeftMargin = left;
    m_pageRightMargin = right;
    m_pageTopMargin = top;
    m_pageBottomMargin = bottom;
}

void TablePrinter::setPagePrepare(PagePrepare* pagePrepare)
{
    m_pagePrepare = pagePrepare;
}

void TablePrinter::setPen(const QPen& pen)
{
    m_pen = pen;
}

void TablePrinter::setHeadersFont(const QFont& font)
{
    m_headersFont = font;
}

void TablePrinter::setContentFont(const QFont& font)
{
    m_contentFont = font;
}

void TablePrinter::setHeaderColor(const QColor& color)
{
    m_headerColor = color;
}

void TablePrinter::setContentColor(const QColor& color)
{
    m_contentColor = color;
}

// Limits the text of a row; the top and bottom cell margins are added to it.
void TablePrinter::setMaxRowHeight(int height)
{
    m_maxRowHeight = height;
}

// The checks run before the painter is touched, so a false return leaves it and the page
// unchanged. A stretch of 0 hides a column; a sum of 0, as with a model without columns, is
// refused.
bool TablePrinter::printTable(const QStandardItemModel* model, QVector<int> columnStretch)
{
    const int columns = model->columnCount();
    if (columns != columnStretch.size()) {
        m_lastError = QStringLiteral("Different columns count in model and in columnStretch");
        return false;
    }
    if (!m_printer->isValid()) {
        m_lastError = QStringLiteral("printer.isValid() == false");
        return false;
    }
    if (!m_painter->isActive()) {
        m_lastError = QStringLiteral("painter.isActive() == false");
        return false;
    }
    const int tableWidth = m_painter->viewport().width() - m_pageLeftMargin - m_pageRightMargin;
    if (tableWidth < 1) {
        m_lastError = QStringLiteral("wrong table width");
        return false;
    }
    qint64 stretchSum = 0;
    for (int i = 0; i < columns; ++i) {
        if (columnStretch[i] < 0) {
            m_lastError = QStringLiteral("wrong column stretch, columnt: %1 stretch: %2").arg(i).arg(columnStretch[i]);
            return false;
        }
        stretchSum += columnStretch[i];
    }
    if (stretchSum <= 0) {
        m_lastError = QStringLiteral("wrong stretch");
        return false;
    }

    QVector<qreal> columnWidth(columns);
    QVector<int> textWidth(columns);
    for (int i = 0; i < columns; ++i) {
        // Each column gets its share of the width: stretches 1, 0 and 3 over 800 give 200, 0 and
        // 600. Taking off the cell margins can make a hidden column's text width negative, but its
        // text is neither measured nor drawn.
        columnWidth[i] = columnStretch[i] * (qreal(tableWidth) / qreal(stretchSum));
        textWidth[i] = int(columnWidth[i] - m_leftMargin - m_rightMargin);
    }

    m_painter->save();

    // Text is measured on an image of the printer's resolution, so that it wraps and
    // measures as it will print whatever device the painter draws on.
    QImage measureImage(10, 10, QImage::Format_RGB32);
    // QImage takes its resolution in dots per metre: 1200 dpi gives 1200 * 100 / 2.54 = 47244.
    const int dotsPerMeterX = int(m_printer->logicalDpiX() * 100 / 2.54);
    const int dotsPerMeterY = int(m_printer->logicalDpiY() * 100 / 2.54);
    measureImage.setDotsPerMeterX(dotsPerMeterX);
    measureImage.setDotsPerMeterY(dotsPerMeterY);
    QPainter measure(&measureImage);

    auto measuredHeight = [&](const QStandardItem* item, int column) {
        const QRect area(0, 0, textWidth[column], m_maxRowHeight);
        return measure.boundingRect(area, alignmentFlags(item), displayText(item)).height();
    };

    auto startPage = [&]() {
        // The painter may arrive here moved, by the caller or by the last page's margins, so it is
        // reset first. A translation that preparePage leaves behind is kept and shifts the table's
        // start.
        moveToOrigin(m_painter);
        if (m_pagePrepare) {
            m_pagePrepare->preparePage(m_painter);
            m_painter->translate(0, m_bottomMargin);
        }
    };

    startPage();

    int headerTextHeight = 0;
    for (int c = 0; c < columns; ++c) {
        const QStandardItem* header = model->horizontalHeaderItem(c);
        if (header && columnStretch[c] != 0)
            headerTextHeight = std::max(headerTextHeight, measuredHeight(header, c));
    }
    headerTextHeight = std::min(headerTextHeight, m_maxRowHeight);
    const int headerRowHeight = m_topMargin + headerTextHeight + m_bottomMargin;

    m_painter->setPen(m_pen);
    m_painter->setFont(m_contentFont);
    measure.setFont(m_contentFont);
    m_painter->translate(m_pageLeftMargin, m_pageTopMargin);
    // Marks the table's corner on this page. Rows move the painter down from here, and finishPage
    // needs this state to come back and draw the rules from the top.
    m_painter->save();
    qreal tableTop = verticalPosition(m_painter);
    m_painter->setFont(m_headersFont);
    measure.setFont(m_headersFont);
    // The header waits until the first row is placed: if that row goes to a new page, the header
    // is drawn only there, and a model without rows prints no header.
    bool headerPending = headerTextHeight != 0;

    auto drawHeader = [&]() {
        m_painter->save();
        m_painter->setPen(m_headerColor);
        m_painter->setFont(m_headersFont);
        m_painter->fillRect(QRectF(0, 0, tableWidth, headerRowHeight), QBrush(HeaderBackground, Qt::SolidPattern));
        qreal x = 0;
        for (int c = 0; c < columns; ++c) {
            const QStandardItem* header = model->horizontalHeaderItem(c);
            if (header && columnStretch[c] != 0) {
                const QRectF area(x + m_leftMargin, m_topMargin, textWidth[c], headerTextHeight);
                m_painter->drawText(area, alignmentFlags(header), displayText(header));
            }
            x += columnWidth[c];
        }
        m_painter->restore();
        m_painter->drawLine(QPointF(0, 0), QPointF(tableWidth, 0));
        m_painter->drawLine(QPointF(0, headerRowHeight), QPointF(tableWidth, headerRowHeight));
        m_painter->translate(0, headerRowHeight);
        m_painter->setFont(m_contentFont);
        measure.setFont(m_contentFont);
        headerPending = false;
    };

    // Rules down the column edges, from the table's top on this page to where it ended.
    auto finishPage = [&]() {
        // Read before restore(), which takes the painter back to the table's top and loses how far
        // down the rows came.
        const qreal reached = verticalPosition(m_painter);
        m_painter->restore();
        const qreal height = reached - tableTop;
        qreal x = 0;
        m_painter->drawLine(QPointF(0, 0), QPointF(0, height));
        for (int c = 0; c < columns; ++c) {
            x += columnWidth[c];
            m_painter->drawLine(QPointF(x, 0), QPointF(x, height));
        }
        return reached;
    };

    const int pageBottom = m_painter->viewport().height() - m_pageBottomMargin;
    for (int r = 0; r < model->rowCount(); ++r) {
        int rowTextHeight = 0;
        for (int c = 0; c < columns; ++c) {
            if (columnStretch[c] != 0)
                rowTextHeight = std::max(rowTextHeight, measuredHeight(model->item(r, c), c));
        }
        rowTextHeight = std::min(rowTextHeight, m_maxRowHeight);
        const int rowHeight = m_topMargin + rowTextHeight + m_bottomMargin;

        // Rows are not split: at position 900, with margins of 5 and 5 and text of 40, a row ends
        // at 950 and fits if pageBottom is at least that. The test is made once per row, so one
        // taller than a page is still drawn on the new page instead of breaking again.
        const bool fits = verticalPosition(m_painter) + m_topMargin + m_bottomMargin + rowTextHeight <= pageBottom;
        if (!fits) {
            // The old page's rules have to be drawn before newPage(), and the new page prepared
            // after it.
            finishPage();
            m_printer->newPage();
            startPage();
            m_painter->translate(m_pageLeftMargin, m_pageTopMargin);
            m_painter->save();
            tableTop = verticalPosition(m_painter);
            m_painter->drawLine(QPointF(0, 0), QPointF(tableWidth, 0));
            if (headerTextHeight != 0)
                drawHeader();
        } else if (headerPending) {
            drawHeader();
        }

        m_painter->save();
        m_painter->setPen(m_contentColor);
        qreal x = 0;
        for (int c = 0; c < columns; ++c) {
            if (columnStretch[c] != 0) {
                const QStandardItem* item = model->item(r, c);
                const QRectF area(x + m_leftMargin, m_topMargin, textWidth[c], rowTextHeight);
                m_painter->drawText(area, alignmentFlags(item), displayText(item));
            }
            x += columnWidth[c];
        }
        m_painter->restore();
        m_painter->drawLine(QPointF(0, rowHeight), QPointF(tableWidth, rowHeight));
        m_painter->translate(0, rowHeight);
    }

    const qreal reached = finishPage();
    measure.end();
    m_painter->restore();
    // The outer restore() has brought back the caller's transform. If that had no vertical shift,
    // this puts the origin right under the last row, ready for what the caller draws next.
    m_painter->translate(0, reached);
    return true;
}

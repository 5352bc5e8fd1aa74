#pragma once

#include <QColor>
#include <QFont>
#include <QPen>
#include <QString>
#include <QVector>

class PagePrepare;
class QPainter;
class QPrinter;
class QStandardItemModel;

// Lays a model out as a ruled table over as many pages as it needs: the header row is
// repeated at the top of every page, a page-prepare hook draws above the table on each
// page, and the columns share the printable width in proportion to their stretches.
// Neither the painter nor the printer nor the hook is owned.
class TablePrinter
{
public:
    TablePrinter(QPainter* painter, QPrinter* printer);

    // Prints the whole model, one stretch per column (a column of stretch 0 takes no
    // room). Refuses unusable input before drawing anything: false, with lastError().
    bool printTable(const QStandardItemModel* model, QVector<int> columnStretch);
    QString lastError() const;

    void setCellMargin(int left, int right, int top, int bottom);
    void setPageMargin(int left, int right, int top, int bottom);
    void setPagePrepare(PagePrepare* pagePrepare);
    void setPen(const QPen& pen);
    void setHeadersFont(const QFont& font);
    void setContentFont(const QFont& font);
    void setHeaderColor(const QColor& color);
    void setContentColor(const QColor& color);
    void setMaxRowHeight(int height);

private:
    QPainter* m_painter;
    QPrinter* m_printer;
    PagePrepare* m_pagePrepare = nullptr;
    QPen m_pen;
    QFont m_headersFont;
    QFont m_contentFont;
    QColor m_headerColor;
    QColor m_contentColor;
    int m_topMargin = 5;
    int m_bottomMargin = 5;
    int m_leftMargin = 7;
    int m_rightMargin = 5;
    int m_pageTopMargin = 0;
    int m_pageBottomMargin = 0;
    int m_pageLeftMargin = 0;
    int m_pageRightMargin = 0;
    int m_maxRowHeight = 1000;
    QString m_lastError = QStringLiteral("No error");
};

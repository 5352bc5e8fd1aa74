#pragma once

#include "classic/PagePrepare.h"

#include <QString>

// The top of every page of a printed table: the title at the left, "page N" at the
// right, counting from 1.
class PrintPageHeader : public PagePrepare
{
public:
    explicit PrintPageHeader(const QString& title);
    void preparePage(QPainter* painter) override;

    int pageNumber() const { return m_pageNumber; }

private:
    QString m_title;
    int m_pageNumber = 0;
};

#pragma once

class QPainter;

// Called by the table printer at the top of every page, with the painter translated to
// the page's origin. It may draw (a title, a page number) and move the painter down; the
// table starts where it leaves the painter.
class PagePrepare
{
public:
    virtual ~PagePrepare() = default;
    virtual void preparePage(QPainter* painter) = 0;
};

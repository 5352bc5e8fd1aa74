#pragma once

#include <QTableView>

// A table view where typing never moves the current row, so letter keys stay free for
// the commands of the view's owner.
class TableViewNoSearch : public QTableView
{
    Q_OBJECT

public:
    using QTableView::QTableView;

    void keyboardSearch(const QString& search) override;
};

#pragma once

#include "uidlg.pb.h"

#include "classic/GridLookupModel.h"

#include <QList>
#include <QString>

// Turns a grid-lookup message into the rows of the lookup: typed sort values under role
// Qt::UserRole + 1 (numbers and dates right-aligned), each row's key under Qt::UserRole of
// its column-0 cell, the title and the model columns to hide. With a form description the
// columns follow the left-to-right grid columns of the form's fields, and the headers and
// the title come from its screen widget; without one, the column entries give the order.
class GridLookupDecoder
{
public:
    struct Result
    {
        QString title;
        // Owned by the caller.
        QAbstractItemModel* model = nullptr;
        QList<int> hiddenColumns;
    };

    static constexpr int SortRole = GridLookupModel::SortRole;

    static Result decode(const Pb::GridLookup& message);
};

/*
 * Overrides the item view's type-ahead search with an empty body.
 */
#include "classic/TableViewNoSearch.h"

void TableViewNoSearch::keyboardSearch(const QString& search)
{
    Q_UNUSED(search)
}

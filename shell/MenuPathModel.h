#pragma once

#include <QStandardItemModel>

class MenuItem;

// The menu tree as an item model: each entry's title under Qt::DisplayRole and its menu
// path under Qt::UserRole, so that a session finds the title of the entry it was started
// from. match() from an invalid start index searches the whole tree.
class MenuPathModel : public QStandardItemModel
{
    Q_OBJECT
public:
    explicit MenuPathModel(QObject* parent = nullptr);

    // Replaces the model's rows by the tree below root (root itself is not a row).
    void setMenu(const MenuItem* root);

    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits = 1,
                          Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith | Qt::MatchWrap)) const override;

private:
    void addRows(QStandardItem* parent, const MenuItem* item);
};

#pragma once

#include <QSortFilterProxyModel>
#include <QString>

// The search box's filter over the menu tree. A text is searched for in the titles, or,
// after a leading "!", in the menu paths; a menu is shown exactly when one of its entries
// is, never for its own title.
class MenuFilter : public QSortFilterProxyModel
{
public:
    enum SearchMode
    {
        TitleMode = 0,
        PathMode = 1
    };

    explicit MenuFilter(QObject* parent = nullptr);

    // The same text as last time changes nothing and does not re-filter.
    void setFilterString(const QString& filter);
    QString filterString() const { return m_filterString; }
    QString searchText() const { return m_searchText; }
    SearchMode searchMode() const { return m_mode; }

    bool isDisplayRequired(const QModelIndex& sourceIndex) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString m_filterString;
    QString m_searchText;
    SearchMode m_mode = TitleMode;
};

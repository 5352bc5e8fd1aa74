/*
 * Builds the square program button from a menu node, or a second button that takes over an
 * existing one's node, font and text.
 */
#include "shell/MainMenuButton.h"

#include "base/UiHelpers.h"
#include "shell/MenuItemModel.h"

MainMenuButton::MainMenuButton(int size, const QModelIndex& index, QWidget* parent)
    : QPushButton(parent)
    , m_index(index)
{
    setFixedSize(size, size);
    setObjectName(QStringLiteral("mainMenuButton"));
    setCursor(Qt::PointingHandCursor);
    setText(makeButtonAcro(index.data(Qt::DisplayRole).toString()));
    const QModelIndex parentIndex = index.parent();
    if (parentIndex.isValid()) {
        const QString path = parentIndex.data(MenuItemModel::PathRole).toString();
        const int slash = path.indexOf(QLatin1Char('/'));
        // A parent path of "sales/reports" gives the category "sales"; a path without a slash is
        // taken whole.
        m_category = slash < 0 ? path : path.left(slash);
    }
}

// The new button's category stays empty.
MainMenuButton::MainMenuButton(int size, const MainMenuButton* other, QWidget* parent)
    : QPushButton(parent)
    , m_index(other->m_index)
{
    setFixedSize(size, size);
    setFont(other->font());
    setText(other->text());
}

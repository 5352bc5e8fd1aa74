#pragma once

#include <QPersistentModelIndex>
#include <QPushButton>
#include <QString>

// The square button of a program in the home page's tables, showing the initials of the
// program's title. It keeps the program's node as a persistent index of the menu model,
// which goes invalid, instead of dangling, when a new menu replaces the tree.
class MainMenuButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QString category READ category)
public:
    MainMenuButton(int size, const QModelIndex& index, QWidget* parent = nullptr);
    MainMenuButton(int size, const MainMenuButton* other, QWidget* parent = nullptr);

    QModelIndex index() const { return m_index; }
    // The first part of the parent menu's path, up to its first "/"; empty at the top.
    QString category() const { return m_category; }

private:
    QPersistentModelIndex m_index;
    QString m_category;
};

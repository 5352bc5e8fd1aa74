#pragma once

#include <QDialog>
#include <QHash>
#include <QScopedPointer>
#include <QString>
#include <QStringList>

class QLineEdit;

namespace Ui {
class DictEditTestDialog;
}

// Asks for a value of each placeholder of a query before it is tested on the server: a
// row per name (a name written twice has one row), each offering its default.
class DictEditTestDialog : public QDialog
{
    Q_OBJECT
public:
    DictEditTestDialog(const QStringList& names, const QHash<QString, QString>& defaults, QWidget* parent = nullptr);
    ~DictEditTestDialog() override;

    // The height of the screen kept free for the window's frame: rows that would make the
    // dialog taller than the rest scroll.
    static constexpr int ScreenReserve = 80;

    // The text entered for a name; empty for a name without a row.
    QString value(const QString& name) const;

public slots:
    // Closes only when every value can be sent; otherwise the user is told which cannot.
    void accept() override;

private:
    void scrollRowsTallerThanTheScreen();

    QScopedPointer<Ui::DictEditTestDialog> m_ui;
    QHash<QString, QLineEdit*> m_edits;
};

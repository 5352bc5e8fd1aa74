#pragma once

#include <QDialog>
#include <QScopedPointer>

namespace Ui {
class aboutDialog;
}

// The about box: product name, version, legal notice and the attribution of the icons and
// fonts. It shows itself when created, closes at a click outside it and deletes itself;
// the caller only creates it.
class aboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit aboutDialog(QWidget* parent = nullptr);
    ~aboutDialog() override;

private:
    QScopedPointer<Ui::aboutDialog> ui;
};

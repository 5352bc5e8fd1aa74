#pragma once

#include <QDialog>
#include <QPixmap>
#include <QScopedPointer>

class QColor;

namespace Ui {
class aboutDialog;
}

// The about box: product name, version, legal notice and the attribution of the icons and
// fonts. It shows itself when created, closes at a click outside it and deletes itself;
// the caller only creates it. Its banner's wordmark shows on the theme's page, and it grows
// past its designed size when a larger font scale needs the room for its texts.
class aboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit aboutDialog(QWidget* parent = nullptr);
    ~aboutDialog() override;

    // The product logo as it shows on a page of that colour.
    static QPixmap bannerOn(const QPixmap& logo, const QColor& page);

private:
    void fitTexts();

    QScopedPointer<Ui::aboutDialog> ui;
};

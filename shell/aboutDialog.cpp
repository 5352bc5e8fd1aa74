#include "shell/aboutDialog.h"

#include "ui_aboutDialog.h"

#include "base/UiHelpers.h"
#include "connection/ProtocolUtil.h"

#include <QImage>
#include <QPixmap>

#include <algorithm>

namespace {

// The contrast the guidelines ask of text: the wordmark is read as the product's name.
constexpr double ReadableContrast = 4.5;

bool isClearColumn(const QImage& image, int x)
{
    for (int y = 0; y < image.height(); ++y) {
        if (qAlpha(image.pixel(x, y)) != 0)
            return false;
    }
    return true;
}

} // namespace

aboutDialog::aboutDialog(QWidget* parent)
    : QDialog(parent, Qt::Popup)
    , ui(new Ui::aboutDialog)
{
    setAttribute(Qt::WA_DeleteOnClose);
    ui->setupUi(this);
    ui->version->setText(QStringLiteral("version %1").arg(QLatin1String(Protocol::ClientVersion)));
    ui->legalNotice->setText(tr("Copyright \u00a9 Quenmark. All rights reserved.\n"
                                "Copying or distributing this program without permission is prohibited."));
    // The theme's colours and fonts, which the banner and the size follow.
    ensurePolished();
    ui->banner->setPixmap(bannerOn(ui->banner->pixmap(Qt::ReturnByValue), palette().color(backgroundRole())));
    fitTexts();
    show();
}

aboutDialog::~aboutDialog() = default;

QPixmap aboutDialog::bannerOn(const QPixmap& logo, const QColor& page)
{
    // The logo is the mark, clear columns, then the wordmark in one ink. The mark keeps its
    // colours, which show on any page; the wordmark takes the ink's hue at a lightness that
    // reads on this page, where the ink itself cannot (a dark theme).
    if (logo.isNull())
        return logo;
    QImage image = logo.toImage().convertToFormat(QImage::Format_ARGB32);
    int x = 0;
    while (x < image.width() && isClearColumn(image, x))
        ++x;
    while (x < image.width() && !isClearColumn(image, x))
        ++x;
    const int wordmark = x;

    qint64 red = 0;
    qint64 green = 0;
    qint64 blue = 0;
    qint64 solid = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (x = wordmark; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) == 255) {
                red += qRed(pixel);
                green += qGreen(pixel);
                blue += qBlue(pixel);
                ++solid;
            }
        }
    }
    if (solid == 0)
        return logo;
    const QColor ink(int(red / solid), int(green / solid), int(blue / solid));
    const QColor readable = readableOn(ink, { page }, ReadableContrast);
    if (readable == ink)
        return logo;
    for (int y = 0; y < image.height(); ++y) {
        for (x = wordmark; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) != 0)
                image.setPixel(x, y, qRgba(readable.red(), readable.green(), readable.blue(), qAlpha(pixel)));
        }
    }
    QPixmap banner = QPixmap::fromImage(image);
    banner.setDevicePixelRatio(logo.devicePixelRatio());
    return banner;
}

void aboutDialog::fitTexts()
{
    // The designed size holds the texts at the usual font size and below; a larger font scale
    // needs more room, which the box takes, never less than designed.
    const QSize designed = size();
    const int width = std::max(designed.width(), minimumSizeHint().width());
    const int height = std::max(designed.height(), hasHeightForWidth() ? heightForWidth(width) : sizeHint().height());
    resize(width, height);
}

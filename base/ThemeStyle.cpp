#include "base/ThemeStyle.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <cstdlib>

namespace {

// Pixels fainter than this are edges, whose colour the smoothing and the conversion between
// pixel formats round; and how far a colour may be rounded.
constexpr int FaintAlpha = 64;
constexpr int Rounding = 12;

} // namespace

ThemeStyle::ThemeStyle(QStyle* base)
    : QProxyStyle(base)
{
    // Whoever asks the style its name learns the base's: this one only adds to it.
    if (base)
        setObjectName(base->objectName());
}

void ThemeStyle::setDisabledIconColour(const QColor& colour)
{
    m_disabledIconColour = colour;
}

bool ThemeStyle::isOneColour(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    bool seen = false;
    QRgb first = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            if (qAlpha(pixel) < FaintAlpha)
                continue;
            if (!seen) {
                first = pixel;
                seen = true;
            } else if (std::abs(qRed(pixel) - qRed(first)) > Rounding
                       || std::abs(qGreen(pixel) - qGreen(first)) > Rounding
                       || std::abs(qBlue(pixel) - qBlue(first)) > Rounding) {
                return false;
            }
        }
    }
    return true;
}

QPixmap ThemeStyle::generatedIconPixmap(QIcon::Mode mode, const QPixmap& pixmap, const QStyleOption* option) const
{
    if (mode != QIcon::Disabled || !m_disabledIconColour.isValid() || pixmap.isNull())
        return QProxyStyle::generatedIconPixmap(mode, pixmap, option);
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (!isOneColour(image))
        return QProxyStyle::generatedIconPixmap(mode, pixmap, option);
    // The icon's shape in the disabled colour: each pixel keeps its coverage.
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), m_disabledIconColour);
    painter.end();
    QPixmap recoloured = QPixmap::fromImage(image);
    recoloured.setDevicePixelRatio(pixmap.devicePixelRatio());
    return recoloured;
}

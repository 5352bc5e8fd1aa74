/*
 * Lets QLabel stretch the picture over its contents and sets the margins so that this area has the
 * picture's proportions. Both a new picture and a resize recompute the margins, while
 * heightForWidth tells the parent layout which height suits a width.
 */
#include "classic/ScaledPictureLabel.h"

#include <QResizeEvent>

namespace {

constexpr int kMargin = 8;

QPixmap labelPixmap(const QLabel* label)
{
    return label->pixmap(Qt::ReturnByValue);
}

} // namespace

ScaledPictureLabel::ScaledPictureLabel(QWidget* parent)
    : QLabel(parent)
{
    setScaledContents(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ScaledPictureLabel::setPixmap(const QPixmap& pixmap)
{
    QLabel::setPixmap(pixmap);
    setMaximumWidth(pixmap.width());
    updateMargins();
}

int ScaledPictureLabel::heightForWidth(int width) const
{
    const QPixmap pixmap = labelPixmap(this);
    if (pixmap.isNull() || pixmap.width() <= 0)
        return width;
    // A 400 by 200 picture needs a height of 100 at width 200, but stays at 200 for width 600.
    if (pixmap.width() >= width)
        return int(double(width) * pixmap.height() / pixmap.width());
    return pixmap.height();
}

QSize ScaledPictureLabel::sizeHint() const
{
    const QPixmap pixmap = labelPixmap(this);
    return pixmap.isNull() ? QSize() : pixmap.size();
}

void ScaledPictureLabel::resizeEvent(QResizeEvent* event)
{
    updateMargins();
    QLabel::resizeEvent(event);
}

void ScaledPictureLabel::updateMargins()
{
    const QPixmap pixmap = labelPixmap(this);
    const int pw = pixmap.width();
    const int ph = pixmap.height();
    if (pw <= 0 || ph <= 0 || width() < 2 * kMargin + 1 || height() < 2 * kMargin + 1)
        return;
    const int w = width() - 2 * kMargin;
    const int h = height() - 2 * kMargin;
    // Compares the proportions without dividing, in 64 bits against overflow. A 216 by 216 label
    // with a 400 by 200 picture has w = h = 200, so m = (200 - 100) / 2 + 8 = 58.
    if (qint64(w) * ph <= qint64(h) * pw) {
        const int m = int((h - qint64(w) * ph / pw) / 2 + kMargin);
        setContentsMargins(kMargin, m, kMargin, m);
    } else {
        const int m = int((w - qint64(h) * pw / ph) / 2 + kMargin);
        setContentsMargins(m, kMargin, m, kMargin);
    }
}

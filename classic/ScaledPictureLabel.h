#pragma once

#include <QLabel>
#include <QPixmap>

// A label that draws its picture scaled to its size without distortion: centred, at least
// 8 pixels from every edge, and never wider than the picture itself.
class ScaledPictureLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ScaledPictureLabel(QWidget* parent = nullptr);

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    void updateMargins();

public slots:
    void setPixmap(const QPixmap& pixmap);

protected:
    void resizeEvent(QResizeEvent* event) override;
};

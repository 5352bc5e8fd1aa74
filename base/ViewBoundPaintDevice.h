#pragma once

#include "base/RasterWork.h"

#include <QPaintDevice>

#include <memory>

class QImage;
class ViewBoundPaintEngine;

// A paint device that paints on an image through ViewBoundPaintEngine: what a painter draws
// on it reaches the image as it came, except shapes that reach far outside the image, which
// are cut to it first. It has the image's size and resolution.
class ViewBoundPaintDevice : public QPaintDevice
{
public:
    // The image must outlive the device.
    explicit ViewBoundPaintDevice(QImage* image);
    ~ViewBoundPaintDevice() override;

    QPaintEngine* paintEngine() const override;
    // How many shapes were cut to the image by the last painter.
    int shapesCut() const;
    // What filling the last painter's shapes costs Qt's rasterizer: as they were drawn, and as
    // they were handed on (ViewBoundPaintEngine).
    RasterWork asked() const;
    RasterWork handedOn() const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QImage* m_image;
    std::unique_ptr<ViewBoundPaintEngine> m_engine;
};

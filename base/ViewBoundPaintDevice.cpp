/*
 * Lends painters one engine, made with the device and reused by each; its tallies restart when a
 * painter begins, so read them before the next one does.
 */
#include "base/ViewBoundPaintDevice.h"

#include "base/ViewBoundPaintEngine.h"

#include <QImage>

// The engine works out its cutting bounds from the image's size here, once, so the image must
// already have its final size.
ViewBoundPaintDevice::ViewBoundPaintDevice(QImage* image)
    : m_image(image)
    , m_engine(std::make_unique<ViewBoundPaintEngine>(image))
{
}

// Defaulted here because unique_ptr needs the engine's complete type to delete it.
ViewBoundPaintDevice::~ViewBoundPaintDevice() = default;

QPaintEngine* ViewBoundPaintDevice::paintEngine() const
{
    return m_engine.get();
}

int ViewBoundPaintDevice::shapesCut() const
{
    return m_engine->shapesCut();
}

RasterWork ViewBoundPaintDevice::asked() const
{
    return m_engine->asked();
}

RasterWork ViewBoundPaintDevice::handedOn() const
{
    return m_engine->handedOn();
}

int ViewBoundPaintDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return m_image->width();
    case PdmHeight:
        return m_image->height();
    case PdmWidthMM:
        return m_image->widthMM();
    case PdmHeightMM:
        return m_image->heightMM();
    case PdmNumColors:
        return m_image->colorCount();
    case PdmDepth:
        return m_image->depth();
    case PdmDpiX:
        return m_image->logicalDpiX();
    case PdmDpiY:
        return m_image->logicalDpiY();
    case PdmPhysicalDpiX:
        return m_image->physicalDpiX();
    case PdmPhysicalDpiY:
        return m_image->physicalDpiY();
    case PdmDevicePixelRatio:
        return m_image->devicePixelRatio();
    case PdmDevicePixelRatioScaled:
        // Fixed point keeps the fraction an int would drop: a ratio of 1.5 goes out as 1.5 * 65536
        // = 98304.
        return int(m_image->devicePixelRatioF() * devicePixelRatioFScale());
    }
    return 0;
}

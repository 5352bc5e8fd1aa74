/*
 * Joins SVG text from byte strings; the style and inner markup go in as given, so callers must
 * pass valid SVG. Pixels and user units match in these pictures, so path numbers can be read as
 * pixels.
 */
#include "support/FarGeometry.h"

namespace vutest {

// Four legs in a row share one place along the view, and this drift stays under a quarter of the
// side.
QByteArray zigzagPath(int side, Zigzag direction, qint64 reach, int legs, const QByteArray& style)
{
    const qint64 middle = side / 2;
    QByteArray path = "M " + QByteArray::number(middle) + " " + QByteArray::number(middle);
    for (int leg = 0; leg < legs; ++leg) {
        // With side 100 and reach 1000 the ends are 1050, -950, 1050 and so on.
        const QByteArray out = QByteArray::number((leg % 2 ? -reach : reach) + middle);
        // A little further along the view each time, so that the legs do not lie on one line.
        const QByteArray along = QByteArray::number(middle + (leg % qMax(1, side)) / 4);
        switch (direction) {
        case Zigzag::UpAndDown:
            path += " L " + along + " " + out;
            break;
        case Zigzag::Across:
            path += " L " + out + " " + along;
            break;
        case Zigzag::Aslant:
            path += " L " + out + " " + out;
            break;
        }
    }
    return "<path " + style + " d=\"" + path + " Z\"/>";
}

QByteArray squareSvg(int side, const QByteArray& inside)
{
    const QByteArray sideText = QByteArray::number(side);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + sideText + "\" height=\"" + sideText
        + "\" viewBox=\"0 0 " + sideText + " " + sideText + "\">" + inside + "</svg>";
}

} // namespace vutest

#pragma once

#include <QtGlobal>

class QPainterPath;
class QTransform;

// What filling a shape costs Qt's rasterizer, counted from the shape's edges as they cross an
// image's rows of pixels: the rasterizer visits a cell of each row an edge crosses, and finds
// that cell by walking the cells the row holds already: one for each edge crossing the row,
// but no more than the pixels the shape spans across, edges in one pixel sharing its cell.
// A count that neither the machine's load nor instrumented builds move.
class RasterWork
{
public:
    // The rows the edges cross, added up.
    qint64 crossings = 0;
    // For each row, the edges crossing it times the cells it holds, added up: the cells walked.
    qint64 walks = 0;
    // The rows the edges cross outside the image, added up (each edge's up to 2^30): what
    // reaches far outside costs Qt's rasterizer far more than the part of it that shows.
    qint64 outside = 0;
    // The dashes a stroke was outlined in.
    qint64 dashes = 0;

    // The work of filling the path (a curve counted by its control points, which bound it; each
    // subpath closed, as it is filled) mapped by the transform, within rows 0 to rows - 1, with
    // "sides" edges for each of the path's (2 for the outline of a wide stroke).
    static RasterWork ofPath(const QPainterPath& path, const QTransform& toPixels, int rows, int sides = 1);

    RasterWork& operator+=(const RasterWork& other);
};

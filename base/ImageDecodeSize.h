#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// The size at which a raster picture's decoder makes its image, read from the picture's
// own structure. A reader declares the size of a picture's first part, but where a format
// holds pictures inside it the decoder allocates for what it finds there: an icon's entry
// by the entry's own header (a PNG of millions of pixels behind a directory that says
// 1 x 1), a GIF by its whole logical screen (which its reader may disbelieve and declare
// as the first frame's size). The other formats read here hold one picture each, which
// their decoders make at the size their headers declare.
class ImageDecodeSize
{
public:
    // Whether the decoded size of a picture in this format (as the image reader names it)
    // is known here. Pictures of other formats are not decoded.
    static bool isKnown(const QByteArray& format);

    // The largest image the decoder of format makes for the picture in data, given the size
    // its reader declares: for an icon or a cursor the largest of its entries, for a GIF the
    // logical screen with every frame on it; that declared size for the other formats.
    // Invalid when it cannot be read.
    static QSize of(const QByteArray& data, const QByteArray& format, const QSize& declared);

    // The bytes each pixel of that image takes, as its decoder makes it and as it is shown
    // (never fewer than ShownBytesPerPixel): the format the reader says it decodes to (a PNG of
    // 16 bits a channel takes 8), and for an icon or a cursor the widest of its PNG entries.
    static int bytesPerPixel(const QByteArray& data, const QByteArray& format, QImage::Format decoded);
    // What a pixel takes once shown, and the unit in which picture bounds are counted.
    static constexpr int ShownBytesPerPixel = 4;
    // The picture's weight in pixels of ShownBytesPerPixel bytes: what its bound counts, so that
    // a picture decoded at more bytes a pixel counts for that many more.
    static qint64 weight(const QSize& size, int bytesPerPixel);

    // How many times the decoder goes over the whole image: for a JPEG its scans, each of
    // which the decoder runs over every block of the image it names (a progressive picture
    // refines its blocks scan after scan, and its decoder takes a repeated scan, a few
    // bytes long, as one more pass); 1 for the other formats.
    static int passes(const QByteArray& data, const QByteArray& format);
    // Far more scans than encoders write (ten or so); past it a picture of a few hundred
    // kilobytes would keep its decoder busy for minutes. Such a picture is not decoded.
    static constexpr int MaxPasses = 100;
};

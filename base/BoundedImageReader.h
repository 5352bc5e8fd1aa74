#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Decodes a picture that came from elsewhere only when the image its decoder makes keeps
// within a number of pixels of 4 bytes: a few hundred kilobytes of a compressed picture can
// declare a side of many thousands of pixels, and decoding allocates all of them. The size
// is the one the decoder allocates for (ImageDecodeSize: an icon's largest entry, a GIF's
// whole canvas), not only the one its reader declares, at the bytes a pixel it decodes to (a
// PNG of 16 bits a channel counts each pixel twice), and only formats whose decoded size is
// known are read. An SVG picture is drawn from its own bytes alone (SelfContainedSvg), its
// embedded pictures within the same bound, and what it draws far outside itself is cut to it
// before it is filled (ViewBoundPaintDevice).
class BoundedImageReader
{
public:
    enum class Outcome
    {
        Read,
        Unreadable, // no size can be read from the header, the format is not one read here,
                    // the picture takes its decoder more passes than pictures need (a JPEG of
                    // many scans),
                    // or the picture does not decode
        TooLarge, // the decoded width times height, at the bytes a pixel takes, is above the bound
    };

    struct Result
    {
        Outcome outcome = Outcome::Unreadable;
        QImage image;
        // The size the picture decodes at, as its own structure declares it.
        QSize declaredSize;
        // The bytes a pixel of the decoded image takes (4 but for pictures decoded wider).
        int bytesPerPixel = 4;
        // The format the data were read in, as the image reader names it ("png", "svgz").
        QByteArray format;
        // The decoder's reason when unreadable.
        QString error;
    };

    static Result read(const QByteArray& data, qint64 maxPixels);
};

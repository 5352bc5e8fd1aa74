#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Decodes a picture that came from elsewhere only when the dimensions its header declares
// keep within a number of pixels: a few hundred kilobytes of a compressed picture can
// declare a side of many thousands of pixels, and decoding allocates all of them. An SVG
// picture is drawn from its own bytes alone (SelfContainedSvg), its embedded pictures
// within the same bound.
class BoundedImageReader
{
public:
    enum class Outcome
    {
        Read,
        Unreadable, // no size can be read from the header, or the picture does not decode
        TooLarge, // the declared width times height is above the bound
    };

    struct Result
    {
        Outcome outcome = Outcome::Unreadable;
        QImage image;
        QSize declaredSize;
        // The decoder's reason when unreadable.
        QString error;
    };

    static Result read(const QByteArray& data, qint64 maxPixels);
};

#pragma once

#include <QByteArray>
#include <QString>

// An SVG picture from elsewhere, rewritten so that drawing it loads nothing from outside
// its own bytes. Qt's SVG reader opens what a picture names: the file of an <image>, and
// the style sheet of an xml-stylesheet instruction; a named pipe there holds the reading
// thread for ever. The rewrite keeps the picture's elements and attributes and leaves out:
// - every reference that is not to a part of the picture itself ("#id"): an <image> whose
//   picture is not held in its own bytes (a data address) goes whole, any other element
//   keeps everything but the reference; a style's url() that names no part becomes none,
//   and an @import goes;
// - a data address whose picture is no raster image of a format read here (an SVG in it
//   would be read with no such rewrite) or whose pixels, at the size and the bytes a pixel
//   it decodes at (ImageDecodeSize::weight), with those of the images before it, pass the
//   bound;
// - processing instructions, the document type with its entities, comments, scripts and
//   foreign objects.
// Elements are judged as the reader judges them, by their local name: a prefixed image,
// use or style, of the SVG namespace or any other, is an image, a use or a style.
// A compressed picture (svgz) is inflated first, within the bound on its size and within
// InflatedPerByte times its own bytes: reading a picture costs what its text holds, and
// gzip packs a thousand bytes of repeated text into one, so that 68 KB of a compressed
// picture took 7 s and 317 MiB to read as its 28 MB of text. Real pictures pack into a
// third to a tenth of their text.
class SelfContainedSvg
{
public:
    // The rewritten bytes and, when the picture cannot be read as an SVG document, why.
    struct Result
    {
        QByteArray svg;
        QString error;
    };

    // The most bytes a picture may hold, inflated or rewritten.
    static constexpr int MaxBytes = 32 << 20;
    // A compressed picture inflates to at most this many bytes for each of its own, or to
    // LeastInflatedBytes whatever its size.
    static constexpr int InflatedPerByte = 32;
    static constexpr int LeastInflatedBytes = 1 << 20;

    // compressed: the bytes are gzip-compressed (svgz). maxPixels bounds the pixels (of 4 bytes) of
    // the embedded pictures taken together.
    static Result contain(const QByteArray& bytes, bool compressed, qint64 maxPixels);
};

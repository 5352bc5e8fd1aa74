#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QSize>

namespace vutest {

// Pictures that hold pictures inside them, made byte by byte so that what a container
// states of its parts can differ from what the parts hold.

// A PNG whose header declares width x height pixels of red, green, blue and alpha at the
// given bits a sample (8 or 16); its image data stop short, so that a decoder allocates for
// the header's size and then fails.
QByteArray pngHeaderOnly(quint32 width, quint32 height, int bitsPerSample = 8);

// One entry of an icon: the size its directory states (each side taken modulo 256, 0
// standing for 256) and the entry's bytes (a PNG, or a bitmap header and its rows).
struct IconEntry
{
    QSize directory;
    QByteArray bytes;
};

// An icon file of these entries, or a cursor file when cursor is true.
QByteArray iconFile(const QList<IconEntry>& entries, bool cursor = false);

// The bytes compressed as a gzip stream, as a compressed SVG picture holds its document.
QByteArray gzip(const QByteArray& bytes);

// A GIF of these frames, each at its place and size, on a logical screen of the screen's
// size; each frame's data hold one pixel.
QByteArray gifOnScreen(const QSize& screen, const QList<QRect>& frames);

} // namespace vutest

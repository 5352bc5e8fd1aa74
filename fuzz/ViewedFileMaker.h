#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace vufuzz {

// Files for the viewers written from a short description, where what a file states of its
// parts is what the fuzzer varies: PDFs whose pages have sizes the engine reads as finite,
// huge, infinite, NaN (infinity less infinity), negative or zero, or whose page tree names
// the same nodes again and again; pictures holding pictures whose directory and entries, or
// screen and frames, disagree, alone or inside an SVG; and SVGs whose shapes run far outside
// their view. A description is read from the front, a byte at a time (0 once it runs out), so
// that a seed can be written by hand:
//   kind byte: 0 PDF, 1 icon, 2 cursor, 3 GIF, 4 icon in an SVG, 5 GIF in an SVG, 6 PDF
//     whose page tree shares its nodes, 7 SVG drawing far outside its view;
//   PDF: pages (1 + byte % 4), each a media box of four numbers, a byte saying whether a
//     crop box of four more follows (odd: yes), and a rotation (byte % 5: none, 90, 180,
//     270, 45); a number is a kind byte (% 8: 0 whole from two bytes, 1 huge, 2 infinite,
//     3 less than infinite, 4 negative from two bytes, 5 zero, 6 tiny, 7 a fraction from
//     two bytes) and the bytes it names (huge: one, its count of zeros);
//   icon, cursor: entries (1 + byte % 3), each the directory's width and height (bytes),
//     a byte choosing a PNG (even) or a bitmap (odd), then its width and height (two
//     bytes each, big-endian) and, for a bitmap, its bits a pixel (byte % 4: 1, 8, 24, 32);
//   GIF: the screen's width and height, then frames (1 + byte % 3) of left, top, width and
//     height (two bytes each, big-endian);
//   shared page tree: nodes named (1 + byte % 16) times at each of (1 + byte % 8) levels,
//     and a byte saying whether the nodes state their counts (even: yes);
//   far SVG: its side (8 + 16 byte), then paths (1 + byte % 3), each zigzagging through the
//     view (byte % 3: up and down, across, aslant) by 10^(1 + byte % 9) units a leg for
//     (1 + byte) legs, drawn as a byte says (% 4: filled, stroked wide, dashed, both).
class ViewedFileMaker
{
public:
    // The name the file is viewed under, which chooses its viewer as a server's name does.
    static QString name(uint8_t kind);
    static QByteArray make(const uint8_t* description, std::size_t size);
};

} // namespace vufuzz

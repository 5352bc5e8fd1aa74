#pragma once

#include <QByteArray>

namespace vutest {

// SVG pictures whose shapes run far outside their view, and their benign twins.

// How a zigzag's legs run through the view: up and down, across, or aslant.
enum class Zigzag
{
    UpAndDown,
    Across,
    Aslant
};

// A path that crosses the middle of a view of side x side again and again, each of its legs
// reaching reach units out on one side of the middle and then on the other, drawn as style
// says (the attributes of a path: "fill=\"teal\"").
QByteArray zigzagPath(int side, Zigzag direction, qint64 reach, int legs, const QByteArray& style);

// An SVG picture of side x side pixels (its view box the same) holding what is given.
QByteArray squareSvg(int side, const QByteArray& inside);

} // namespace vutest

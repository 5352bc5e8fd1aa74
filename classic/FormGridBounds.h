#pragma once

#include <QString>

class FormDocument;

// The limits that server-given grid values of a form description must keep before the
// description is loaded: the loader builds every grid of the description at the size its
// cells ask for, and the page grid grows to the cells placed in it, so one cell at row
// 10^9 would exhaust memory. Every cell must lie within rows 0 to MaxRow and columns 0 to
// MaxColumn (negative cells count as clamped to 0, as the rendering does), and a screen
// may have at most MaxBreaks page breaks. All sums are taken in 64 bits, and values far
// below zero are refused too, so that no later sum of accepted values can overflow.
class FormGridBounds
{
public:
    static constexpr int MaxRow = 9999;
    static constexpr int MaxColumn = 998;
    static constexpr int MaxBreaks = 100;

    // Empty when the checked reading of a description keeps within the limits, else a
    // text naming the first value that does not. row is the rendering's row override
    // (-1 for none).
    static QString check(const FormDocument& document, bool popup, int row);
};

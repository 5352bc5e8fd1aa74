#pragma once

// Every length that Qt's rich-text reader takes from markup, and values far past any
// document's, in every unit: the style properties (in a style attribute or a sheet), the
// attributes of the elements that have them, and where in a document each is read. For the
// tests and the fuzzers of the markup's bounds.
namespace vutest::hostilelengths {

inline const char* const properties[] = {
    "margin",
    "margin-top",
    "margin-bottom",
    "margin-left",
    "margin-right",
    "padding",
    "padding-top",
    "padding-bottom",
    "padding-left",
    "padding-right",
    "border-width",
    "border-top-width",
    "border-left-width",
    "border-bottom-width",
    "border-right-width",
    "border",
    "border-top",
    "border-bottom",
    "border-left",
    "border-right",
    "line-height",
    "font-size",
    "font",
    "text-indent",
    "letter-spacing",
    "word-spacing",
    "-qt-block-indent",
    "-qt-list-indent",
    "width",
    "height",
};

inline const char* const units[] = { "px", "em", "ex", "pt", "%", "", "pc", "cm" };

// Past every bound, far past, below and the extreme of the numbers Qt reads.
inline const char* const extremes[] = { "1e9", "100000000", "-1e9", "0", "2147483647", "1e999" };

struct Attribute
{
    const char* element;
    const char* name;
};
inline const Attribute attributes[] = {
    { "table", "border" }, { "table", "cellspacing" }, { "table", "cellpadding" }, { "table", "width" },
    { "table", "height" }, { "td", "width" },          { "th", "width" },          { "hr", "width" },
    { "font", "size" },    { "img", "width" },         { "img", "height" },
};

// Where a property is read: a paragraph of two lines, a table's cell, a table, a list, a
// frame, an inline element. "%1" stands for the declaration.
inline const char* const places[] = {
    "<p style=\"%1\">a<br>a</p>",
    "<table><tr><td style=\"%1\">a<br>a</td></tr></table>",
    "<table style=\"%1\"><tr><td>a</td></tr></table>",
    "<ul style=\"%1\"><li>a</li><li>a</li></ul>",
    "<table style=\"-qt-table-type: frame; %1\"><tr><td>a</td></tr></table>",
    "<span style=\"%1\">a<br>a</span>",
};

} // namespace vutest::hostilelengths

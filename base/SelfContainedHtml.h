#pragma once

#include <QString>

class QTextDocument;

// Writes a document's text and formatting as markup that any widget may parse again, a
// label or a tool tip with its stock document among them, without loading anything.
// Qt's own writer copies a format's properties as they are, so a font family can close
// its quotes and carry a style of its own (a background image naming a file) into the
// markup. This writer names only what it knows, each value made by itself: text and
// attributes escaped and quoted, numbers and colours written from their values, font
// families of letters, digits, blanks, hyphens, underscores and dots only. No image,
// background picture, style sheet, link or address is ever written.
class SelfContainedHtml
{
public:
    static QString write(const QTextDocument& document);
};

#pragma once

#include <QByteArray>
#include <QColor>
#include <QKeySequence>
#include <QList>
#include <QString>

#include <string>

class QLayout;
class QWidget;

namespace google {
namespace protobuf {
    class Message;
}
} // namespace google

// Small functions that several parts of the user interface share. None keeps state.

// Short initials of a title for task and menu buttons ("Student Records" gives "SR").
QString makeButtonAcro(const QString& title);

// Rewrites the special-key references of a server text (the byte 0xFE followed by a key
// code, running to the next space) as the bracketed key name, "[??]" for an unknown code.
// The text is Latin-1.
QString replaceSpecialKeys(const std::string& text);

// How replaceSpecialKeys learns the key of a special key code: the key mapping of classic
// applications registers its translation here. Until one is registered every code reads
// as unknown. Returns the previous function.
using SpecialKeyTranslator = QKeySequence (*)(int code);
SpecialKeyTranslator setSpecialKeyTranslator(SpecialKeyTranslator translator);

// Stands where a received protocol message could be traced; does nothing.
void printMessage(const google::protobuf::Message& message);

// True when the typed access code matches the stored salted hash (8 salt characters and
// the lower-case hexadecimal SHA-256 of salt and code).
bool testPassord(const QString& stored, const QString& typed);

// Empties a layout recursively (widgets hidden and deleted) and deletes it; null is fine.
// With later, the widgets are hidden and taken out at once but deleted from the event
// loop, for a layout whose widgets may be running the handler that asked for this.
void deleteLayout(QLayout* layout, bool later = false);

// Sets the fill (unless "none") and any stroke of every path and circle of an SVG document.
QByteArray colorizeSvg(const QByteArray& svg, const QString& color);

// Pulls a top-level window back within the available desktop, shrinking it if needed.
void ensureWidgetWithinDesktop(QWidget* widget);

// The contrast of two colours as the accessibility guidelines measure it: the ratio of
// their relative luminances, each plus 0.05, from 1 (alike) to 21 (black and white).
double contrastRatio(const QColor& a, const QColor& b);

// The colour of the given one's hue and saturation whose contrast with every background is
// at least minimum, as near the given lightness as can be: the colour itself when it reads
// already. When no lightness reaches the minimum, the one of the best worst contrast.
// Invalid backgrounds are left out; with none, the colour is returned as it is.
QColor readableOn(const QColor& colour, const QList<QColor>& backgrounds, double minimum);

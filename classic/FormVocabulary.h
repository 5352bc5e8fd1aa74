#pragma once

#include <QHash>
#include <QString>
#include <QStringRef>

// What a form description may say: the widget and layout classes the client builds, and
// for each the properties it may set, with the kind of value each takes and its bounds.
// A class not named here is refused; a property not named for its class is left out.
namespace FormVocabulary {

// How a property's value is read, bounded and written back.
enum class Kind
{
    Int, // any scalar that reads as an integer, written as <number>
    String, // any scalar, written as <string>
    Bool, // <bool> true or false
    Enum, // <enum> with a name
    Set, // <set> (or <enum>) with names joined by "|"
    StringList,
    Rect, // pixels
    Size, // pixels, each side from 0 to high
    SizePolicy,
    Font,
    Cursor,
    Breaks, // the screen's page breaks: a string of rows
    Extents, // the screen's place in character cells
};

struct Rule
{
    Kind kind = Kind::String;
    qint64 low = 0;
    qint64 high = 0;
};

// Property rules by property name.
using Rules = QHash<QString, Rule>;

// The properties a widget class may set; null when the class is not allowed.
const Rules* widgetRules(const QString& className);
const Rules& layoutRules();
const Rules& spacerRules();
bool isLayoutClass(const QStringRef& name);
// Elements of the format that carry nothing the client builds from: they are read (so
// they must be well-formed) and left out.
bool isIgnoredUiElement(const QStringRef& name);

} // namespace FormVocabulary

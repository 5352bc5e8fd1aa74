/*
 * Keeps the permitted classes and properties in hash tables that are filled on first use and then
 * only read. Widget rules grow by copying: the frame set starts from the plain widget set, and
 * lines, labels and text boxes start from the frame set. The client's own form classes get the
 * plain widget set plus what their meta objects declare, so a new designable property of a handled
 * type is allowed without an edit here, except for an int or a rectangle. Lookups hand out
 * pointers or references into these tables, which stay valid until static destruction.
 */
#include "classic/FormVocabulary.h"

#include "classic/FormDocument.h"
#include "classic/VuFieldWidget.h"
#include "classic/VuGroup.h"
#include "classic/VuGroupContainer.h"
#include "classic/VuHiddenField.h"
#include "classic/VuHiddenFieldContainer.h"
#include "classic/VuScreen.h"

#include <QMetaObject>
#include <QMetaProperty>
#include <QWidget>

using FormVocabulary::Kind;
using FormVocabulary::Rule;
using FormVocabulary::Rules;

namespace {

// The loader's own limit on widget sizes.
constexpr qint64 kWidgetSizeMax = 16777215;

// The bounds stay 0 for kinds that are given no range in these tables, such as Bool, Font or Enum.
Rule rule(Kind kind, qint64 low = 0, qint64 high = 0)
{
    return Rule { kind, low, high };
}

// Hand-picked, because these names reach every allowed widget class through the copies made in
// classRules. A QWidget property left out here, such as styleSheet, is allowed for none of them.
void addWidgetRules(Rules& rules)
{
    // Held as qint64 so that the negated lower bound is worked out in the type the rule stores.
    const qint64 pixels = FormDocument::MaxPixels;
    // The range reaches below zero because a widget may lie left of or above its parent's origin.
    rules.insert(QStringLiteral("geometry"), rule(Kind::Rect, -pixels, pixels));
    rules.insert(QStringLiteral("minimumSize"), rule(Kind::Size, 0, pixels));
    // The one size allowed beyond MaxPixels: 16777215 is QWidget's default maximum and means no
    // limit, so a description that spells out the default still fits.
    rules.insert(QStringLiteral("maximumSize"), rule(Kind::Size, 0, kWidgetSizeMax));
    rules.insert(QStringLiteral("sizeIncrement"), rule(Kind::Size, 0, pixels));
    rules.insert(QStringLiteral("baseSize"), rule(Kind::Size, 0, pixels));
    rules.insert(QStringLiteral("sizePolicy"), rule(Kind::SizePolicy));
    rules.insert(QStringLiteral("font"), rule(Kind::Font));
    rules.insert(QStringLiteral("cursor"), rule(Kind::Cursor));
    for (const char* name : { "enabled", "autoFillBackground" })
        rules.insert(QLatin1String(name), rule(Kind::Bool));
    for (const char* name : { "focusPolicy", "contextMenuPolicy", "layoutDirection" })
        rules.insert(QLatin1String(name), rule(Kind::Enum));
    for (const char* name :
         { "toolTip", "statusTip", "whatsThis", "accessibleName", "accessibleDescription", "windowTitle" })
        rules.insert(QLatin1String(name), rule(Kind::String));
}

// Added on top of a copy of the widget rules. Both widths stop at 0, while the two enums carry no
// range.
void addFrameRules(Rules& rules)
{
    rules.insert(QStringLiteral("frameShape"), rule(Kind::Enum));
    rules.insert(QStringLiteral("frameShadow"), rule(Kind::Enum));
    rules.insert(QStringLiteral("lineWidth"), rule(Kind::Int, 0, FormDocument::MaxPixels));
    rules.insert(QStringLiteral("midLineWidth"), rule(Kind::Int, 0, FormDocument::MaxPixels));
}

// The properties a client form class declares for the designer (beyond QWidget's), by
// their declared types; an int needs a bound of its own here to be allowed.
void addDeclaredRules(Rules& rules, const QMetaObject& metaObject)
{
    const QHash<QString, Rule> intBounds { { QStringLiteral("propLength"),
                                             rule(Kind::Int, 0, VuFieldWidget::MaxLength) } };
    // A meta object numbers inherited properties first, so QWidget's count is the index of the
    // first property declared below it. Starting at 0 would let in QWidget properties that
    // addWidgetRules leaves out. A class passed here must therefore derive from QWidget;
    // properties of a base class in between are included.
    for (int i = QWidget::staticMetaObject.propertyCount(); i < metaObject.propertyCount(); ++i) {
        const QMetaProperty property = metaObject.property(i);
        // A property without a setter could not take a value from a description, and one hidden
        // from the designer is not meant to appear in one.
        if (!property.isDesignable() || !property.isWritable())
            continue;
        const QString name = QLatin1String(property.name());
        switch (property.userType()) {
        case QMetaType::QString:
            // Declared as a plain string, but its text is a string of rows, so it is told apart by
            // name.
            rules.insert(name, rule(name == QLatin1String("breaks") ? Kind::Breaks : Kind::String));
            break;
        case QMetaType::QStringList:
            rules.insert(name, rule(Kind::StringList));
            break;
        case QMetaType::Bool:
            rules.insert(name, rule(Kind::Bool));
            break;
        case QMetaType::QRect:
            // Admitted by name because its numbers are character cells, not pixels. Another QRect
            // property gets no rule and so stays out.
            if (name == QLatin1String("extents"))
                rules.insert(name, rule(Kind::Extents));
            break;
        case QMetaType::Int:
            // An int property without an entry in intBounds is skipped, so adding one to a class
            // also needs a bound there. For propLength the range is 0 to VuFieldWidget::MaxLength.
            if (intBounds.contains(name))
                rules.insert(name, intBounds.value(name));
            break;
        default:
            break;
        }
    }
}

// The classes a description may use, each with the properties it may set.
const QHash<QString, Rules>& classRules()
{
    // The lambda runs once, on the first call. Nothing changes the hash afterwards, which is what
    // keeps the pointers from widgetRules valid.
    static const QHash<QString, Rules> classes = [] {
        QHash<QString, Rules> all;
        Rules widget;
        addWidgetRules(widget);
        all.insert(QStringLiteral("QWidget"), widget);

        // The copy shares its data until the insert detaches it, so the rules already stored for
        // QWidget do not change.
        Rules frame = widget;
        addFrameRules(frame);
        all.insert(QStringLiteral("QFrame"), frame);

        Rules line = frame;
        line.insert(QStringLiteral("orientation"), rule(Kind::Enum));
        all.insert(QStringLiteral("Line"), line);

        Rules label = frame;
        label.insert(QStringLiteral("text"), rule(Kind::String));
        // Alignment combines flags, such as a horizontal and a vertical one, hence Set where
        // textFormat takes a single name.
        label.insert(QStringLiteral("alignment"), rule(Kind::Set));
        label.insert(QStringLiteral("wordWrap"), rule(Kind::Bool));
        label.insert(QStringLiteral("textFormat"), rule(Kind::Enum));
        label.insert(QStringLiteral("scaledContents"), rule(Kind::Bool));
        // -1 is QLabel's default indent, which lets the label work out the distance itself, so the
        // range starts there and not at 0.
        label.insert(QStringLiteral("indent"), rule(Kind::Int, -1, FormDocument::MaxPixels));
        label.insert(QStringLiteral("margin"), rule(Kind::Int, 0, FormDocument::MaxPixels));
        all.insert(QStringLiteral("QLabel"), label);

        // Text boxes; a browser's source (a place to load from) is not among them.
        Rules textBox = frame;
        for (const char* name : { "html", "plainText", "placeholderText" })
            textBox.insert(QLatin1String(name), rule(Kind::String));
        textBox.insert(QStringLiteral("readOnly"), rule(Kind::Bool));
        all.insert(QStringLiteral("QTextEdit"), textBox);
        all.insert(QStringLiteral("QTextBrowser"), textBox);

        const QMetaObject* own[] = { &VuFieldWidget::staticMetaObject,          &VuGroup::staticMetaObject,
                                     &VuGroupContainer::staticMetaObject,       &VuHiddenField::staticMetaObject,
                                     &VuHiddenFieldContainer::staticMetaObject, &VuScreen::staticMetaObject };
        for (const QMetaObject* metaObject : own) {
            // Starts from the plain widget rules, not the frame rules. The key comes from the meta
            // object, so it follows the name the class is declared with.
            Rules rules = widget;
            addDeclaredRules(rules, *metaObject);
            all.insert(QLatin1String(metaObject->className()), rules);
        }
        // The grid lookup reads the column headers of its form from here.
        all[QStringLiteral("VuScreen")].insert(QStringLiteral("scrdotable_headers"), rule(Kind::StringList));
        return all;
    }();
    return classes;
}

} // namespace

// The match is exact and case-sensitive. The table keeps ownership of the result, and null differs
// from an empty rule set: it means the class itself is refused.
const Rules* FormVocabulary::widgetRules(const QString& className)
{
    const auto found = classRules().constFind(className);
    return found == classRules().constEnd() ? nullptr : &found.value();
}

// One table serves all layout classes, so a name meant for one of them, such as fieldGrowthPolicy
// for a form layout, also has a rule when the layout is a box.
const Rules& FormVocabulary::layoutRules()
{
    static const Rules rules = [] {
        Rules all;
        // A spacing of -1 asks Qt for the style's own spacing, so it is in range; the margins
        // below start at 0.
        for (const char* name : { "spacing", "horizontalSpacing", "verticalSpacing" })
            all.insert(QLatin1String(name), rule(Kind::Int, -1, FormDocument::MaxPixels));
        for (const char* name : { "margin", "leftMargin", "topMargin", "rightMargin", "bottomMargin" })
            all.insert(QLatin1String(name), rule(Kind::Int, 0, FormDocument::MaxPixels));
        for (const char* name : { "sizeConstraint", "fieldGrowthPolicy", "rowWrapPolicy" })
            all.insert(QLatin1String(name), rule(Kind::Enum));
        for (const char* name : { "labelAlignment", "formAlignment" })
            all.insert(QLatin1String(name), rule(Kind::Set));
        return all;
    }();
    return rules;
}

const Rules& FormVocabulary::spacerRules()
{
    static const Rules rules {
        { QStringLiteral("orientation"), rule(Kind::Enum) },
        { QStringLiteral("sizeType"), rule(Kind::Enum) },
        { QStringLiteral("sizeHint"), rule(Kind::Size, 0, FormDocument::MaxPixels) },
    };
    return rules;
}

// Compares the reference directly, without building a QString. A layout class must be named here
// to count as one, whatever rules exist for its properties.
bool FormVocabulary::isLayoutClass(const QStringRef& name)
{
    return name == QLatin1String("QGridLayout") || name == QLatin1String("QHBoxLayout")
        || name == QLatin1String("QVBoxLayout") || name == QLatin1String("QFormLayout");
}

// As customwidgets is among the names, classes a description declares for itself do not widen the
// table in classRules.
bool FormVocabulary::isIgnoredUiElement(const QStringRef& name)
{
    static const char* const ignored[]
        = { "class",    "author",   "comment",   "exportmacro", "pixmapfunction", "layoutfunction", "customwidgets",
            "tabstops", "includes", "resources", "connections", "designerdata",   "slots",          "buttongroups" };
    for (const char* element : ignored) {
        if (name == QLatin1String(element))
            return true;
    }
    return false;
}

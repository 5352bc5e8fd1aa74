/*
 * Stores what is written to the property set: each setter copies its argument into its own member,
 * with no check of the value and no effect on another property. None of them touches the widget's
 * font, visibility or size itself, so a visible effect has to come from code that reads the value
 * or listens to a signal. Setters that announce a write store first and emit last, so that a
 * directly connected slot already reads the new value through the getter.
 */
#include "classic/VuProperties.h"

// Emits nothing: the starting values come from the member initializers, so code that connects
// later must read the current values itself.
VuProperties::VuProperties(QWidget* parent)
    : QWidget(parent)
{
}

VuProperties::~VuProperties() = default;

void VuProperties::setPropDataSource(const QString& value)
{
    m_propDataSource = value;
}

void VuProperties::setPropInclude(const QStringList& value)
{
    m_propInclude = value;
    // Emitted even when the list is equal to the old one, so a directly connected slot that writes
    // propInclude again would recurse without end.
    emit propIncludeChanged();
}

void VuProperties::setPropScroll(const QStringList& value)
{
    // Unlike propInclude, this list changes silently; whoever depends on it has to read it again.
    m_propScroll = value;
}

void VuProperties::setPropButton(const QString& value)
{
    m_propButton = value;
    emit propButtonChanged();
}

void VuProperties::setPropButtonText(const QString& value)
{
    m_propButtonText = value;
}

void VuProperties::setPropColor(const QString& value)
{
    m_propColor = value;
}

void VuProperties::setPropComments(const QString& value)
{
    m_propComments = value;
}

void VuProperties::setPropDefault(const QString& value)
{
    m_propDefault = value;
}

void VuProperties::setPropErrDefault(const QString& value)
{
    m_propErrDefault = value;
}

void VuProperties::setPropFormat(const QString& value)
{
    m_propFormat = value;
}

void VuProperties::setPropHelp(const QString& value)
{
    m_propHelp = value;
}

void VuProperties::setPropHelpUrl(const QString& value)
{
    m_propHelpUrl = value;
}

void VuProperties::setPropLength(int value)
{
    m_propLength = value;
    // Not compared with the old length: writing 10 twice emits twice, each time with 10.
    emit propLengthChanged(value);
}

void VuProperties::setPropLink(const QString& value)
{
    m_propLink = value;
}

void VuProperties::setPropLookup(const QString& value)
{
    m_propLookup = value;
    emit propLookupChanged();
}

void VuProperties::setPropMask(const QString& value)
{
    m_propMask = value;
}

void VuProperties::setPropMatch(const QString& value)
{
    m_propMatch = value;
}

void VuProperties::setPropPicture(const QString& value)
{
    m_propPicture = value;
}

void VuProperties::setPropQualifier(const QString& value)
{
    m_propQualifier = value;
}

void VuProperties::setPropText(const QString& value)
{
    m_propText = value;
}

void VuProperties::setPropType(const QString& value)
{
    m_propType = value;
}

void VuProperties::setPropAutonext(bool value)
{
    m_propAutonext = value;
}

void VuProperties::setPropBlank(bool value)
{
    m_propBlank = value;
}

void VuProperties::setPropBold(bool value)
{
    m_propBold = value;
}

void VuProperties::setPropCenter(bool value)
{
    m_propCenter = value;
}

void VuProperties::setPropDownshift(bool value)
{
    m_propDownshift = value;
}

void VuProperties::setPropFCheck(bool value)
{
    m_propFCheck = value;
}

void VuProperties::setPropHighlight(bool value)
{
    // An equal value ends here, which also stops a loop when a slot writes the flag back. On a new
    // object, writing false emits nothing and writing true emits once.
    if (m_propHighlight == value)
        return;
    m_propHighlight = value;
    emit propHighlightChanged(value);
}

void VuProperties::setPropInvisible(bool value)
{
    // Only records the flag; hiding the widget would take a separate setVisible call.
    m_propInvisible = value;
}

void VuProperties::setPropItalic(bool value)
{
    m_propItalic = value;
}

void VuProperties::setPropLabelField(bool value)
{
    if (m_propLabelField == value)
        return;
    m_propLabelField = value;
    emit propLabelFieldChanged(value);
}

void VuProperties::setPropMultiElement(bool value)
{
    // Compared before the store, since afterwards the old value is gone and a change could no
    // longer be told from a repeat.
    if (m_propMultiElement == value)
        return;
    m_propMultiElement = value;
    emit propMultiElementChanged(value);
}

void VuProperties::setPropNoEntry(bool value)
{
    m_propNoEntry = value;
}

void VuProperties::setPropNoJustify(bool value)
{
    m_propNoJustify = value;
}

void VuProperties::setPropNoUpdate(bool value)
{
    m_propNoUpdate = value;
}

void VuProperties::setPropOptional(bool value)
{
    m_propOptional = value;
}

void VuProperties::setPropQueryClear(bool value)
{
    m_propQueryClear = value;
}

void VuProperties::setPropRequired(bool value)
{
    m_propRequired = value;
}

void VuProperties::setPropReverse(bool value)
{
    if (m_propReverse == value)
        return;
    m_propReverse = value;
    emit propReverseChanged(value);
}

void VuProperties::setPropRightJ(bool value)
{
    m_propRightJ = value;
}

void VuProperties::setPropUnderline(bool value)
{
    m_propUnderline = value;
}

void VuProperties::setPropUpshift(bool value)
{
    m_propUpshift = value;
}

void VuProperties::setPropVerify(bool value)
{
    m_propVerify = value;
}

void VuProperties::setPropVoid(bool value)
{
    m_propVoid = value;
}

void VuProperties::setPropWordWrap(bool value)
{
    m_propWordWrap = value;
}

void VuProperties::setPropZeroFill(bool value)
{
    m_propZeroFill = value;
}

/*
 * Declares a widget base class that works as a property record: the meta-object system maps each
 * property name to a getter and a setter, and each pair stands over one private member. A write by
 * name therefore runs the same setter as a direct C++ call, with the same signals. The setters are
 * not virtual, so a derived class can't step into a write by redefining one; it reacts through the
 * change signals or reads the getter when it needs the value. Derived classes have no direct
 * access to the members either, which keeps the signals from being bypassed.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

// The design-time attributes of a field of a character-mode screen, shared by fields,
// groups and hidden fields. The form loader writes them by name from the form
// description, so their names and types are the vocabulary of that format. Four change
// signals fire on every write (a rewritten length must still resize the field); the four
// display flags the server also drives fire only when the value really changes.
class VuProperties : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString propDataSource READ propDataSource WRITE setPropDataSource)
    Q_PROPERTY(QStringList propInclude READ propInclude WRITE setPropInclude NOTIFY propIncludeChanged)
    Q_PROPERTY(QStringList propScroll READ propScroll WRITE setPropScroll)
    Q_PROPERTY(QString propButton READ propButton WRITE setPropButton NOTIFY propButtonChanged)
    Q_PROPERTY(QString propButtonText READ propButtonText WRITE setPropButtonText)
    Q_PROPERTY(QString propColor READ propColor WRITE setPropColor)
    Q_PROPERTY(QString propComments READ propComments WRITE setPropComments)
    Q_PROPERTY(QString propDefault READ propDefault WRITE setPropDefault)
    Q_PROPERTY(QString propErrDefault READ propErrDefault WRITE setPropErrDefault)
    Q_PROPERTY(QString propFormat READ propFormat WRITE setPropFormat)
    Q_PROPERTY(QString propHelp READ propHelp WRITE setPropHelp)
    Q_PROPERTY(QString propHelpUrl READ propHelpUrl WRITE setPropHelpUrl)
    Q_PROPERTY(int propLength READ propLength WRITE setPropLength NOTIFY propLengthChanged)
    Q_PROPERTY(QString propLink READ propLink WRITE setPropLink)
    Q_PROPERTY(QString propLookup READ propLookup WRITE setPropLookup NOTIFY propLookupChanged)
    Q_PROPERTY(QString propMask READ propMask WRITE setPropMask)
    Q_PROPERTY(QString propMatch READ propMatch WRITE setPropMatch)
    Q_PROPERTY(QString propPicture READ propPicture WRITE setPropPicture)
    Q_PROPERTY(QString propQualifier READ propQualifier WRITE setPropQualifier)
    Q_PROPERTY(QString propText READ propText WRITE setPropText)
    Q_PROPERTY(QString propType READ propType WRITE setPropType)
    Q_PROPERTY(bool propAutonext READ propAutonext WRITE setPropAutonext)
    Q_PROPERTY(bool propBlank READ propBlank WRITE setPropBlank)
    Q_PROPERTY(bool propBold READ propBold WRITE setPropBold)
    Q_PROPERTY(bool propCenter READ propCenter WRITE setPropCenter)
    Q_PROPERTY(bool propDownshift READ propDownshift WRITE setPropDownshift)
    Q_PROPERTY(bool propFCheck READ propFCheck WRITE setPropFCheck)
    Q_PROPERTY(bool propHighlight READ propHighlight WRITE setPropHighlight NOTIFY propHighlightChanged)
    Q_PROPERTY(bool propInvisible READ propInvisible WRITE setPropInvisible)
    Q_PROPERTY(bool propItalic READ propItalic WRITE setPropItalic)
    Q_PROPERTY(bool propLabelField READ propLabelField WRITE setPropLabelField NOTIFY propLabelFieldChanged)
    Q_PROPERTY(bool propMultiElement READ propMultiElement WRITE setPropMultiElement NOTIFY propMultiElementChanged)
    Q_PROPERTY(bool propNoEntry READ propNoEntry WRITE setPropNoEntry)
    Q_PROPERTY(bool propNoJustify READ propNoJustify WRITE setPropNoJustify)
    Q_PROPERTY(bool propNoUpdate READ propNoUpdate WRITE setPropNoUpdate)
    Q_PROPERTY(bool propOptional READ propOptional WRITE setPropOptional)
    Q_PROPERTY(bool propQueryClear READ propQueryClear WRITE setPropQueryClear)
    Q_PROPERTY(bool propRequired READ propRequired WRITE setPropRequired)
    Q_PROPERTY(bool propReverse READ propReverse WRITE setPropReverse NOTIFY propReverseChanged)
    Q_PROPERTY(bool propRightJ READ propRightJ WRITE setPropRightJ)
    Q_PROPERTY(bool propUnderline READ propUnderline WRITE setPropUnderline)
    Q_PROPERTY(bool propUpshift READ propUpshift WRITE setPropUpshift)
    Q_PROPERTY(bool propVerify READ propVerify WRITE setPropVerify)
    Q_PROPERTY(bool propVoid READ propVoid WRITE setPropVoid)
    Q_PROPERTY(bool propWordWrap READ propWordWrap WRITE setPropWordWrap)
    Q_PROPERTY(bool propZeroFill READ propZeroFill WRITE setPropZeroFill)

public:
    // A parent takes ownership as for any QWidget; without one, the creator has to delete the
    // object. Explicit, so that a bare QWidget pointer isn't silently turned into a VuProperties.
    explicit VuProperties(QWidget* parent = nullptr);
    // Virtual through QWidget, so a parent that deletes its children through a base pointer also
    // runs the destructors of the derived fields and groups.
    ~VuProperties() override;

    QString propDataSource() const { return m_propDataSource; }
    void setPropDataSource(const QString& value);
    // Returns a copy: appending to the result leaves the property as it was. To add an entry, take
    // the list, change it and hand the whole list back to the setter, which replaces the old one
    // and emits the signal.
    QStringList propInclude() const { return m_propInclude; }
    void setPropInclude(const QStringList& value);
    QStringList propScroll() const { return m_propScroll; }
    void setPropScroll(const QStringList& value);
    QString propButton() const { return m_propButton; }
    void setPropButton(const QString& value);
    QString propButtonText() const { return m_propButtonText; }
    void setPropButtonText(const QString& value);
    // Separate from the colour VuFieldWidget keeps for itself: that class has its own color() and
    // member, and a write to propColor doesn't alter them.
    QString propColor() const { return m_propColor; }
    void setPropColor(const QString& value);
    QString propComments() const { return m_propComments; }
    void setPropComments(const QString& value);
    QString propDefault() const { return m_propDefault; }
    void setPropDefault(const QString& value);
    QString propErrDefault() const { return m_propErrDefault; }
    void setPropErrDefault(const QString& value);
    QString propFormat() const { return m_propFormat; }
    void setPropFormat(const QString& value);
    QString propHelp() const { return m_propHelp; }
    void setPropHelp(const QString& value);
    QString propHelpUrl() const { return m_propHelpUrl; }
    void setPropHelpUrl(const QString& value);
    int propLength() const { return m_propLength; }
    // Takes any int, zero and negative numbers included, so a reader that needs a usable width
    // must check the range itself. Written by name, the value may arrive as another type that
    // QVariant can convert: the text "12" is stored as 12.
    void setPropLength(int value);
    QString propLink() const { return m_propLink; }
    void setPropLink(const QString& value);
    QString propLookup() const { return m_propLookup; }
    void setPropLookup(const QString& value);
    QString propMask() const { return m_propMask; }
    void setPropMask(const QString& value);
    QString propMatch() const { return m_propMatch; }
    void setPropMatch(const QString& value);
    QString propPicture() const { return m_propPicture; }
    void setPropPicture(const QString& value);
    QString propQualifier() const { return m_propQualifier; }
    void setPropQualifier(const QString& value);
    QString propText() const { return m_propText; }
    void setPropText(const QString& value);
    QString propType() const { return m_propType; }
    void setPropType(const QString& value);
    // The design-time flag only; VuFieldWidget::autonext() answers from a member of its own, so
    // the two can differ.
    bool propAutonext() const { return m_propAutonext; }
    void setPropAutonext(bool value);
    bool propBlank() const { return m_propBlank; }
    void setPropBlank(bool value);
    bool propBold() const { return m_propBold; }
    void setPropBold(bool value);
    // Independent of propRightJ: setting one doesn't clear the other, so both can be true and a
    // reader has to decide which wins.
    bool propCenter() const { return m_propCenter; }
    void setPropCenter(bool value);
    // Can be true together with propUpshift, as neither setter looks at the other flag.
    bool propDownshift() const { return m_propDownshift; }
    void setPropDownshift(bool value);
    bool propFCheck() const { return m_propFCheck; }
    void setPropFCheck(bool value);
    bool propHighlight() const { return m_propHighlight; }
    void setPropHighlight(bool value);
    bool propInvisible() const { return m_propInvisible; }
    void setPropInvisible(bool value);
    bool propItalic() const { return m_propItalic; }
    void setPropItalic(bool value);
    bool propLabelField() const { return m_propLabelField; }
    void setPropLabelField(bool value);
    bool propMultiElement() const { return m_propMultiElement; }
    void setPropMultiElement(bool value);
    // Doesn't make a field read-only by itself; VuFieldWidget holds that state in its separate
    // propReadOnly property.
    bool propNoEntry() const { return m_propNoEntry; }
    void setPropNoEntry(bool value);
    bool propNoJustify() const { return m_propNoJustify; }
    void setPropNoJustify(bool value);
    bool propNoUpdate() const { return m_propNoUpdate; }
    void setPropNoUpdate(bool value);
    // Not the inverse of propRequired: both start false and both may be set to true, so test the
    // one that is meant.
    bool propOptional() const { return m_propOptional; }
    void setPropOptional(bool value);
    bool propQueryClear() const { return m_propQueryClear; }
    void setPropQueryClear(bool value);
    bool propRequired() const { return m_propRequired; }
    void setPropRequired(bool value);
    bool propReverse() const { return m_propReverse; }
    void setPropReverse(bool value);
    bool propRightJ() const { return m_propRightJ; }
    void setPropRightJ(bool value);
    bool propUnderline() const { return m_propUnderline; }
    void setPropUnderline(bool value);
    bool propUpshift() const { return m_propUpshift; }
    void setPropUpshift(bool value);
    bool propVerify() const { return m_propVerify; }
    void setPropVerify(bool value);
    bool propVoid() const { return m_propVoid; }
    void setPropVoid(bool value);
    bool propWordWrap() const { return m_propWordWrap; }
    void setPropWordWrap(bool value);
    bool propZeroFill() const { return m_propZeroFill; }
    void setPropZeroFill(bool value);

signals:
    // Carries no value, so a slot has to call propInclude() for the new list.
    void propIncludeChanged();
    void propButtonChanged();
    // The argument is the value of that one write. If an earlier slot sets the flag back from true
    // to false, later slots hear false from the inner emission first and then true from the outer
    // one, so the getter is the reliable source for the current state.
    void propHighlightChanged(bool isHighlight);
    // The length is passed on unchecked, exactly as it was written, even if it equals the previous
    // one.
    void propLengthChanged(int length);
    void propLookupChanged();
    void propLabelFieldChanged(bool isLabelField);
    void propMultiElementChanged(bool isMultiElement);
    void propReverseChanged(bool isReverseVideo);

private:
    // Strings and lists need no initializer, because their default constructors leave them empty.
    QString m_propDataSource;
    QStringList m_propInclude;
    QStringList m_propScroll;
    QString m_propButton;
    QString m_propButtonText;
    QString m_propColor;
    QString m_propComments;
    QString m_propDefault;
    QString m_propErrDefault;
    QString m_propFormat;
    QString m_propHelp;
    QString m_propHelpUrl;
    // Zero until a length is written, and also after zero is written; the two cases can't be told
    // apart.
    int m_propLength = 0;
    QString m_propLink;
    QString m_propLookup;
    QString m_propMask;
    QString m_propMatch;
    QString m_propPicture;
    QString m_propQualifier;
    QString m_propText;
    QString m_propType;
    // Each flag needs its initializer: a plain bool without one would hold an indeterminate value,
    // and the setters that compare before storing would read it. Since all start false, an
    // attribute the form description leaves out reads as off.
    bool m_propAutonext = false;
    bool m_propBlank = false;
    bool m_propBold = false;
    bool m_propCenter = false;
    bool m_propDownshift = false;
    bool m_propFCheck = false;
    bool m_propHighlight = false;
    bool m_propInvisible = false;
    bool m_propItalic = false;
    bool m_propLabelField = false;
    bool m_propMultiElement = false;
    bool m_propNoEntry = false;
    bool m_propNoJustify = false;
    bool m_propNoUpdate = false;
    bool m_propOptional = false;
    bool m_propQueryClear = false;
    bool m_propRequired = false;
    bool m_propReverse = false;
    bool m_propRightJ = false;
    bool m_propUnderline = false;
    bool m_propUpshift = false;
    bool m_propVerify = false;
    bool m_propVoid = false;
    bool m_propWordWrap = false;
    bool m_propZeroFill = false;
};

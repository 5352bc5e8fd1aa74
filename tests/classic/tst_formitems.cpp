/*
 * Checks what the form classes promise to the code that loads forms and to designer tools, mostly
 * through Qt's meta-object system. One group of tests fixes the properties and signals of
 * VuProperties and how often a repeated write emits. Another creates widgets by class name through
 * VuUiLoader to see which start hidden, and reads which inherited properties are marked
 * designable. The last tests cover a fresh VuScreen and its container for visible fields. Each
 * test makes its own objects, so no state passes between them.
 */
#include "classic/VuFieldWidget.h"
#include "classic/VuGroup.h"
#include "classic/VuGroupContainer.h"
#include "classic/VuHiddenField.h"
#include "classic/VuHiddenFieldContainer.h"
#include "classic/VuProperties.h"
#include "classic/VuScreen.h"
#include "classic/VuUiLoader.h"

#include "support/TestMain.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QStringList>
#include <QtTest>

// Lets QtTest store this pointer type in a table column and fetch it again; it has to stand at
// global scope, ahead of the first use.
Q_DECLARE_METATYPE(const QMetaObject*)

class TestFormItems : public QObject
{
    Q_OBJECT
private slots:
    void propertiesAreTheFormVocabulary();
    void changeSignals_data();
    void changeSignals();
    void hiddenClassesAreHiddenBeforeAnyProperty_data();
    void hiddenClassesAreHiddenBeforeAnyProperty();
    void inheritedPropertiesAreHiddenFromDesigners_data();
    void inheritedPropertiesAreHiddenFromDesigners();
    void screenStartsEmpty();
    void visibleFieldsContainerIsMadeOnce();
    void visibleFieldsContainerIsFoundAtAnyDepth();
};

void TestFormItems::propertiesAreTheFormVocabulary()
{
    // Names and types in declaration order: the loader writes them by name from descriptions.
    const QStringList expected = {
        "propDataSource:QString", "propInclude:QStringList", "propScroll:QStringList", "propButton:QString",
        "propButtonText:QString", "propColor:QString",       "propComments:QString",   "propDefault:QString",
        "propErrDefault:QString", "propFormat:QString",      "propHelp:QString",       "propHelpUrl:QString",
        "propLength:int",         "propLink:QString",        "propLookup:QString",     "propMask:QString",
        "propMatch:QString",      "propPicture:QString",     "propQualifier:QString",  "propText:QString",
        "propType:QString",       "propAutonext:bool",       "propBlank:bool",         "propBold:bool",
        "propCenter:bool",        "propDownshift:bool",      "propFCheck:bool",        "propHighlight:bool",
        "propInvisible:bool",     "propItalic:bool",         "propLabelField:bool",    "propMultiElement:bool",
        "propNoEntry:bool",       "propNoJustify:bool",      "propNoUpdate:bool",      "propOptional:bool",
        "propQueryClear:bool",    "propRequired:bool",       "propReverse:bool",       "propRightJ:bool",
        "propUnderline:bool",     "propUpshift:bool",        "propVerify:bool",        "propVoid:bool",
        "propWordWrap:bool",      "propZeroFill:bool",
    };
    // Starting at propertyOffset() leaves out what the base classes declare, such as objectName,
    // so the list holds this class's own properties only.
    const QMetaObject& meta = VuProperties::staticMetaObject;
    QStringList declared;
    VuProperties defaults;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        declared.append(QString::fromLatin1(property.name()) + QLatin1Char(':')
                        + QString::fromLatin1(property.typeName()));
        QVERIFY(property.isReadable() && property.isWritable() && property.isDesignable() && property.isStored());
        // Every property starts empty, 0 or false.
        const QVariant value = property.read(&defaults);
        // A QVariant made from a type id and a null pointer holds that type's default value, so
        // one comparison serves strings, lists, numbers and flags alike.
        QCOMPARE(value, QVariant(value.userType(), nullptr));
    }
    // Whole lists are compared, so a property that is added, removed, renamed, retyped or moved
    // fails here until the expected list follows.
    QCOMPARE(declared, expected);

    QStringList signalOrder;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        if (meta.method(i).methodType() == QMetaMethod::Signal)
            signalOrder.append(QString::fromLatin1(meta.method(i).methodSignature()));
    }
    // Three of these signals carry no value and the others pass the new one; changeSignals() copes
    // with both forms.
    QCOMPARE(signalOrder,
             QStringList({ "propIncludeChanged()", "propButtonChanged()", "propHighlightChanged(bool)",
                           "propLengthChanged(int)", "propLookupChanged()", "propLabelFieldChanged(bool)",
                           "propMultiElementChanged(bool)", "propReverseChanged(bool)" }));
}

void TestFormItems::changeSignals_data()
{
    // Property names are wrapped in QByteArray in the rows because QtTest turns a bare string
    // literal into a QString, which would not match this column's type.
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("emissionsForTwoEqualWrites");

    // Rewritten with its current value, the length still resizes the field.
    QTest::newRow("propLength emits on every write") << QByteArray("propLength") << QVariant(12) << 2;
    QTest::newRow("propInclude emits on every write")
        << QByteArray("propInclude") << QVariant(QStringList { "A" }) << 2;
    QTest::newRow("propButton emits on every write") << QByteArray("propButton") << QVariant(QStringLiteral("ok")) << 2;
    QTest::newRow("propLookup emits on every write") << QByteArray("propLookup") << QVariant(QStringLiteral("t")) << 2;
    // The flags start false, so writing true twice is one change and then none: one emission.
    // Writing false twice would be no change at all.
    QTest::newRow("propHighlight emits only on a change") << QByteArray("propHighlight") << QVariant(true) << 1;
    QTest::newRow("propLabelField emits only on a change") << QByteArray("propLabelField") << QVariant(true) << 1;
    QTest::newRow("propMultiElement emits only on a change") << QByteArray("propMultiElement") << QVariant(true) << 1;
    QTest::newRow("propReverse emits only on a change") << QByteArray("propReverse") << QVariant(true) << 1;
}

void TestFormItems::changeSignals()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    QFETCH(int, emissionsForTwoEqualWrites);

    VuProperties item;
    // An unknown name gives index -1 and an invalid property, which has no notify signal, so a
    // misspelt row stops at the next check.
    const QMetaProperty meta = item.metaObject()->property(item.metaObject()->indexOfProperty(property.constData()));
    QVERIFY(meta.hasNotifySignal());
    QSignalSpy spy(&item, meta.notifySignal());
    // setProperty() returns false when the name is not a declared property, even though it then
    // stores the value as a dynamic one.
    QVERIFY(item.setProperty(property.constData(), value));
    QVERIFY(item.setProperty(property.constData(), value));
    // For propLength the writes go 0 to 12 and then 12 to 12, and both have to be counted. This
    // check also guarantees an entry for spy.first() below.
    QCOMPARE(spy.count(), emissionsForTwoEqualWrites);
    QCOMPARE(item.property(property.constData()), value);
    // Signals without parameters are recorded as empty argument lists, so there is a value to
    // compare only for the others.
    if (!spy.first().isEmpty())
        QCOMPARE(spy.first().first(), value);
}

void TestFormItems::hiddenClassesAreHiddenBeforeAnyProperty_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<bool>("hidden");

    QTest::newRow("a group") << "VuGroup" << true;
    QTest::newRow("a hidden field") << "VuHiddenField" << true;
    QTest::newRow("a group container") << "VuGroupContainer" << true;
    QTest::newRow("a hidden-field container") << "VuHiddenFieldContainer" << true;
    QTest::newRow("a field is not hidden") << "VuFieldWidget" << false;
    QTest::newRow("a screen is not hidden") << "VuScreen" << false;
}

// Looks at each widget twice: straight after creation, and once its parent is on screen.
// ExplicitShowHide is set by show() as well as by hide(), so it proves an explicit hide only
// together with isHidden().
void TestFormItems::hiddenClassesAreHiddenBeforeAnyProperty()
{
    QFETCH(QString, className);
    QFETCH(bool, hidden);

    // What the loader hands back, before it applies the description's properties.
    VuUiLoader loader;
    QWidget parent;
    QWidget* widget = loader.createWidget(className, &parent, QStringLiteral("item"));
    QVERIFY(widget);
    // Explicitly hidden, so that showing the parent does not show it.
    QCOMPARE(widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide), hidden);
    // A child is not visible while its parent is not, so without this call the next check could
    // not tell the hidden classes from the others.
    parent.show();
    QCOMPARE(widget->isVisible(), !hidden);
}

void TestFormItems::inheritedPropertiesAreHiddenFromDesigners_data()
{
    QTest::addColumn<const QMetaObject*>("meta");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<bool>("designable");

    // The four classes share one set of hidden properties, so a class added here gets all six rows
    // from the loop below.
    const QList<QPair<const char*, const QMetaObject*>> hiddenClasses = {
        { "VuGroup", &VuGroup::staticMetaObject },
        { "VuHiddenField", &VuHiddenField::staticMetaObject },
        { "VuGroupContainer", &VuGroupContainer::staticMetaObject },
        { "VuHiddenFieldContainer", &VuHiddenFieldContainer::staticMetaObject },
    };
    for (const auto& entry : hiddenClasses) {
        // addRow() formats its name printf-style, giving for instance "VuGroup hides enabled", so
        // a failure names both the class and the property.
        for (const char* property : { "enabled", "geometry", "palette", "toolTip", "styleSheet", "inputMethodHints" })
            QTest::addRow("%s hides %s", entry.first, property) << entry.second << QByteArray(property) << false;
    }
    for (const char* property : { "windowModality", "windowIcon", "windowOpacity", "windowFilePath", "font", "locale" })
        QTest::addRow("VuScreen hides %s", property) << &VuScreen::staticMetaObject << QByteArray(property) << false;
    // Guards the other direction: hiding inherited properties must not go so far as to take
    // geometry from the screen.
    QTest::newRow("VuScreen keeps geometry") << &VuScreen::staticMetaObject << QByteArray("geometry") << true;
    QTest::newRow("VuFieldWidget hides toolTip") << &VuFieldWidget::staticMetaObject << QByteArray("toolTip") << false;
    // QWidget itself marks visible as not designable, so this row holds only if the container
    // class declares the property anew.
    QTest::newRow("containers show visible") << &VuGroupContainer::staticMetaObject << QByteArray("visible") << true;
}

void TestFormItems::inheritedPropertiesAreHiddenFromDesigners()
{
    QFETCH(const QMetaObject*, meta);
    QFETCH(QByteArray, property);
    QFETCH(bool, designable);

    // The search begins at the most derived class, so a property declared anew there is found
    // ahead of QWidget's own of the same name.
    const int index = meta->indexOfProperty(property.constData());
    // The index is -1 for an unknown name; stopping here keeps a misspelt row from passing as a
    // property that is not designable.
    QVERIFY(index >= 0);
    QCOMPARE(meta->property(index).isDesignable(), designable);
}

void TestFormItems::screenStartsEmpty()
{
    VuScreen screen;
    // A fresh screen has the id -1, not 0, so 0 cannot be read as "not set".
    QCOMPARE(screen.screenId(), -1);
    QCOMPARE(screen.extents(), QRect());
    QVERIFY(screen.extents().isNull());
    QVERIFY(screen.breaks().isEmpty());
    QVERIFY(screen.relativeBreaks().isEmpty());
    QVERIFY(screen.propHelpUrl().isEmpty());
    QVERIFY(screen.propTables().isEmpty());
    // Only the first five properties that VuScreen itself declares are compared, by position; one
    // inserted among them shifts the rest and fails.
    const QStringList order = { "breaks", "propHelpUrl", "propInstructions", "propTables", "extents" };
    const QMetaObject& meta = VuScreen::staticMetaObject;
    for (int i = 0; i < order.size(); ++i)
        QCOMPARE(QString::fromLatin1(meta.property(meta.propertyOffset() + i).name()), order.at(i));
}

// The container belongs to the screen, carries a fixed object name and comes without a layout, so
// a caller that needs one has to set it.
void TestFormItems::visibleFieldsContainerIsMadeOnce()
{
    VuScreen screen;
    QWidget* container = screen.getVisibleFieldsContainer();
    QVERIFY(container);
    QCOMPARE(container->objectName(), QStringLiteral("visible_widgets"));
    QCOMPARE(container->parentWidget(), &screen);
    QVERIFY(!container->layout());
    QCOMPARE(screen.getVisibleFieldsContainer(), container);
    // findChildren() searches all levels, so a second container made by the repeated call would be
    // counted wherever it was placed.
    QCOMPARE(screen.findChildren<QWidget*>(QStringLiteral("visible_widgets")).size(), 1);
}

// The named widget is a grandchild under an unnamed one. A lookup among direct children alone
// would miss it, and the pointer returned would not be this one. Both widgets are deleted with the
// screen through their parents.
void TestFormItems::visibleFieldsContainerIsFoundAtAnyDepth()
{
    VuScreen screen;
    auto* middle = new QWidget(&screen);
    auto* deep = new QWidget(middle);
    deep->setObjectName(QStringLiteral("visible_widgets"));
    QCOMPARE(screen.getVisibleFieldsContainer(), deep);
}

VU_TEST_MAIN(TestFormItems)
#include "tst_formitems.moc"

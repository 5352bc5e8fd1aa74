/*
 * Checks that FormDocument::read() either refuses a form description or turns it into a rewritten
 * document that can be loaded in its place. Small builders assemble XML around one questionable
 * detail, read() checks it, and the tests look at the error, at the values read and at the bytes
 * from normalised(). Accepted documents then go through VuUiLoader, so the finished widgets show
 * whether the checked reading and the loader's reading agree.
 */
#include "classic/FormDocument.h"

#include "classic/VuFieldWidget.h"
#include "classic/VuScreen.h"
#include "classic/VuUiLoader.h"

#include "FormDescription.h"
#include "support/TestMain.h"

#include <QBuffer>
#include <QGridLayout>
#include <QLabel>
#include <QMetaProperty>
#include <QScopedPointer>
#include <QtTest>

using vutest::extents;
using vutest::field;
using vutest::fixture;
using vutest::item;
using vutest::screen;

namespace {

// The buffer has to be open before the loader reads from it. The widget returned has no parent, so
// the caller owns it and keeps it in a QScopedPointer; the tests check it for null before use.
QWidget* load(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    VuUiLoader loader;
    return loader.load(&buffer);
}

// The value is a complete typed element, such as a number or string element, so a test can choose
// the type as well as the content. Nothing is escaped here: a caller writes an ampersand as an
// entity itself.
QByteArray propertyXml(const QByteArray& name, const QByteArray& value)
{
    return "<property name=\"" + name + "\">" + value + "</property>";
}

// A screen whose one cell holds a widget of the given class with the given properties.
QByteArray cellWith(const QByteArray& widgetClass, const QByteArray& properties)
{
    // The tests find the built widget by the name "w" used here.
    return screen(extents(0, 0, 80, 24),
                  "<item row=\"0\" column=\"0\"><widget class=\"" + widgetClass + "\" name=\"w\">" + properties
                      + "</widget></item>");
}

// Builds from the inside out: each turn wraps what exists in one more QWidget, so a depth of 64
// gives 64 widgets around the label, which is 65 levels before the screen around them is counted.
QByteArray nested(int depth)
{
    QByteArray inner = "<widget class=\"QLabel\" name=\"deep\"/>";
    for (int i = 0; i < depth; ++i)
        inner = "<widget class=\"QWidget\" name=\"n\">" + inner + "</widget>";
    return screen(extents(0, 0, 80, 24), QByteArray(), inner);
}

// The count covers only the items. Passing the limit itself is therefore enough to exceed it,
// because the elements around the items count too.
QByteArray manyItems(int count)
{
    QByteArray items;
    for (int i = 0; i < count; ++i)
        items += "<item row=\"0\" column=\"0\"/>";
    return screen(extents(0, 0, 80, 24), items);
}

// The values a form sets on the client's classes and on labels, compared widget by widget.
QStringList describe(QWidget* root)
{
    QStringList lines;
    QList<QWidget*> widgets { root };
    widgets += root->findChildren<QWidget*>();
    for (QWidget* widget : qAsConst(widgets)) {
        const QMetaObject* meta = widget->metaObject();
        QString line = QStringLiteral("%1 %2").arg(QLatin1String(meta->className()), widget->objectName());
        // Starting at QWidget's own property count skips all that QWidget and QObject declare and
        // leaves the properties added by subclasses.
        for (int i = QWidget::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
            const QMetaProperty p = meta->property(i);
            if (!p.isDesignable())
                continue;
            const QVariant value = p.read(widget);
            // A QVariant holding a string list converts to a string only when the list has exactly
            // one entry, so lists are joined by hand; otherwise two different longer lists would
            // both read as empty.
            line += QStringLiteral(" %1=%2").arg(QLatin1String(p.name()),
                                                 value.userType() == QMetaType::QStringList
                                                     ? value.toStringList().join(QLatin1Char('/'))
                                                     : value.toString());
        }
        // These come from QWidget, which the loop skipped, or are asked for by name, which also
        // finds dynamic properties that the meta-object does not list. A widget without them adds
        // empty text, the same on both sides.
        line += QStringLiteral(" title=%1 geometry=%2,%3 tables=%4 headers=%5")
                    .arg(widget->windowTitle())
                    .arg(widget->width())
                    .arg(widget->height())
                    .arg(widget->property("propTables").toStringList().join(QLatin1Char('/')))
                    .arg(widget->property("scrdotable_headers").toStringList().join(QLatin1Char('/')));
        if (auto* label = qobject_cast<QLabel*>(widget))
            line += QStringLiteral(" text=%1").arg(label->text());
        if (auto* extentsOwner = qobject_cast<VuScreen*>(widget)) {
            // QVariant has no string form for a rectangle, so the four numbers are written out.
            const QRect r = extentsOwner->extents();
            line += QStringLiteral(" extents=%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        }
        // Records where each grid item stands: an item in row 25, column 3, spanning 1 row and 10
        // columns, reads "25,3,1,10" after its cell number.
        if (auto* grid = qobject_cast<QGridLayout*>(widget->layout())) {
            for (int k = 0; k < grid->count(); ++k) {
                int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
                grid->getItemPosition(k, &row, &column, &rowSpan, &columnSpan);
                line += QStringLiteral(" cell%1=%2,%3,%4,%5").arg(k).arg(row).arg(column).arg(rowSpan).arg(columnSpan);
            }
        }
        lines << line;
    }
    return lines;
}

} // namespace

class TestFormDocument : public QObject
{
    Q_OBJECT
private slots:
    void refused_data();
    void refused();
    void theCheckedDocumentBuildsWhatTheFixturesDescribe_data();
    void theCheckedDocumentBuildsWhatTheFixturesDescribe();
    void numbersWrittenWithAnotherTypeAreBounded_data();
    void numbersWrittenWithAnotherTypeAreBounded();
    void propertiesNotAllowedAreLeftOut();
    void whatIsReadIsWhatTheGridCheckSees();
};

// Each row pairs a description with the exact error text, so rewording a message in FormDocument
// means changing it here too. Limits are tested with a value just past them or far beyond, and the
// message repeats the value and the allowed range.
void TestFormDocument::refused_data()
{
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<QString>("error");

    const QByteArray within = extents(0, 0, 80, 24);
    // One item with a row far outside the 80 by 24 extents. It is put where a reading that skips
    // the unexpected part would miss it, such as inside a second layout.
    const QByteArray huge = item("row=\"1000000000\" column=\"0\"");

    // What the loader would read differently from a reading that ignored it.
    QTest::newRow("a widget element written in capitals")
        << QByteArray("<ui version=\"4.0\"><Widget class=\"VuScreen\" name=\"s\"/></ui>")
        << "unexpected element <Widget> in <ui>";
    QTest::newRow("a layout item written in capitals")
        << screen(within, "<Item row=\"1000000000\" column=\"0\"><widget class=\"QLabel\" name=\"f\"/></Item>")
        << "unexpected element <Item> in <layout>";
    QTest::newRow("the form wrapped in another element")
        << QByteArray("<form>" + screen(within, huge).mid(21) + "</form>")
        << "the document's element is <form>, not <ui>";
    // The first widget is acceptable on its own, so the document is refused only if reading goes
    // on past it.
    QTest::newRow("a second top widget after one that keeps the bounds")
        << QByteArray("<ui version=\"4.0\"><widget class=\"VuScreen\" name=\"a\"/>"
                      "<widget class=\"VuScreen\" name=\"b\"/></ui>")
        << "a second widget at the top of the document";
    QTest::newRow("a second layout in one widget")
        << screen(within, QByteArray(),
                  "<widget class=\"QWidget\" name=\"x\"><layout class=\"QVBoxLayout\"/>"
                  "<layout class=\"QGridLayout\">"
                      + huge + "</layout></widget>")
        << "a second layout in widget \"x\"";
    QTest::newRow("an item holding two widgets")
        << screen(within,
                  "<item row=\"0\" column=\"0\"><widget class=\"QLabel\" name=\"a\"/>"
                  "<widget class=\"QLabel\" name=\"b\"/></item>")
        << "an item holding more than one element";
    // The column is the number of characters read: 18 for the opening ui tag and 34 for the widget
    // tag make 52. The next row adds the 5 of the closing ui tag and so reports 57.
    QTest::newRow("XML that ends inside the form")
        << QByteArray("<ui version=\"4.0\"><widget class=\"VuScreen\" name=\"s\">")
        << "unreadable XML at line 1, column 52: Premature end of document.";
    QTest::newRow("XML whose tags do not match")
        << QByteArray("<ui version=\"4.0\"><widget class=\"VuScreen\" name=\"s\"></ui>")
        << "unreadable XML at line 1, column 57: Opening and ending tag mismatch.";
    QTest::newRow("an XML declaration alone")
        << QByteArray("<?xml version=\"1.0\"?>") << "unreadable XML at line 1, column 21: Premature end of document.";
    QTest::newRow("a document type declaration")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE ui [<!ENTITY e \"x\">]><ui version=\"4.0\"/>")
        << "a document type declaration is not allowed";

    // Classes and values.
    QTest::newRow("a client class written in another letter case")
        << cellWith("vuFieldWidget", propertyXml("propLength", "<number>2147483647</number>"))
        << "class vuFieldWidget is not allowed";
    // An empty class attribute counts as no class, which gives a different message from a class
    // that is not allowed.
    QTest::newRow("a widget without a class") << cellWith("", QByteArray()) << "a widget without a class";
    QTest::newRow("a table widget") << cellWith("QTableWidget", propertyXml("rowCount", "<number>2147483647</number>"))
                                    << "class QTableWidget is not allowed";
    QTest::newRow("a layout class of no screen") << screen(
        within, QByteArray(), "<widget class=\"QWidget\" name=\"x\"><layout class=\"QStackedLayout\"/></widget>")
                                                 << "layout class QStackedLayout is not allowed";
    // The value is the largest 32-bit integer, written as text. The bound belongs to the property
    // and holds whatever type the value is written with; the next row shows the same for a
    // floating-point number.
    QTest::newRow("a field length written as a string")
        << cellWith("VuFieldWidget", propertyXml("propLength", "<string>2147483647</string>"))
        << "propLength 2147483647 (allowed 0 to 32767)";
    QTest::newRow("a field length written as a floating-point number")
        << cellWith("VuFieldWidget", propertyXml("propLength", "<double>40000</double>"))
        << "propLength 40000 (allowed 0 to 32767)";
    QTest::newRow("a field length that is no number")
        << cellWith("VuFieldWidget", propertyXml("propLength", "<number>many</number>"))
        << "propLength \"many\" is not a whole number";
    QTest::newRow("a minimum size past the pixels of any screen")
        << cellWith("QLabel", propertyXml("minimumSize", "<size><width>100000</width><height>1</height></size>"))
        << "minimumSize width 100000 (allowed 0 to 65535)";
    QTest::newRow("a font size past its bound")
        << cellWith("QLabel", propertyXml("font", "<font><pointsize>100000</pointsize></font>"))
        << "font pointsize 100000 (allowed 1 to 200)";
    // Here the type itself is refused before any number is looked at: extents are not read from a
    // floating-point rectangle, although 1e9 would be a valid number in one.
    QTest::newRow("extents written as a floating-point rectangle")
        << screen(propertyXml("extents", "<rectf><x>0</x><y>1e9</y><width>80</width><height>24</height></rectf>"),
                  QByteArray())
        << "property extents cannot be read from a <rectf> value";
    QTest::newRow("a bool that is neither true nor false")
        << cellWith("QLabel", propertyXml("wordWrap", "<bool>yes</bool>"))
        << "property wordWrap \"yes\" is not true or false";
    QTest::newRow("a span of 0") << screen(within, item("row=\"3\" column=\"0\" rowspan=\"0\""))
                                 << "item row span 0 (allowed 1 to 2147483647)";
    // 4294967296 is 2 to the power of 32 and would become row 0 if cut down to 32 bits. The value
    // has to be read in a wider type before it is compared with the range.
    QTest::newRow("a row past any integer") << screen(within, item("row=\"4294967296\" column=\"0\""))
                                            << "item row 4294967296 (allowed -2147483648 to 2147483647)";
    // Twenty nines do not fit in 64 bits either, so the message can only quote the digits as
    // written. The 5 before them is a usable break and does not save the list.
    QTest::newRow("a page break too long to be a number")
        << screen(within + propertyXml("breaks", "<string>5,99999999999999999999</string>"), QByteArray())
        << "page break 99999999999999999999 is past any row";
    // 10000 times "0," and a final "0" make 10001 entries, one more than allowed.
    QTest::newRow("a row stretch for more rows than a grid has")
        << screen(within, QByteArray(),
                  "<widget class=\"QWidget\" name=\"x\"><layout class=\"QGridLayout\" rowstretch=\""
                      + QByteArray("0,").repeated(10000) + "0\"/></widget>")
        << "layout rowstretch count 10001 (allowed 0 to 10000)";
    // 65536 characters are one more than allowed.
    QTest::newRow("a text past its length")
        << cellWith("QLabel", propertyXml("text", "<string>" + QByteArray(65536, 'x') + "</string>"))
        << "text length 65536 (allowed 0 to 65535)";
    QTest::newRow("more elements than a screen holds")
        << manyItems(FormDocument::MaxElements) << "more than 20000 elements";
    QTest::newRow("widgets nested deeper than a screen goes")
        << nested(FormDocument::MaxDepth) << "elements nested more than 64 deep";
}

// A refused document has to fail in all three ways: the expected message, isValid() false, and no
// normalised bytes, so that nothing is left over for a caller to load by mistake.
void TestFormDocument::refused()
{
    QFETCH(QByteArray, description);
    QFETCH(QString, error);
    const FormDocument document = FormDocument::read(description);
    QCOMPARE(document.error(), error);
    QVERIFY(!document.isValid());
    QVERIFY(document.normalised().isEmpty());
}

void TestFormDocument::theCheckedDocumentBuildsWhatTheFixturesDescribe_data()
{
    QTest::addColumn<QString>("name");
    // Each name serves both as the label of the row and as the name under which the fixture is
    // fetched.
    for (const char* name : { "screen_full", "screen_twopage", "popup_info", "grid_lookup" })
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestFormDocument::theCheckedDocumentBuildsWhatTheFixturesDescribe()
{
    QFETCH(QString, name);
    const QByteArray original = fixture(name);
    // Stops here if the fixture could not be found or is empty, so that the cause does not show up
    // later as a reading error.
    QVERIFY(!original.isEmpty());
    const FormDocument document = FormDocument::read(original);
    QCOMPARE(document.error(), QString());

    // The untouched fixture is loaded directly and serves as the yardstick: checking and rewriting
    // must not change a single value that describe() records.
    QScopedPointer<QWidget> fromOriginal(load(original));
    QScopedPointer<QWidget> fromChecked(load(document.normalised()));
    // describe() follows the root pointer without a check, so both trees must exist first.
    QVERIFY(fromOriginal && fromChecked);
    QCOMPARE(describe(fromChecked.data()), describe(fromOriginal.data()));
}

void TestFormDocument::numbersWrittenWithAnotherTypeAreBounded_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("length");

    QTest::newRow("a number") << QByteArray("<number>12</number>") << 12;
    QTest::newRow("a string") << QByteArray("<string> 12 </string>") << 12;
    QTest::newRow("a byte string") << QByteArray("<cstring>12</cstring>") << 12;
    QTest::newRow("a long integer") << QByteArray("<longlong>12</longlong>") << 12;
    QTest::newRow("a whole floating-point number") << QByteArray("<double>12.0</double>") << 12;
}

void TestFormDocument::numbersWrittenWithAnotherTypeAreBounded()
{
    QFETCH(QByteArray, value);
    QFETCH(int, length);
    const FormDocument document = FormDocument::read(cellWith("VuFieldWidget", propertyXml("propLength", value)));
    QCOMPARE(document.error(), QString());
    // Written back in the one type the property has.
    QVERIFY(document.normalised().contains("<property name=\"propLength\"><number>12</number></property>"));
    // Loads the rewritten bytes as well, since the right text in the document does not yet show
    // that the field receives the length.
    QScopedPointer<QWidget> root(load(document.normalised()));
    QVERIFY(root);
    auto* built = root->findChild<VuFieldWidget*>(QStringLiteral("w"));
    QVERIFY(built);
    QCOMPARE(built->propLength(), length);
}

// Unlike a value out of bounds, a property that is not allowed does not make the document fail: it
// is dropped and the rest is kept. That is why rowCount with 2147483647 gives no error on a label,
// while propLength with the same number is refused on a field.
void TestFormDocument::propertiesNotAllowedAreLeftOut()
{
    const FormDocument document = FormDocument::read(
        cellWith("QLabel",
                 propertyXml("text", "<string>Name &amp; number</string>")
                     + propertyXml("rowCount", "<number>2147483647</number>")
                     + propertyXml("styleSheet", "<string>border-image: url(/etc/passwd)</string>")
                     + propertyXml("sid", "<number>99</number>") + propertyXml("_multi_element", "<bool>true</bool>")));
    QCOMPARE(document.error(), QString());
    // Searches the raw bytes, so the name must not appear anywhere in the output, not even in a
    // property without a value.
    for (const char* left : { "rowCount", "styleSheet", "sid", "_multi_element" })
        QVERIFY2(!document.normalised().contains(left), left);

    QScopedPointer<QWidget> root(load(document.normalised()));
    QVERIFY(root);
    auto* label = root->findChild<QLabel*>(QStringLiteral("w"));
    QVERIFY(label);
    // The entity in the source has to survive rewriting as an entity: an ampersand written out
    // bare would make the XML unreadable, and one escaped twice would show in the label.
    QCOMPARE(label->text(), QStringLiteral("Name & number"));
    QVERIFY(label->styleSheet().isEmpty());
    // The loader could set an unknown name as a dynamic property, so an invalid QVariant proves
    // that the property never reached the widget.
    QVERIFY(!label->property("sid").isValid());
    QVERIFY(!label->property("_multi_element").isValid());
}

void TestFormDocument::whatIsReadIsWhatTheGridCheckSees()
{
    // The values the page is placed by come from the same reading the loader builds from,
    // whatever value type they were written with.
    const FormDocument document = FormDocument::read(
        screen(propertyXml("extents", "<rect><x>2</x><y>30</y><width>80</width><height>24</height></rect>")
                   + propertyXml("breaks", "<cstring>,4,,x,9,</cstring>"),
               field("row=\"25\" column=\"3\" colspan=\"10\"", "a"),
               "<widget class=\"QFrame\" name=\"box\"><layout class=\"QGridLayout\">"
                   + item("row=\"2\" column=\"1\" rowspan=\"3\"") + "</layout></widget>"));
    // The extents have a start other than 0, and the breaks are a byte string with gaps and a
    // letter, so a reading that relies on defaults or on one value type gives other results below.
    QCOMPARE(document.error(), QString());
    QCOMPARE(document.rootClass(), QStringLiteral("VuScreen"));
    const FormDocument::Extents e = document.extents();
    // The outer parentheses keep the commas inside the braces from being taken as separators
    // between the macro's arguments.
    QCOMPARE((QList<qint64> { e.x, e.y, e.width, e.height }), (QList<qint64> { 2, 30, 80, 24 }));
    // Empty parts are passed over, while a part that is no number counts as 0: ",4,,x,9," gives 4,
    // 0 and 9.
    QCOMPARE(document.relativeBreaks(), (QList<qint64> { 4, 0, 9 }));
    const QVector<FormDocument::Cell> cells = document.cells();
    // Two cells are expected, the field's first and then the one inside the frame. A failed
    // comparison leaves the test here, so the indexing below stays in range.
    QCOMPARE(cells.size(), 2);
    // The field gives no row span, so 1 is filled in, and its row stays 25 as written, not
    // adjusted by the extents.
    QCOMPARE((QList<qint64> { cells[0].row, cells[0].column, cells[0].rowSpan, cells[0].columnSpan }),
             (QList<qint64> { 25, 3, 1, 10 }));
    QVERIFY(cells[0].inVisibleContainer);
    QCOMPARE((QList<qint64> { cells[1].row, cells[1].column, cells[1].rowSpan, cells[1].columnSpan }),
             (QList<qint64> { 2, 1, 3, 1 }));
    // The cell in the frame's own grid is reported too, but marked apart from the field, for which
    // the flag is true.
    QVERIFY(!cells[1].inVisibleContainer);

    QScopedPointer<QWidget> root(load(document.normalised()));
    auto* built = qobject_cast<VuScreen*>(root.data());
    QVERIFY(built);
    // The built screen must report the same numbers that the document reported above; if the two
    // differed, the bounds would be checked on other values than those the page is placed by.
    QCOMPARE(built->extents(), QRect(2, 30, 80, 24));
    QCOMPARE(built->relativeBreaks(), (QList<int> { 4, 0, 9 }));
}

// The test class is declared in a .cpp file, so its moc output has to be included here, after the
// class, for its slots to be known to Qt.
VU_TEST_MAIN(TestFormDocument)
#include "tst_formdocument.moc"

/*
 * Exercises VuFieldWidget without a real form page: attribute bits and a column type go into
 * setDisplayAttributes, and the tests check the display mode number and the named inner widgets
 * built for it. Text given to setData counts as the sent value, against which isModified and a
 * rebuild after a change of mode are judged. Inner widgets are found by object name and looked up
 * again once a new mode may have replaced them. Small helpers stand for the surroundings: a grid
 * for multi-element rows, event filters that count or consume keys, and a style with fixed
 * spacings. A LogCapture is created just before the calls whose warnings matter.
 */
#include "classic/VuFieldWidget.h"
#include "connection/ProtocolUtil.h"

#include "classic/VuDateEdit.h"

#include "support/LogCapture.h"
#include "support/TestMain.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QVBoxLayout>
#include <QtTest>

namespace {

using Field = VuFieldWidget;

// Names of the field's inner widgets, in creation order.
QStringList innerNames(const QWidget* field)
{
    QStringList names;
    // The search goes down through all levels, which is how the calendar button inside the date
    // entry gets into the list, after the entry itself.
    for (const QWidget* child : field->findChildren<QWidget*>()) {
        // Qt names its own inner parts with the prefix qt_; these and unnamed widgets are left
        // out, so the list depends on the field alone.
        if (!child->objectName().isEmpty() && !child->objectName().startsWith(QLatin1String("qt_")))
            names.append(child->objectName());
    }
    return names;
}

// Counts the Enter key presses that reach an object.
class EnterCounter : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // An Enter from the keyboard normally carries a carriage return as its text. Requiring
            // an empty text and no modifiers counts the key the field posts itself.
            if (key->key() == Qt::Key_Enter && key->modifiers() == Qt::NoModifier && key->text().isEmpty())
                ++count;
        }
        // The base class lets the event pass, so counting does not change what the field does with
        // it.
        return QObject::eventFilter(watched, event);
    }
};

// Stands for the form page: records what it sees and consumes the letter X.
class KeyReceiver : public QObject
{
public:
    // In order of arrival, with the object the receiver was told the event belongs to.
    QList<QPair<QObject*, QEvent::Type>> seen;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        seen.append({ watched, event->type() });
        // Returning true stops the event: an X never reaches the line edit, while other keys do.
        return event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_X;
    }
};

// A grid like the page's: the field at row 7, column 40.
struct GridFixture
{
    // Declared first because the grid and the field take its address as they are created. The page
    // owns both, and a field deleted earlier simply leaves it.
    QWidget page;
    QGridLayout* grid = new QGridLayout(&page);
    Field* field = new Field(&page);
    GridFixture()
    {
        // The multi-element warnings quote this name.
        field->setObjectName(QStringLiteral("totals"));
        grid->addWidget(field, 7, 40);
    }

    // "Label<Name@3+4": class and alignment, text, first column and span; all on row 7.
    QStringList describeElements() const
    {
        QStringList described;
        for (QWidget* element : field->elements()) {
            const int index = grid->indexOf(element);
            // An element outside the grid has index -1; its row then stays -1 and it is marked as
            // misplaced below.
            int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
            if (index >= 0)
                grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
            QString kind;
            // QLabel derives from QFrame, so labels have to be recognized first or they would be
            // described as frames.
            if (auto* label = qobject_cast<QLabel*>(element)) {
                kind = QStringLiteral("Label")
                    + (label->alignment() & Qt::AlignRight ? QLatin1Char('>') : QLatin1Char('<')) + label->text();
            } else if (auto* frame = qobject_cast<QFrame*>(element)) {
                // The line width tells a double rule, Rule2, from a single one, Rule1.
                kind = frame->frameShape() == QFrame::HLine ? QStringLiteral("Rule%1").arg(frame->lineWidth())
                                                            : QStringLiteral("Frame");
            }
            // Each element must lie on the field's own row, be one row high and carry the
            // _multi_element property. The suffix spoils the text when one of these fails, so
            // comparing strings checks them too.
            if (row != 7 || rowSpan != 1 || !element->property("_multi_element").toBool())
                kind += QStringLiteral("(misplaced)");
            described.append(QStringLiteral("%1@%2+%3").arg(kind).arg(column).arg(columnSpan));
        }
        return described;
    }
};

} // namespace

class TestVuFieldWidget : public QObject
{
    Q_OBJECT
private slots:
    void displayModes_data();
    void displayModes();
    void invalidMaskKeepsTheModeButAlignsAndUpshifts();
    void multiElementDeclaredFieldIgnoresTheMask();
    void theSameModeKeepsTypedText();
    void readOnlyDateText_data();
    void readOnlyDateText();
    void readOnlyDisplay();
    void dataAndModificationByMode_data();
    void dataAndModificationByMode();
    void lengthSetsMaximumAndWidth();
    void widthOfAnyLengthIsBounded_data();
    void widthOfAnyLengthIsBounded();
    void requiredAsterisk();
    void requiredLabelNotFound();
    void multiElementRow_data();
    void multiElementRow();
    void multiElementRowIsBounded();
    void multiElementsFollowVisibilityAndMode();
    void multiElementsNeedTheParentsGrid_data();
    void multiElementsNeedTheParentsGrid();
    void validator_data();
    void validator();
    void typedTextIsLatin1AndUpshifted();
    void autonext_data();
    void autonext();
    void spaceOnBlobLineClicksItsButton();
    void keyReceiverSeesInnerEventsAsTheField();
    void focusAndHoverMarkTheButton();
    void dropDownButtonOfAFieldMadeEditable();
    void innerGridSpacingFollowsTheStyle();
    void setFocusSelectsTheEntry();
    void stateRoundTrip();
    void designerMode();
};

void TestVuFieldWidget::displayModes_data()
{
    QTest::addColumn<int>("attributes");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("inner");
    QTest::addColumn<bool>("alignedRight");

    // Four selector bits at once. The two rows that use them show that the blob and date types are
    // settled before the bits are looked at.
    const int all = Field::AttrDropDown | Field::AttrButton | Field::AttrIdentifier | Field::AttrMultiElement;
    QTest::newRow("blob type is a text blob whatever the bits")
        << all << int(Field::VUGUI_BLOB) << false << 7 << QStringList { "fieldBlobLine", "fieldBlobButton" } << false;
    QTest::newRow("date type is a date entry whatever the bits")
        << all << int(Field::VUGUI_DATE) << false << 5 << QStringList { "fieldDate", "dateEditCalendarButton" }
        << false;
    // A date becomes plain text for either of two reasons, the read-only flag or the label-field
    // bit; this row and the next take them one at a time.
    QTest::newRow("read-only date is plain text")
        << 0 << int(Field::VUGUI_DATE) << true << 6 << QStringList { "fieldLineEdit" } << false;
    QTest::newRow("label-field date is plain text")
        << Field::AttrLabelField << int(Field::VUGUI_DATE) << false << 6 << QStringList { "fieldLineEdit" } << false;
    QTest::newRow("0x40 is an identifier with its security button")
        << Field::AttrIdentifier << int(Field::VUGUI_CHAR) << false << 4
        << QStringList { "fieldIdLineEdit", "idSecButton" } << false;
    QTest::newRow("0x42 is an identifier still aligned left")
        << (Field::AttrIdentifier | Field::AttrAlignRight) << int(Field::VUGUI_NUMBER) << false << 4
        << QStringList { "fieldIdLineEdit", "idSecButton" } << false;
    QTest::newRow("no selector bit is an entry")
        << 0 << int(Field::VUGUI_CHAR) << false << 1 << QStringList { "fieldLineEdit" } << false;
    QTest::newRow("0x2 aligns an entry right")
        << Field::AttrAlignRight << int(Field::VUGUI_MONEY) << false << 1 << QStringList { "fieldLineEdit" } << true;
    QTest::newRow("0x10 is a drop-down") << Field::AttrDropDown << int(Field::VUGUI_CHAR) << false << 2
                                         << QStringList { "fieldLineEdit", "fieldComboBoxButton" } << false;
    QTest::newRow("0x20 is a button") << Field::AttrButton << int(Field::VUGUI_CHAR) << false << 3
                                      << QStringList { "fieldButton" } << false;
    // The frame is the one named inner widget of this mode. The labels and rules of the row go
    // into the parent's grid, beside the field.
    QTest::newRow("0x20000 is a multi-element row") << Field::AttrMultiElement << int(Field::VUGUI_TEXT) << false << 8
                                                    << QStringList { "multiElementFrame" } << false;
}

void TestVuFieldWidget::displayModes()
{
    QFETCH(int, attributes);
    QFETCH(int, type);
    QFETCH(bool, readOnly);
    QFETCH(int, mode);
    QFETCH(QStringList, inner);
    QFETCH(bool, alignedRight);

    Field field;
    field.setObjectName(QStringLiteral("f"));
    // Set before the attributes, so that the mode is chosen with the flag already in place, as the
    // read-only date needs.
    field.setReadOnly(readOnly);
    field.setDisplayAttributes(attributes, Field::VuFieldColumnType(type));
    QCOMPARE(field.displayMode(), mode);
    QCOMPARE(innerNames(&field), inner);
    // The first name is the widget that takes the text. For a button or a frame the search as
    // QLineEdit gives null and these checks are skipped.
    if (auto* lineEdit = field.findChild<QLineEdit*>(inner.first())) {
        QCOMPARE(bool(lineEdit->alignment() & Qt::AlignRight), alignedRight);
        // A text blob, mode 7, is let off: its line edit need not be the focus proxy.
        QCOMPARE(field.focusProxy() == lineEdit || mode == 7, true);
    }
}

void TestVuFieldWidget::invalidMaskKeepsTheModeButAlignsAndUpshifts()
{
    Field field;
    field.setObjectName(QStringLiteral("f"));
    field.setDisplayAttributes(0, Field::VUGUI_CHAR);
    QLineEdit* lineEdit = field.findChild<QLineEdit*>(QStringLiteral("fieldLineEdit"));

    vutest::LogCapture log;
    // 0x10 and 0x20 both select a mode and so clash. With 0x2 for right alignment and 0x4 for
    // upshift the mask adds up to the 0x36 in the warning.
    field.setDisplayAttributes(Field::AttrDropDown | Field::AttrButton | Field::AttrAlignRight | Field::AttrUpshift,
                               Field::VUGUI_CHAR);
    QVERIFY2(log.contains(QtWarningMsg, QStringLiteral("Field \"f\" Invalid display mode mask: 0x36")),
             qPrintable(log.texts().join(QLatin1Char('\n'))));
    QCOMPARE(field.displayMode(), 1);
    // The same pointer as before shows that the refused mask did not rebuild the inner widget.
    QCOMPARE(field.findChild<QLineEdit*>(QStringLiteral("fieldLineEdit")), lineEdit);
    QVERIFY(lineEdit->alignment() & Qt::AlignRight);
    QVERIFY(field.validator()->upshift());
}

// A field declared multi-element by its property keeps mode 0 and builds no named inner widgets,
// whatever bits and type arrive. Of the bits sent here autonext alone takes effect, so a change to
// the early exit for such fields must still let that one through.
void TestVuFieldWidget::multiElementDeclaredFieldIgnoresTheMask()
{
    QWidget parent;
    auto* label = new QLabel(QStringLiteral("Sum"), &parent);
    label->setObjectName(QStringLiteral("lblSum"));
    auto* field = new Field(&parent);
    field->setPropMultiElement(true);
    field->setLabelName(QStringLiteral("lblSum"));

    field->setDisplayAttributes(Field::AttrIdentifier | Field::AttrReverse | Field::AttrHighlight
                                    | Field::AttrLabelField | Field::AttrRequired | Field::AttrAutonext,
                                Field::VUGUI_BLOB);
    QCOMPARE(field->displayMode(), 0);
    QVERIFY(innerNames(field).isEmpty());
    QVERIFY(!field->propReverse());
    QVERIFY(!field->propHighlight());
    QVERIFY(!field->propLabelField());
    // The required bit was in the mask too, and no asterisk was added.
    QCOMPARE(label->text(), QStringLiteral("Sum"));
    QVERIFY(field->autonext());

    // Autonext follows the latest mask: a mask without the bit turns it off again.
    field->setDisplayAttributes(0, Field::VUGUI_CHAR);
    QVERIFY(!field->autonext());
}

void TestVuFieldWidget::theSameModeKeepsTypedText()
{
    Field field;
    field.setDisplayAttributes(0, Field::VUGUI_CHAR);
    field.setData(QStringLiteral("sent"));
    QLineEdit* lineEdit = field.findChild<QLineEdit*>(QStringLiteral("fieldLineEdit"));
    // Emptied first, so that the text compared later is just what was typed.
    lineEdit->clear();
    QTest::keyClicks(lineEdit, QStringLiteral("typed"));
    QVERIFY(field.isModified());

    // The reverse bit selects no mode, so the line edit stays and the unsent text with it.
    // Rebuilding it here would lose what the user typed whenever the server changes a mere display
    // attribute.
    field.setDisplayAttributes(Field::AttrReverse, Field::VUGUI_CHAR);
    QCOMPARE(field.findChild<QLineEdit*>(QStringLiteral("fieldLineEdit")), lineEdit);
    QCOMPARE(field.data(), QStringLiteral("typed"));
    QVERIFY(field.propReverse());
    QVERIFY(field.isModified());
    field.resetModified();
    QVERIFY(!field.isModified());

    // A new mode discards the unsent text and shows the sent data again.
    field.setData(QStringLiteral("sent"));
    // The entry now holds more than the sent text. The drop-down that replaces it is filled from
    // the stored value, so the addition is gone.
    QTest::keyClicks(lineEdit, QStringLiteral("more"));
    field.setDisplayAttributes(Field::AttrDropDown, Field::VUGUI_CHAR);
    QCOMPARE(field.data(), QStringLiteral("sent"));
}

void TestVuFieldWidget::readOnlyDateText_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("shown");

    QTest::newRow("two-digit month and day shown without zeros") << "03/05/2024"
                                                                 << "3/5/2024";
    QTest::newRow("short form stays") << "12/1/1999"
                                      << "12/1/1999";
    // A real date, but not in month/day/year order, so it counts as unreadable.
    QTest::newRow("an unreadable date shows empty") << "2024-03-05"
                                                    << "";
    QTest::newRow("an impossible date shows empty") << "13/45/2024"
                                                    << "";
    QTest::newRow("empty stays empty") << ""
                                       << "";
}

void TestVuFieldWidget::readOnlyDateText()
{
    QFETCH(QString, data);
    QFETCH(QString, shown);

    // Shown when the mode is built from stored data, and when data comes later.
    Field field;
    // No display mode has been set yet; the text has to be stored and shown once the line edit is
    // built.
    field.setData(data);
    field.setDisplayAttributes(Field::AttrLabelField, Field::VUGUI_DATE);
    QCOMPARE(field.displayMode(), 6);
    QLineEdit* lineEdit = field.findChild<QLineEdit*>(QStringLiteral("fieldLineEdit"));
    QCOMPARE(lineEdit->text(), shown);
    // A different value in between makes the next call a real change, so the text must be worked
    // out again and not merely left standing.
    field.setData(QStringLiteral("1/1/2000"));
    field.setData(data);
    QCOMPARE(lineEdit->text(), shown);
    // What is shown and what was sent differ here: 3/5/2024 on screen, 03/05/2024 from data(). The
    // field must return the sent text and must not take the difference for an edit.
    QCOMPARE(field.data(), data);
    QVERIFY(!field.isModified());
}

void TestVuFieldWidget::readOnlyDisplay()
{
    QWidget window;
    auto* field = new Field(&window);
    field->setDisplayAttributes(Field::AttrDropDown, Field::VUGUI_CHAR);
    // A child counts as visible only while its window is shown, so the visibility checks need
    // this.
    window.show();
    QPushButton* dropDown = field->findChild<QPushButton*>(QStringLiteral("fieldComboBoxButton"));
    QLineEdit* lineEdit = field->findChild<QLineEdit*>(QStringLiteral("fieldLineEdit"));
    QVERIFY(dropDown->isVisible());

    field->setReadOnly(true);
    QVERIFY(!dropDown->isVisible());
    QVERIFY(lineEdit->isReadOnly());
    QVERIFY(field->property("propReadOnly").toBool());
    field->setReadOnly(false);
    QVERIFY(dropDown->isVisible());
    QVERIFY(!lineEdit->isReadOnly());

    field->setDisplayAttributes(Field::AttrButton, Field::VUGUI_CHAR);
    QPushButton* button = field->findChild<QPushButton*>(QStringLiteral("fieldButton"));
    field->setReadOnly(true);
    QVERIFY(!button->isEnabled());

    // A date field switches between entry and text with its read-only flag.
    field->setDisplayAttributes(0, Field::VUGUI_DATE);
    QCOMPARE(field->displayMode(), 6);
    field->setReadOnly(false);
    QCOMPARE(field->displayMode(), 5);
    QVERIFY(!field->findChild<VuDateEdit*>()->isReadOnly());

    // The blob line is read-only however the field is.
    field->setDisplayAttributes(0, Field::VUGUI_BLOB);
    QVERIFY(field->findChild<QLineEdit*>(QStringLiteral("fieldBlobLine"))->isReadOnly());
}

void TestVuFieldWidget::dataAndModificationByMode_data()
{
    QTest::addColumn<int>("attributes");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("canBeModified");

    QTest::newRow("entry") << 0 << int(Field::VUGUI_CHAR) << "Smith" << true;
    QTest::newRow("drop-down") << int(Field::AttrDropDown) << int(Field::VUGUI_CHAR) << "BIO" << true;
    QTest::newRow("button reads empty") << int(Field::AttrButton) << int(Field::VUGUI_CHAR) << "" << false;
    QTest::newRow("identifier") << int(Field::AttrIdentifier) << int(Field::VUGUI_CHAR) << "123-45-6789" << true;
    QTest::newRow("date entry") << 0 << int(Field::VUGUI_DATE) << "03/05/2024" << true;
    QTest::newRow("read-only date") << int(Field::AttrLabelField) << int(Field::VUGUI_DATE) << "03/05/2024" << false;
    QTest::newRow("blob") << 0 << int(Field::VUGUI_BLOB) << "Long notes" << false;
    QTest::newRow("multi-element") << int(Field::AttrMultiElement) << int(Field::VUGUI_CHAR) << "005" << false;
}

void TestVuFieldWidget::dataAndModificationByMode()
{
    QFETCH(int, attributes);
    QFETCH(int, type);
    QFETCH(QString, data);
    QFETCH(bool, canBeModified);

    Field field;
    field.setDisplayAttributes(attributes, Field::VuFieldColumnType(type));
    // A first value that the second has to replace, so old text left in the widget would be
    // noticed.
    field.setData(QStringLiteral("from server"));
    field.setData(data);
    if (field.displayMode() == 3)
        QCOMPARE(field.findChild<QPushButton*>(QStringLiteral("fieldButton"))->text(), data);
    QCOMPARE(field.data(), data);
    QVERIFY(!field.isModified());

    // Whatever the user can change in the inner line edit counts only in the entry modes.
    if (auto* lineEdit = field.findChild<QLineEdit*>())
        lineEdit->setText(QStringLiteral("changed"));
    // The read-only date and the blob have a line edit as well, and its text was just changed, yet
    // they stay unmodified. Modes without a line edit had nothing to change.
    QCOMPARE(field.isModified(), canBeModified);
    field.resetModified();
    QVERIFY(!field.isModified());
}

void TestVuFieldWidget::lengthSetsMaximumAndWidth()
{
    Field field;
    field.setPropLength(5);
    field.setDisplayAttributes(0, Field::VUGUI_CHAR);
    QLineEdit* lineEdit = field.findChild<QLineEdit*>(QStringLiteral("fieldLineEdit"));
    QCOMPARE(lineEdit->maxLength(), 5);
    // Kept for comparison, because the width itself depends on the font.
    const int narrow = lineEdit->minimumWidth();

    field.setPropLength(20);
    QCOMPARE(lineEdit->maxLength(), 20);
    QVERIFY(lineEdit->minimumWidth() > narrow);
    QCOMPARE(field.sizeHint(), field.minimumSize());

    // The identifier takes eleven characters.
    field.setDisplayAttributes(Field::AttrIdentifier, Field::VUGUI_CHAR);
    // Eleven is the length of a number such as 123-45-6789. It applies here although the length
    // property is still 20.
    QCOMPARE(field.findChild<QLineEdit*>(QStringLiteral("fieldIdLineEdit"))->maxLength(), 11);
}

void TestVuFieldWidget::widthOfAnyLengthIsBounded_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("sameWidthAs");

    // The largest int. Multiplied by a character width it would overflow, so the length has to be
    // bounded before the width is worked out.
    QTest::newRow("the largest length is as wide as the longest text") << 2147483647 << int(Field::MaxLength);
    // This is Qt's QWIDGETSIZE_MAX, the largest size a widget may have; Qt warns about anything
    // larger.
    QTest::newRow("a length past the widest widget") << 16777215 << int(Field::MaxLength);
    QTest::newRow("a negative length is no wider than none") << -2147483647 << 0;
}

void TestVuFieldWidget::widthOfAnyLengthIsBounded()
{
    QFETCH(int, length);
    QFETCH(int, sameWidthAs);
    vutest::LogCapture log;
    Field field;
    field.setDisplayAttributes(0, Field::VUGUI_CHAR);
    QLineEdit* lineEdit = field.findChild<QLineEdit*>(QStringLiteral("fieldLineEdit"));
    // The expected width is measured on the same field with the bounding length, so no pixel
    // number is tied to a font.
    field.setPropLength(sameWidthAs);
    const int expected = lineEdit->minimumWidth();
    QVERIFY(expected > 0);

    field.setPropLength(length);
    QCOMPARE(lineEdit->minimumWidth(), expected);
    // Qt logs a warning when a minimum size is negative or too large, so an empty log shows that
    // neither was asked for.
    QCOMPARE(log.texts(QtWarningMsg), QStringList());
}

void TestVuFieldWidget::requiredAsterisk()
{
    QWidget parent;
    // The label sits one level below the field's parent, so the search by name has to go through
    // descendants and not just siblings.
    auto* frame = new QWidget(&parent);
    auto* label = new QLabel(QStringLiteral("Name"), frame);
    label->setObjectName(QStringLiteral("lblName"));
    auto* field = new Field(&parent);
    field->setLabelName(QStringLiteral("lblName"));
    const QString starred = QStringLiteral("Name <span style='color:#D61D1D'>*</span>");

    field->setDisplayAttributes(Field::AttrRequired, Field::VUGUI_CHAR);
    QCOMPARE(label->text(), starred);
    // Sent a second time, the required bit must not add a second asterisk.
    field->setDisplayAttributes(Field::AttrRequired, Field::VUGUI_CHAR);
    QCOMPARE(label->text(), starred);
    QVERIFY(field->isAsteriskShown());

    field->setDisplayAttributes(0, Field::VUGUI_CHAR);
    QCOMPARE(label->text(), QStringLiteral("Name"));
    QVERIFY(!field->isAsteriskShown());

    // A label rewritten meanwhile loses nothing when the bit clears.
    field->setDisplayAttributes(Field::AttrRequired, Field::VUGUI_CHAR);
    label->setText(QStringLiteral("Family name"));
    // The asterisk is no longer in the label. Cutting a fixed number of characters off the end
    // would damage the new text, so it may be taken away only where it is still found.
    field->setDisplayAttributes(0, Field::VUGUI_CHAR);
    QCOMPARE(label->text(), QStringLiteral("Family name"));
}

// A missing label does not stop the field: it logs a warning with its own name and remembers that
// no asterisk is shown.
void TestVuFieldWidget::requiredLabelNotFound()
{
    QWidget parent;
    auto* field = new Field(&parent);
    field->setObjectName(QStringLiteral("f"));
    field->setLabelName(QStringLiteral("missing"));
    vutest::LogCapture log;
    field->setDisplayAttributes(Field::AttrRequired, Field::VUGUI_CHAR);
    QVERIFY(log.contains(QtWarningMsg,
                         QStringLiteral("'Required' field \"f\" label widget not found. Asterisk not shown.")));
    QVERIFY(!field->isAsteriskShown());
}

// The data starts with three digits for a row number, followed by items separated by bars. An item
// is l or r for the alignment, three characters for the column, and the text. The row number must
// be readable, but elements are placed on the field's own grid row: 005 here still gives row 7.
void TestVuFieldWidget::multiElementRow_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QStringList>("elements");
    QTest::addColumn<QString>("warning");

    // A right-aligned item names its last column: Total has 5 letters and ends at column 20, so it
    // starts at 20 - 5 + 1 = 16. Four equals signs give a double rule of four columns.
    QTest::newRow("a label, a right-aligned total and a double rule")
        << "005l003Name|r020Total|l022====" << QStringList { "Label<Name@3+4", "Label>Total@16+5", "Rule2@22+4" } << "";
    QTest::newRow("three digits only make nothing") << "005" << QStringList {} << "";
    // The mark (a) belongs to a bad row number and (b), further down, to a bad column number.
    QTest::newRow("a row number that is no number")
        << "abcl003Name" << QStringList {} << "Field \"totals\" Could not parse multi-element data (a)";
    QTest::newRow("an empty text is a rule") << "005l003|l010X" << QStringList { "Rule1@3+1", "Label<X@10+1" } << "";
    QTest::newRow("dashes are a single rule") << "005l003---" << QStringList { "Rule1@3+3" } << "";
    // 2 - 5 + 1 is -2, which is raised to 0, while the span keeps its 5 columns.
    QTest::newRow("a right-aligned text too long for its column starts at column 0")
        << "005r002Total" << QStringList { "Label>Total@0+5" } << "";
    // Eight letters from column 995 would end at 1002. The span is cut to 4, columns 995 to 998,
    // and the label keeps its whole text.
    QTest::newRow("a long text stops at column 998")
        << "005l995LongText" << QStringList { "Label<LongText@995+4" } << "";
    QTest::newRow("column 999 is column 998") << "005l999X" << QStringList { "Label<X@998+1" } << "";
    // Parsing stops at the first bad item, but the label before it stays.
    QTest::newRow("a column that is no number keeps the elements made so far")
        << "005l003A|lxyzB" << QStringList { "Label<A@3+1" }
        << "Field \"totals\" Could not parse multi-element data (b)";
    // "-01" reads as the number -1, so it is moved to column 0 without a warning.
    QTest::newRow("a negative column starts at column 0") << "005l-01X" << QStringList { "Label<X@0+1" } << "";
    // Two characters are not enough for a column, even though 03 is a number.
    QTest::newRow("a cut-off column number")
        << "005l03" << QStringList {} << "Field \"totals\" Could not parse multi-element data (b)";
}

void TestVuFieldWidget::multiElementRow()
{
    QFETCH(QString, data);
    QFETCH(QStringList, elements);
    QFETCH(QString, warning);

    GridFixture fixture;
    fixture.field->setDisplayAttributes(Field::AttrMultiElement, Field::VUGUI_CHAR);
    // Created after the mode is set, so it holds just what parsing the data logs.
    vutest::LogCapture log;
    fixture.field->setData(data);
    QCOMPARE(fixture.describeElements(), elements);
    QCOMPARE(log.texts(QtWarningMsg), warning.isEmpty() ? QStringList() : QStringList { warning });
    // The text comes back as it was sent, even when parsing it failed.
    QCOMPARE(fixture.field->data(), data);
}

void TestVuFieldWidget::multiElementRowIsBounded()
{
    GridFixture fixture;
    fixture.field->setDisplayAttributes(Field::AttrMultiElement, Field::VUGUI_CHAR);
    QString data = QStringLiteral("005");
    // Columns run from 000 to 998 and then start over, so each of the 1500 items is valid in
    // itself and the number of items alone exceeds the limit.
    for (int i = 0; i < 1500; ++i)
        data += QStringLiteral("l%1-|").arg(i % 999, 3, 10, QLatin1Char('0'));
    vutest::LogCapture log;
    fixture.field->setData(data);
    QCOMPARE(fixture.field->elements().size(), 999);
    // The rest is dropped with a single warning, not one for each item.
    QCOMPARE(log.texts(QtWarningMsg),
             QStringList({ "Field \"totals\" Too many multi-element items, the rest is ignored: 999" }));
}

void TestVuFieldWidget::multiElementsFollowVisibilityAndMode()
{
    GridFixture fixture;
    // Shown first, so that hiding and showing the field below really changes its visibility.
    fixture.page.show();
    Field* field = fixture.field;
    field->setDisplayAttributes(Field::AttrMultiElement, Field::VUGUI_CHAR);
    field->setData(QStringLiteral("005l003Name|r020Total"));
    // QPointers turn null on deletion, which tells elements that were deleted from ones that were
    // merely hidden.
    QList<QPointer<QWidget>> first;
    for (QWidget* element : field->elements())
        first.append(element);
    QCOMPARE(first.size(), 2);

    field->hide();
    // Checked without running the event loop: the elements must be gone as soon as hide() returns.
    QVERIFY(field->elements().isEmpty());
    for (const QPointer<QWidget>& element : first)
        QVERIFY(!element);

    field->show();
    // Built anew from the stored text, since setData was not called again.
    QCOMPARE(fixture.describeElements(), QStringList({ "Label<Name@3+4", "Label>Total@16+5" }));

    // New data replaces the elements; another mode removes them.
    field->setData(QStringLiteral("005l001A"));
    QCOMPARE(fixture.describeElements(), QStringList({ "Label<A@1+1" }));
    QPointer<QWidget> last = field->elements().first();
    field->setDisplayAttributes(0, Field::VUGUI_CHAR);
    QVERIFY(!last);
    // The field is the one item left, so no empty place of an element remains in the grid.
    QCOMPARE(fixture.grid->count(), 1);

    // And the field takes them with it.
    field->setDisplayAttributes(Field::AttrMultiElement, Field::VUGUI_CHAR);
    field->setData(QStringLiteral("005l001B"));
    last = field->elements().first();
    // Elements in the page's grid are children of the page, so Qt does not delete them with the
    // field; the field has to do it itself.
    delete field;
    QVERIFY(!last);
}

void TestVuFieldWidget::multiElementsNeedTheParentsGrid_data()
{
    QTest::addColumn<QString>("parent");

    QTest::newRow("no parent") << "none";
    QTest::newRow("a parent without a layout") << "plain";
    QTest::newRow("a parent with a box layout") << "box";
    QTest::newRow("a grid the field is not in") << "grid";
}

void TestVuFieldWidget::multiElementsNeedTheParentsGrid()
{
    QFETCH(QString, parent);

    QWidget page;
    if (parent == QLatin1String("box"))
        new QHBoxLayout(&page);
    else if (parent == QLatin1String("grid"))
        new QGridLayout(&page);
    // Without a parent nothing else would delete the field, so orphan takes it over. In the other
    // cases the page owns it and orphan stays null.
    Field* field = new Field(parent == QLatin1String("none") ? nullptr : &page);
    QScopedPointer<Field> orphan(parent == QLatin1String("none") ? field : nullptr);
    // Counted with the layout and the field already there, so an element created but never placed
    // would raise the number.
    const int childrenBefore = page.children().size();

    vutest::LogCapture log;
    field->setDisplayAttributes(Field::AttrMultiElement, Field::VUGUI_CHAR);
    field->setData(QStringLiteral("005l003Name|r020Total"));
    QVERIFY(field->elements().isEmpty());
    QCOMPARE(page.children().size(), childrenBefore);
    // A field without a place in a grid shows nothing and says nothing: this is no error in the
    // data.
    QVERIFY(log.texts(QtWarningMsg).isEmpty());
}

void TestVuFieldWidget::validator_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("upshift");
    QTest::addColumn<QString>("result");

    QTest::newRow("Latin-1 stays") << QStringLiteral("na\u00efve caf\u00e9") << false
                                   << QStringLiteral("na\u00efve caf\u00e9");
    // A single character outside Latin-1 refuses the whole text; the letters that would fit are
    // not picked out.
    QTest::newRow("outside Latin-1 is refused whole") << QStringLiteral("a\u65e5\u672cb\u20ac") << false << QString();
    QTest::newRow("outside Latin-1 is refused before upshift") << QStringLiteral("ab\u0416") << true << QString();
    QTest::newRow("upshift turns letters to capitals") << "smith, j." << true << "SMITH, J.";
    QTest::newRow("upshift keeps Latin-1 accents")
        << QStringLiteral("\u00e9t\u00e9") << true << QStringLiteral("\u00c9T\u00c9");
    // The capitals of the first two letters lie outside Latin-1, and the third is normally written
    // with two capitals. Changing any of them would break the character set or the length, so they
    // stay as they are.
    QTest::newRow("upshift never leaves Latin-1")
        << QStringLiteral("\u00ff\u00b5\u00df") << true << QStringLiteral("\u00ff\u00b5\u00df");
    QTest::newRow("without upshift lower case stays") << "abc" << false << "abc";
}

void TestVuFieldWidget::validator()
{
    QFETCH(QString, input);
    QFETCH(bool, upshift);
    QFETCH(QString, result);

    FieldValidator validator;
    validator.setUpshift(upshift);
    // A position inside the text. Upshifting keeps the length, so the cursor must not move.
    int pos = 2;
    // validate may rewrite its argument in place, so the original is kept for comparison.
    const QString typed = input;
    // An empty result stands for a refusal: the input stays as typed.
    QCOMPARE(validator.validate(input, pos), result.isEmpty() ? QValidator::Invalid : QValidator::Acceptable);
    QCOMPARE(input, result.isEmpty() ? typed : result);
    QCOMPARE(pos, 2);
    // The refused characters are handed over once: the second call finds nothing, so one refusal
    // cannot be reported twice.
    QCOMPARE(validator.takeRefused(), Protocol::outsideLatin1(typed));
    QCOMPARE(validator.takeRefused(), QString());
}

void TestVuFieldWidget::typedTextIsLatin1AndUpshifted()
{
    Field field;
    field.setDisplayAttributes(Field::AttrUpshift, Field::VUGUI_CHAR);
    QLineEdit* lineEdit = field.findChild<QLineEdit*>(QStringLiteral("fieldLineEdit"));
    QTest::keyClicks(lineEdit, QStringLiteral("ab"));
    // A key event made by hand carries its character as text, whatever keys the keyboard has.
    QKeyEvent wide(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("\u65e5"));
    QApplication::sendEvent(lineEdit, &wide);
    QCOMPARE(lineEdit->text(), QStringLiteral("AB"));

    // The mode is unchanged, so the line edit and its AB remain and only later typing is affected.
    field.setDisplayAttributes(0, Field::VUGUI_CHAR);
    QTest::keyClicks(lineEdit, QStringLiteral("c"));
    QCOMPARE(lineEdit->text(), QStringLiteral("ABc"));

    // A date entry takes only what the server can take too.
    Field date;
    // Checks that the date entry, another class of line edit, refuses such characters as well.
    date.setDisplayAttributes(0, Field::VUGUI_DATE);
    QLineEdit* dateEdit = date.findChild<QLineEdit*>(QStringLiteral("fieldDate"));
    QVERIFY(dateEdit);
    QTest::keyClicks(dateEdit, QStringLiteral("1/2"));
    QKeyEvent cyrillic(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("\u0416"));
    QApplication::sendEvent(dateEdit, &cyrillic);
    QCOMPARE(dateEdit->text(), QStringLiteral("1/2"));
}

void TestVuFieldWidget::autonext_data()
{
    QTest::addColumn<int>("attributes");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("enters");

    QTest::newRow("a full field posts one Enter") << int(Field::AttrAutonext) << 4 << "abcd" << 1;
    QTest::newRow("a field not yet full posts none") << int(Field::AttrAutonext) << 4 << "abc" << 0;
    // A length of 0 sets no limit, so there is no point at which the field is full.
    QTest::newRow("length 0 never posts") << int(Field::AttrAutonext) << 0 << "abcd" << 0;
    QTest::newRow("without autonext nothing is posted") << 0 << 4 << "abcd" << 0;
    // Three characters fill the length property of 3, in identifier mode too.
    QTest::newRow("a full identifier posts one Enter")
        << int(Field::AttrAutonext | Field::AttrIdentifier) << 3 << "123" << 1;
}

void TestVuFieldWidget::autonext()
{
    QFETCH(int, attributes);
    QFETCH(int, length);
    QFETCH(QString, typed);
    QFETCH(int, enters);

    Field field;
    field.setPropLength(length);
    field.setDisplayAttributes(attributes, Field::VUGUI_CHAR);
    EnterCounter counter;
    // The cast picks QObject's own installEventFilter. The field's function of the same name would
    // make the counter its key receiver, and that sees events of the inner widgets too.
    static_cast<QObject&>(field).installEventFilter(&counter);
    QLineEdit* lineEdit = field.findChild<QLineEdit*>();
    vutest::LogCapture log;
    // One key at a time, so the count can be checked after each; an Enter sent directly would move
    // on in the middle of handling the key.
    for (const QChar c : typed) {
        QTest::keyClicks(lineEdit, QString(c));
        // Posted, not sent: nothing arrives while the edit is still going on.
        QCOMPARE(counter.count, 0);
    }
    // Delivers the posted key presses of this field and nothing else, so the result does not
    // depend on the event loop.
    QCoreApplication::sendPostedEvents(&field, QEvent::KeyPress);
    QCOMPARE(counter.count, enters);
    QCOMPARE(log.countContaining(QtDebugMsg, QStringLiteral("autonext! ==>")), enters);
}

void TestVuFieldWidget::spaceOnBlobLineClicksItsButton()
{
    Field field;
    field.setDisplayAttributes(0, Field::VUGUI_BLOB);
    field.setData(QStringLiteral("notes"));
    QSignalSpy clicked(&field, &Field::buttonClicked);
    QLineEdit* blobLine = field.findChild<QLineEdit*>(QStringLiteral("fieldBlobLine"));
    // The blob line is read-only, so Space cannot be typed there and is free to act as a click.
    // The text must stay untouched.
    QTest::keyClick(blobLine, Qt::Key_Space);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(blobLine->text(), QStringLiteral("notes"));

    // Elsewhere Space is typed.
    field.setDisplayAttributes(0, Field::VUGUI_CHAR);
    QLineEdit* lineEdit = field.findChild<QLineEdit*>(QStringLiteral("fieldLineEdit"));
    QTest::keyClick(lineEdit, Qt::Key_Space);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(lineEdit->text(), QStringLiteral("notes "));
}

void TestVuFieldWidget::keyReceiverSeesInnerEventsAsTheField()
{
    Field field;
    field.setDisplayAttributes(0, Field::VUGUI_CHAR);
    QLineEdit* lineEdit = field.findChild<QLineEdit*>(QStringLiteral("fieldLineEdit"));
    // Created on the heap because it is deleted halfway through the test.
    auto* receiver = new KeyReceiver;
    field.installEventFilter(receiver);
    QCOMPARE(field.keyReceiver(), receiver);

    QTest::keyClick(lineEdit, Qt::Key_X);
    QTest::keyClick(lineEdit, Qt::Key_A);
    // The X was consumed before the line edit saw it, and the A passed.
    QCOMPARE(lineEdit->text(), QStringLiteral("a"));
    // The keys went to the inner line edit, yet the receiver must be told the field, so that it
    // needs to know nothing of the inner widgets.
    QVERIFY(!receiver->seen.isEmpty());
    for (const auto& seen : receiver->seen)
        QCOMPARE(seen.first, &field);

    // A receiver that is gone is no longer asked.
    delete receiver;
    // The field has to notice the deletion by itself, otherwise the next key would go to an object
    // that no longer exists.
    QVERIFY(!field.keyReceiver());
    QTest::keyClick(lineEdit, Qt::Key_X);
    QCOMPARE(lineEdit->text(), QStringLiteral("ax"));
}

void TestVuFieldWidget::focusAndHoverMarkTheButton()
{
    Field field;
    field.setDisplayAttributes(Field::AttrDropDown, Field::VUGUI_CHAR);
    QLineEdit* lineEdit = field.findChild<QLineEdit*>(QStringLiteral("fieldLineEdit"));
    QPushButton* button = field.findChild<QPushButton*>(QStringLiteral("fieldComboBoxButton"));
    QSignalSpy focusIn(&field, &Field::focusIn);
    QSignalSpy lostFocus(&field, &Field::lostFocus);

    // Focus and hover events are sent by hand, so the test needs neither a shown window nor a real
    // pointer.
    QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(lineEdit, &in);
    QCOMPARE(focusIn.count(), 1);
    // The button carries the line edit's state as properties, and these must be cleared again when
    // the state ends.
    QVERIFY(button->property("editHasFocus").toBool());
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(lineEdit, &out);
    QCOMPARE(lostFocus.count(), 1);
    QVERIFY(!button->property("editHasFocus").toBool());

    QEvent enter(QEvent::HoverEnter);
    QApplication::sendEvent(lineEdit, &enter);
    QVERIFY(button->property("editIsHovering").toBool());
    QEvent leave(QEvent::HoverLeave);
    QApplication::sendEvent(lineEdit, &leave);
    QVERIFY(!button->property("editIsHovering").toBool());

    // A read-only field does not announce focus, except a multi-element row.
    field.setReadOnly(true);
    QApplication::sendEvent(lineEdit, &in);
    // Still 1, from the first focus event; the field was editable then.
    QCOMPARE(focusIn.count(), 1);
    field.setDisplayAttributes(Field::AttrMultiElement, Field::VUGUI_CHAR);
    // The field is still read-only here, so the added signal comes from the exception for this
    // mode.
    QApplication::sendEvent(field.findChild<QFrame*>(QStringLiteral("multiElementFrame")), &in);
    QCOMPARE(focusIn.count(), 2);
}

// A drop-down field that was read-only shows, once editable, the same button as one that
// was editable from the start: in the same place, next after its line edit in the focus
// chain, and marked hovered when the pointer came onto the line edit before.
void TestVuFieldWidget::dropDownButtonOfAFieldMadeEditable()
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* madeEditable = new Field(&window);
    // Set before the mask, so the field is already read-only when its drop-down mode is built.
    madeEditable->setReadOnly(true);
    madeEditable->setDisplayAttributes(Field::AttrDropDown, Field::VUGUI_CHAR);
    auto* editable = new Field(&window);
    editable->setDisplayAttributes(Field::AttrDropDown, Field::VUGUI_CHAR);
    auto* after = new QLineEdit(&window);
    column->addWidget(madeEditable);
    column->addWidget(editable);
    column->addWidget(after);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Gives null both when there is no button and when it is hidden, so the test leaves open
    // whether a read-only field has one.
    auto shownButton = [](Field* field) -> QPushButton* {
        auto* button = field->findChild<QPushButton*>(QStringLiteral("fieldComboBoxButton"));
        return button && button->isVisible() ? button : nullptr;
    };
    QLineEdit* lineEdit = madeEditable->findChild<QLineEdit*>(QStringLiteral("fieldLineEdit"));
    QVERIFY(!shownButton(madeEditable));
    // The pointer arrives while no button is visible. The field has to remember it, because no
    // second event comes when the button appears.
    QEvent enter(QEvent::HoverEnter);
    QApplication::sendEvent(lineEdit, &enter);

    madeEditable->setReadOnly(false);
    QPushButton* button = shownButton(madeEditable);
    QVERIFY(button);
    QCOMPARE(lineEdit->nextInFocusChain(), button);
    QVERIFY(button->property("editIsHovering").toBool());
    // Positions are relative to each field, and both share the column's width, so equal rectangles
    // mean the same place. The wait gives the layout time to take the button in.
    QTRY_COMPARE(button->geometry(), shownButton(editable)->geometry());
    QCOMPARE(button->parentWidget(), madeEditable);

    // Read-only again, it hides the button it made, and shows that one again later.
    madeEditable->setReadOnly(true);
    QVERIFY(!shownButton(madeEditable));
    madeEditable->setReadOnly(false);
    // The same pointer: switching back and forth must not pile up buttons.
    QCOMPARE(shownButton(madeEditable), button);
}

namespace {

// A style with the layout spacing it is given.
class SpacingStyle : public QProxyStyle
{
public:
    // Always based on Fusion, so the other metrics do not vary with the platform. QProxyStyle
    // takes ownership of the style it is given.
    SpacingStyle(int horizontal, int vertical)
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
        , m_horizontal(horizontal)
        , m_vertical(vertical)
    {
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_LayoutHorizontalSpacing)
            return m_horizontal;
        if (metric == PM_LayoutVerticalSpacing)
            return m_vertical;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    int m_horizontal;
    int m_vertical;
};

} // namespace

// The inner grid spaces its cells as the field's style says, through a change of style and
// of display mode; a text blob's grid has none.
void TestVuFieldWidget::innerGridSpacingFollowsTheStyle()
{
    // Both styles are declared before the window, so they outlive it; setStyle does not take
    // ownership.
    SpacingStyle wide(11, 7);
    SpacingStyle narrow(3, 2);
    QWidget window;
    auto* field = new Field(&window);
    field->setStyle(&wide);
    field->setDisplayAttributes(Field::AttrDropDown, Field::VUGUI_CHAR);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto spacing = [field] {
        auto* grid = static_cast<QGridLayout*>(field->layout());
        return QSize(grid->horizontalSpacing(), grid->verticalSpacing());
    };
    QCOMPARE(spacing(), QSize(11, 7));

    field->setStyle(&narrow);
    QCOMPARE(spacing(), QSize(3, 2));
    // The new mode sets up its grid anew and must ask the current style again.
    field->setDisplayAttributes(Field::AttrButton, Field::VUGUI_CHAR);
    QCOMPARE(spacing(), QSize(3, 2));
    field->setDisplayAttributes(0, Field::VUGUI_BLOB);
    QCOMPARE(spacing(), QSize(0, 0));
    field->setStyle(&wide);
    // A change of style must not give the blob's grid a spacing back.
    QCOMPARE(spacing(), QSize(0, 0));
    field->setDisplayAttributes(0, Field::VUGUI_CHAR);
    // The wide style was set while the blob was shown, and it takes effect with the next mode that
    // uses spacing.
    QCOMPARE(spacing(), QSize(11, 7));
    // The field lets go of the local style before it is deleted.
    field->setStyle(nullptr);
    delete field;
}

void TestVuFieldWidget::setFocusSelectsTheEntry()
{
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* field = new Field(&window);
    layout->addWidget(field);
    field->setDisplayAttributes(0, Field::VUGUI_CHAR);
    field->setData(QStringLiteral("Smith"));
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // The focus is given to the field and has to be passed on to the inner widget, with the text
    // selected so that typing replaces it.
    field->setFocus();
    auto* lineEdit = field->findChild<QLineEdit*>(QStringLiteral("fieldLineEdit"));
    QTRY_VERIFY(lineEdit->hasFocus());
    QCOMPARE(lineEdit->selectedText(), QStringLiteral("Smith"));

    // After a change of mode the focus goes to the new inner widget.
    field->setDisplayAttributes(0, Field::VUGUI_DATE);
    field->setFocus();
    auto* dateEdit = field->findChild<VuDateEdit*>();
    QTRY_VERIFY(dateEdit->hasFocus());
    // Smith is no date, yet the date entry shows it as stored. It is the read-only date text that
    // blanks what it cannot read.
    QCOMPARE(dateEdit->selectedText(), QStringLiteral("Smith"));
    field->setDisplayAttributes(Field::AttrButton, Field::VUGUI_CHAR);
    field->setFocus();
    QTRY_VERIFY(field->findChild<QPushButton*>(QStringLiteral("fieldButton"))->hasFocus());
}

void TestVuFieldWidget::stateRoundTrip()
{
    Field saved;
    saved.setDisplayAttributes(Field::AttrDropDown | Field::AttrHighlight, Field::VUGUI_CHAR);
    saved.setColor(QStringLiteral("red"));
    saved.setData(QStringLiteral("sent"));
    // An unsent edit, made before the field turns read-only, so that the state can be seen to hold
    // the shown text and not the sent one.
    saved.findChild<QLineEdit*>()->setText(QStringLiteral("edited"));
    saved.setReadOnly(true);

    VuFieldState state;
    saved.getState(state);
    QCOMPARE(state.field, &saved);
    QCOMPARE(state.data, QStringLiteral("edited"));

    Field restored;
    // The restored field never received a mask: the state alone has to bring back its mode,
    // colour, flags and text.
    restored.setState(state);
    QCOMPARE(restored.displayMode(), 2);
    QCOMPARE(restored.color(), QStringLiteral("red"));
    QCOMPARE(restored.data(), QStringLiteral("edited"));
    QVERIFY(restored.isReadOnly());
    QVERIFY(restored.propHighlight());
    // What was shown is now the sent value.
    QVERIFY(!restored.isModified());
}

// In designer mode the display follows the field's properties and no mask is sent: it starts as an
// entry, a button text gives mode 3, and a lookup or an include list gives mode 2.
void TestVuFieldWidget::designerMode()
{
    Field field;
    field.setDesignerMode();
    QVERIFY(field.isDesignerMode());
    QCOMPARE(field.displayMode(), 1);
    field.setPropButton(QStringLiteral("ok"));
    QCOMPARE(field.displayMode(), 3);
    field.setPropLookup(QStringLiteral("programs"));
    // The button text is still set, so the lookup takes precedence over it.
    QCOMPARE(field.displayMode(), 2);
    field.setPropLookup(QString());
    // With the lookup empty again, the include list by itself is enough for a drop-down, once more
    // ahead of the button.
    field.setPropInclude({ QStringLiteral("A") });
    QCOMPARE(field.displayMode(), 2);
}

VU_TEST_MAIN(TestVuFieldWidget)
#include "tst_vufieldwidget.moc"

/*
 * Drives VuDateEdit and its pop-up calendar as a user would: the inner button or calendarClicked
 * opens a CalendarFlyout, and a click on a day writes the date into the entry as MM/dd/yyyy and
 * closes the calendar. The open calendar is reached through the static CalendarFlyout::current(),
 * state shared by the whole process, so cleanup hides it after each test. A closed calendar may be
 * deleted later by the event loop, hence the QTRY checks that wait for it. The last test puts the
 * entry inside a VuFieldWidget and follows a picked date up to the Enter key the field receives.
 */
#include "classic/VuDateEdit.h"

#include "classic/CalendarFlyout.h"
#include "classic/VuFieldWidget.h"

#include "support/TestMain.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCalendarWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Counts calendars that still exist, hidden ones included, so a calendar that was closed but not
// deleted shows up here.
int openCalendars()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<CalendarFlyout*>(widget))
            ++count;
    }
    return count;
}

// Clicks a day of the month the calendar shows, as a user would.
bool clickDay(QCalendarWidget* calendar, int day)
{
    // This is the name Qt gives the table inside QCalendarWidget. It is an inner detail of Qt, so
    // a missing table returns false and fails the caller's check.
    auto* view = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    if (!view)
        return false;
    const QAbstractItemModel* model = view->model();
    // The shown month begins at the first cell reading 1; earlier cells are the days of
    // the month before.
    bool inMonth = false;
    // Row 0 holds the weekday names. Column 0 is searched too, which relies on the calendar having
    // no week numbers: a week 1 would pass for the first of the month.
    for (int row = 1; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            // Stays true once set. If March 2024 is shown from Sunday, the first week reads 25 26
            // 27 28 29 1 2, and a search for 26 passes over February's 26 to reach March's.
            inMonth = inMonth || model->data(index).toInt() == 1;
            if (inMonth && model->data(index).toInt() == day) {
                // An item view takes mouse events on its viewport, and visualRect is in the
                // viewport's coordinates.
                QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
                return true;
            }
        }
    }
    return false;
}

struct Window
{
    // Declared before edit, whose initializer needs it as parent; the window then deletes the
    // edit.
    QWidget window;
    VuDateEdit* edit = new VuDateEdit(&window);
    Window()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        window.show();
    }
};

} // namespace

class TestVuDateEdit : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void theButtonSitsInsideTheEntry();
    void pickingADayWritesItAsTyped();
    void theCalendarOpensOnTheEntrysDate_data();
    void theCalendarOpensOnTheEntrysDate();
    void openingTwiceLeavesOneCalendar();
    void theButtonNeverTakesTheFocus();
    void aPickedDateFillsAnAutonextField();
};

// Runs after each test function and each data row. Waiting for the count to reach 0 keeps a
// calendar that is still being deleted from being counted in the next test.
void TestVuDateEdit::cleanup()
{
    CalendarFlyout::hideCalendar();
    QTRY_COMPARE(openCalendars(), 0);
}

void TestVuDateEdit::theButtonSitsInsideTheEntry()
{
    Window w;
    QPushButton* button = w.edit->findChild<QPushButton*>(QStringLiteral("dateEditCalendarButton"));
    QCOMPARE(button, w.edit->calendarButton());
    QCOMPARE(button->parentWidget(), w.edit);
    QVERIFY(button->isFlat());
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
    // The geometry is relative to the entry, the button's parent, so this places the button's
    // right edge in the right half.
    QVERIFY(button->geometry().right() > w.edit->width() / 2);
}

void TestVuDateEdit::pickingADayWritesItAsTyped()
{
    Window w;
    // QLineEdit emits textEdited for a user's typing but not for setText, so a signal here means
    // that the picked date passes for typed text.
    QSignalSpy edited(w.edit, &QLineEdit::textEdited);
    QTest::mouseClick(w.edit->calendarButton(), Qt::LeftButton);
    QPointer<CalendarFlyout> flyout = CalendarFlyout::current();
    QVERIFY(flyout);
    QVERIFY(flyout->isVisible());
    QCOMPARE(flyout->calendar()->verticalHeaderFormat(), QCalendarWidget::NoVerticalHeader);

    // A fixed month makes the result independent of today's date.
    flyout->calendar()->setCurrentPage(2024, 3);
    QVERIFY(clickDay(flyout->calendar(), 5));
    QCOMPARE(w.edit->text(), QStringLiteral("03/05/2024"));
    QCOMPARE(edited.count(), 1);
    QCOMPARE(edited.first().first().toString(), QStringLiteral("03/05/2024"));
    // The calendar is given up at once, while the object itself may live until the event loop
    // runs.
    QVERIFY(!CalendarFlyout::current());
    QTRY_VERIFY(!flyout);
}

void TestVuDateEdit::theCalendarOpensOnTheEntrysDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("selected");

    QTest::newRow("month and day without zeros") << "3/5/2024" << QDate(2024, 3, 5);
    QTest::newRow("month and day with zeros") << "03/05/2024" << QDate(2024, 3, 5);
    // A new QCalendarWidget has today selected, which is what remains when the text gives no date.
    QTest::newRow("empty keeps the calendar's own selection") << "" << QDate::currentDate();
    QTest::newRow("an unreadable date keeps the calendar's own selection") << "5 March" << QDate::currentDate();
}

void TestVuDateEdit::theCalendarOpensOnTheEntrysDate()
{
    QFETCH(QString, text);
    QFETCH(QDate, selected);

    Window w;
    w.edit->setText(text);
    w.edit->calendarClicked();
    QVERIFY(CalendarFlyout::current());
    QCOMPARE(CalendarFlyout::current()->calendar()->selectedDate(), selected);
}

void TestVuDateEdit::openingTwiceLeavesOneCalendar()
{
    Window w;
    w.edit->calendarClicked();
    QPointer<CalendarFlyout> first = CalendarFlyout::current();
    // Closed by a click outside it, as a pop-up is.
    first->close();
    w.edit->calendarClicked();
    QPointer<CalendarFlyout> second = CalendarFlyout::current();
    // Also holds when the first calendar is already gone, because its QPointer is then null.
    QVERIFY(second && second != first);
    QTRY_COMPARE(openCalendars(), 1);

    // Opened again while one is still open: the old one goes.
    w.edit->calendarClicked();
    QPointer<CalendarFlyout> third = CalendarFlyout::current();
    QVERIFY(!second || !second->isVisible());
    QTRY_COMPARE(openCalendars(), 1);
    // One calendar is left and a third was opened, so the second must have been deleted and not
    // just hidden.
    QVERIFY(!second);

    third->calendar()->setCurrentPage(2025, 1);
    QVERIFY(clickDay(third->calendar(), 31));
    QCOMPARE(w.edit->text(), QStringLiteral("01/31/2025"));
    QTRY_COMPARE(openCalendars(), 0);
}

void TestVuDateEdit::theButtonNeverTakesTheFocus()
{
    Window w;
    // A widget has the focus only in the active window.
    QApplication::setActiveWindow(&w.window);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.edit->setFocus();
    QTRY_VERIFY(w.edit->hasFocus());
    QTest::mouseClick(w.edit->calendarButton(), Qt::LeftButton);
    QVERIFY(CalendarFlyout::current());
    QVERIFY(!w.edit->calendarButton()->hasFocus());
    // An open pop-up can hold the application's focus, so the window is asked which of its
    // children would have it.
    QCOMPARE(w.window.focusWidget(), w.edit);
}

void TestVuDateEdit::aPickedDateFillsAnAutonextField()
{
    QWidget window;
    auto* field = new VuFieldWidget(&window);
    // MM/dd/yyyy has ten characters, so a picked date fills the field exactly, which is what
    // autonext waits for.
    field->setPropLength(10);
    field->setDisplayAttributes(VuFieldWidget::AttrAutonext, VuFieldWidget::VUGUI_DATE);
    window.show();
    auto* edit = field->findChild<VuDateEdit*>(QStringLiteral("fieldDate"));
    QVERIFY(edit);

    struct EnterSpy : QObject
    {
        int enters = 0;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter)
                ++enters;
            return QObject::eventFilter(watched, event);
        }
    } spy;
    // The cast reaches QObject's installEventFilter; the field's own function of that name sets
    // its key receiver.
    static_cast<QObject*>(field)->installEventFilter(&spy);

    edit->calendarClicked();
    CalendarFlyout::current()->calendar()->setCurrentPage(2024, 3);
    QVERIFY(clickDay(CalendarFlyout::current()->calendar(), 5));
    QCOMPARE(field->data(), QStringLiteral("03/05/2024"));
    QVERIFY(field->isModified());
    // The Enter is posted, so it arrives only when the event loop runs.
    QTRY_COMPARE(spy.enters, 1);
}

VU_TEST_MAIN(TestVuDateEdit)
#include "tst_vudateedit.moc"

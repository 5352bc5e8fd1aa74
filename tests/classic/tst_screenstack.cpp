/*
 * Each test feeds server envelopes into a page through a session rig and then checks what the page
 * shows. A push saves the current screen, later envelopes draw over it or change it, and a pop has
 * to bring the saved state back: widgets, cells, texts, menu and table chooser. Fields that a new
 * screen covers are set aside rather than deleted, so the tests hold them in guarded pointers that
 * turn null on deletion. The fixture opens channel 5 and shows screen 1 before a test takes over,
 * and the checks follow each envelope directly, without waiting.
 */
#include "classic/ApplicationConnection.h"
#include "classic/ClassicApplicationWidget.h"
#include "classic/RingMenuWidget.h"
#include "classic/VuFieldWidget.h"

#include "PageProbe.h"
#include "SessionRig.h"
#include "classic/ScreenStack.h"
#include "support/AllocationMeter.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QtTest>

#include <climits>

using namespace vutest;

namespace {

Pb::UIEnvelope loadScreen(const QByteArray& description, int screenId, bool popup = false)
{
    Pb::UIEnvelope envelope;
    Pb::LoadScreen load;
    load.set_screen(description.toStdString());
    load.set_screen_id(screenId);
    // The popup message is filled from the serialized bytes of the load message instead of by
    // assignment, which works because both use the same wire format for the fields set here.
    if (popup)
        envelope.mutable_load_popup()->ParseFromString(load.SerializeAsString());
    else
        *envelope.mutable_load_screen() = load;
    return envelope;
}

Pb::UIEnvelope put(int screenId, const char* name, const char* data, int attributes = 0)
{
    Pb::UIEnvelope envelope;
    *envelope.mutable_put_field()->mutable_field_id() = fieldId(screenId, name);
    // The mask is set even when it is 0, so the envelope says "no attributes" explicitly instead
    // of leaving them out.
    envelope.mutable_put_field()->set_attribute_mask(attributes);
    envelope.mutable_put_field()->set_data(data);
    return envelope;
}

Pb::UIEnvelope push()
{
    Pb::UIEnvelope envelope;
    // The message has no content; calling the mutable accessor is what marks it as present in the
    // envelope. Without this call the envelope would be empty.
    envelope.mutable_push_window();
    return envelope;
}

Pb::UIEnvelope pop()
{
    Pb::UIEnvelope envelope;
    envelope.mutable_pop_window();
    return envelope;
}

// Screen 2 over rows 1 and 2: covers "code" and "city" of the two-field screen.
QByteArray lowerScreen()
{
    return screen(extents(0, 1, 80, 2) + stringProperty("windowTitle", "Detail"),
                  field("row=\"0\" column=\"30\" colspan=\"8\"", "other"));
}

QByteArray popupScreen()
{
    // The popup takes columns 40 to 59 of rows 0 and 1, and its field position counts from the
    // popup's own corner.
    return screen(extents(40, 0, 20, 2), field("row=\"0\" column=\"2\" colspan=\"8\"", "answer"));
}

// Labels at the given rows, column 0, on two pages (the second from row 1000).
QByteArray labelRows(const QList<int>& rows)
{
    // Each label is named after its absolute row, for example "r1003"; clearRows() finds the
    // labels again by the leading r.
    QByteArray items;
    for (int row : rows)
        items += item(QStringLiteral("row=\"%1\" column=\"0\"").arg(row).toLatin1(), "r" + QByteArray::number(row));
    return screen(extents(0, 0, 80, 1010) + breaks("1000"), items);
}

// The page belongs to the rig, so destroying the fixture ends the page and what it saved.
struct Page
{
    SessionRig rig;
    ClassicApplicationWidget* page = nullptr;
    Page()
    {
        ApplicationConnection* session = rig.open(5);
        rig.showScreen(5);
        page = rig.page(session);
    }
    PageProbe probe() const { return PageProbe(page); }
};

} // namespace

// Qt Test runs the private slots in the order declared here and takes the rows of clearRows() from
// the slot with the _data suffix. Each test builds its own Page, so none depends on another.
class TestScreenStack : public QObject
{
    Q_OBJECT
private slots:
    void popBringsTheCoveredScreenBack();
    void pushesPopInOrder();
    void popOnAnEmptyStackClearsThePage();
    void tableChooserIsRestoredSilently();
    void clearRows_data();
    void clearRows();
    void stateWhoseWidgetDiedPopsCleanly();
    void pageDeletesTheCoveredWidgets();
    void currentFieldOfACoveredPopupIsForgotten();
    void pushesPastTheBoundAreRefused();
};

// One pop has to undo everything that came after the push: a covering screen, a popup, changed
// texts, a changed field and a smaller menu.
void TestScreenStack::popBringsTheCoveredScreenBack()
{
    Page p;
    p.rig.receive(5, put(1, "code", "C-7", VuFieldWidget::AttrReverse));
    Pb::UIEnvelope texts;
    texts.mutable_set_status()->set_status_text("Main");
    texts.mutable_set_error()->set_error_text("Old error");
    p.rig.receive(5, texts);
    // Guarded pointers show that the pop brings back the same widgets; a new field with the same
    // name would leave these null.
    QPointer<VuFieldWidget> code = p.page->getField(1, "code");
    QPointer<VuFieldWidget> city = p.page->getField(1, "city");
    const Cell codeCell = p.probe().cellOf(code);

    p.rig.receive(5, push());
    p.rig.receive(5, loadScreen(lowerScreen(), 2));
    // A covered field stays alive but is hidden and out of the grid, which the probe reports as
    // page -1.
    QVERIFY(code && code->isHidden());
    QCOMPARE(p.probe().cellOf(code).page, -1);
    // No second push comes before the popup, so the single pop below has to remove both screen 3
    // and screen 2.
    p.rig.receive(5, loadScreen(popupScreen(), 3, true));
    QVERIFY(p.page->getField(3, "answer"));
    // "name" is not covered and stays in the grid, so its old value can't come back with a widget
    // set aside; the saved state must hold its data and attributes.
    p.rig.receive(5, put(1, "name", "Changed", VuFieldWidget::AttrReverse));
    Pb::UIEnvelope other;
    other.mutable_set_status()->set_status_text("Sub");
    // The empty text clears the error on show, so the pop has to restore a text and not merely
    // leave it alone.
    other.mutable_set_error()->set_error_text("");
    Pb::ScreenMenu menu;
    *menu.add_menu_item() = fullScreenEnvelope().screen_menu().menu_item(0);
    *other.mutable_screen_menu() = menu;
    p.rig.receive(5, other);

    p.rig.receive(5, pop());
    QCOMPARE(p.page->screenStackDepth(), 0);
    QVERIFY(!p.page->getField(3, "answer"));
    QVERIFY(!p.page->getField(2, "other"));
    QVERIFY(p.page->findChildren<QWidget*>("popupFrame").isEmpty());
    QVERIFY(code && city);
    // isVisible() is also false when the page itself is not on show, so that case is let through
    // here and the next check asks for the field's own hidden flag.
    QVERIFY(code->isVisible() || !p.page->isVisible());
    QVERIFY(!code->isHidden());
    QCOMPARE(p.probe().cellOf(code), codeCell);
    QCOMPARE(code->data(), QStringLiteral("C-7"));
    QCOMPARE(code->displayAttributes(), VuFieldWidget::AttrReverse);
    QCOMPARE(p.page->getField(1, "name")->data(), QStringLiteral("Ada"));
    QCOMPARE(p.page->getField(1, "name")->displayAttributes(), 0);
    QCOMPARE(p.page->findChild<QLabel*>("statusLabel")->text(), QStringLiteral("Main"));
    QCOMPARE(p.page->findChild<QLabel*>("errorLabel")->text(), QStringLiteral("Old error"));
    // The menu of one item set after the push has given way to the three items of the first
    // screen.
    QCOMPARE(p.page->findChild<RingMenuWidget*>("ringMenu")->menu().menu_item_size(), 3);
    QCOMPARE(p.page->screenTitle(), QStringLiteral("Person"));
    QVERIFY(p.rig.responses(5).isEmpty());
}

// The first push saves "Ada" and the second saves "Second"; "Third" is never saved. The pops
// therefore give "Second" and then "Ada", last in, first out.
void TestScreenStack::pushesPopInOrder()
{
    Page p;
    p.rig.receive(5, push());
    p.rig.receive(5, put(1, "name", "Second"));
    p.rig.receive(5, push());
    p.rig.receive(5, put(1, "name", "Third"));
    QCOMPARE(p.page->screenStackDepth(), 2);
    p.rig.receive(5, pop());
    QCOMPARE(p.page->getField(1, "name")->data(), QStringLiteral("Second"));
    p.rig.receive(5, pop());
    QCOMPARE(p.page->getField(1, "name")->data(), QStringLiteral("Ada"));
    QCOMPARE(p.page->screenStackDepth(), 0);
}

void TestScreenStack::popOnAnEmptyStackClearsThePage()
{
    Page p;
    // The page must hold widgets beforehand, or the empty grid after the pop would prove nothing.
    QVERIFY(!p.probe().gridWidgets().isEmpty());
    p.rig.receive(5, pop());
    QVERIFY(p.probe().gridWidgets().isEmpty());
    // A pop with nothing saved must not count the depth below zero.
    QCOMPARE(p.page->screenStackDepth(), 0);
    QCOMPARE(p.page->findChild<RingMenuWidget*>("ringMenu")->menu().menu_item_size(), 0);
}

void TestScreenStack::tableChooserIsRestoredSilently()
{
    Page p;
    Pb::UIEnvelope list;
    for (int i = 0; i < 3; ++i) {
        auto* item = list.mutable_navbar_item_list()->add_bar_item();
        item->set_label(QByteArray("T" + QByteArray::number(i)).toStdString());
        // The indexes 10 to 12 differ from the positions 0 to 2 in the combo box, so a mix-up of
        // the two would show.
        item->set_index(10 + i);
        item->set_shortcut_key(2010 + i);
    }
    p.rig.receive(5, list);
    Pb::UIEnvelope current;
    current.mutable_navbar_current_item()->set_index(12);
    p.rig.receive(5, current);
    p.rig.receive(5, push());
    // After the push the choice moves to index 10, position 0, so the pop has to move it back to
    // position 2.
    current.mutable_navbar_current_item()->set_index(10);
    p.rig.receive(5, current);
    p.rig.receive(5, pop());
    auto* tables = p.page->findChild<QComboBox*>("tablesCombo");
    QCOMPARE(tables->count(), 3);
    QCOMPARE(tables->currentIndex(), 2);
    QCOMPARE(tables->itemData(2, Qt::UserRole + 1).toInt(), 2012);
    QVERIFY(!p.page->findChild<QWidget*>("formBar")->isHidden());
    // Restoring changes the combo box's current entry, yet it must not be reported to the server
    // as if the user had chosen a table.
    QVERIFY(p.rig.responses(5).isEmpty());
}

void TestScreenStack::clearRows_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QList<int>>("remaining");
    // The rows lie on both sides of each limit used below: 4 and 5, 7 and 8 on the first page,
    // 1003 and 1004 on the second.
    const QList<int> rows { 4, 5, 7, 8, 1003, 1004 };
    // A last row of -1 is not an open end: counted from row 5 it reaches row 1003, and row 1004
    // stays.
    QTest::newRow("5 and -1 clear rows 5 to 1003") << 5 << -1 << QList<int>({ 4, 1004 });
    QTest::newRow("5 and 7 clear rows 5 to 7") << 5 << 7 << QList<int>({ 4, 8, 1003, 1004 });
    // An end counted from INT_MAX - 3 leaves the int range after three rows; it must not wrap
    // round to low rows and clear them.
    QTest::newRow("a first row near the limit with -1 clears nothing") << INT_MAX - 3 << -1 << rows;
    // The number of rows in this range does not fit in an int, so the range can't be handled by
    // its length in that type.
    QTest::newRow("the whole integer range clears everything") << INT_MIN << INT_MAX << QList<int>();
    QTest::newRow("a last row before the first clears nothing") << 8 << 5 << rows;
}

void TestScreenStack::clearRows()
{
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QList<int>, remaining);
    Page p;
    p.rig.receive(5, loadScreen(labelRows({ 4, 5, 7, 8, 1003, 1004 }), 4));
    Pb::UIEnvelope clear;
    clear.mutable_clear_rows()->set_first_row(first);
    clear.mutable_clear_rows()->set_last_row(last);
    p.rig.receive(5, clear);
    QList<int> rows;
    for (QWidget* widget : p.probe().gridWidgets()) {
        // A cell's row counts from the top of its page, so the page's first row is added: row 3 on
        // the page that begins at 1000 gives 1003.
        if (widget->objectName().startsWith('r'))
            rows.append(p.probe().cellOf(widget).row + p.page->pageBreaks().value(p.probe().cellOf(widget).page));
    }
    std::sort(rows.begin(), rows.end());
    QCOMPARE(rows, remaining);
}

void TestScreenStack::stateWhoseWidgetDiedPopsCleanly()
{
    Page p;
    // A field on the second page whose cell reaches past that page's last row.
    const QByteArray paged = screen(extents(0, 0, 80, 60) + breaks("20,40"),
                                    field("row=\"38\" column=\"0\" rowspan=\"5\" colspan=\"8\"", "tall"));
    // The second page holds rows 20 to 39. The field starts at row 38 and its five rows would
    // reach row 42.
    p.rig.receive(5, loadScreen(paged, 6));
    QPointer<VuFieldWidget> tall = p.page->getField(6, "tall");
    QVERIFY(tall);
    p.rig.receive(5, push());
    // A screen without breaks drops the later pages, and the field with them.
    p.rig.receive(5, loadScreen(twoFieldScreen(), 1));
    QVERIFY(!tall);
    // The saved state still refers to the deleted field. The pop has to pass over it and restore
    // the rest, such as the page breaks.
    p.rig.receive(5, pop());
    QCOMPARE(p.page->screenStackDepth(), 0);
    QVERIFY(!p.page->getField(6, "tall"));
    // The list begins with 0 for the first page, which the break string "20,40" does not name.
    QCOMPARE(p.page->pageBreaks(), QList<int>({ 0, 20, 40 }));
}

void TestScreenStack::pageDeletesTheCoveredWidgets()
{
    // The fixture is on the heap so that the test can destroy it midway and look at the field
    // afterwards.
    auto p = std::make_unique<Page>();
    QPointer<VuFieldWidget> code = p->page->getField(1, "code");
    p->rig.receive(5, push());
    p->rig.receive(5, loadScreen(lowerScreen(), 2));
    QVERIFY(code);
    // Without a parent the field is out of reach of Qt's deletion of children, so the saved screen
    // has to delete it when the page goes.
    QVERIFY(!code->parent());
    p.reset();
    QVERIFY(!code);
}

// A screen drawn over a saved popup sets the popup's frame aside, hidden and without a
// parent, with its fields inside it: the one the user worked in stops being current, so
// that neither keys nor the focus go to a field nobody can see.
void TestScreenStack::currentFieldOfACoveredPopupIsForgotten()
{
    Page p;
    QVERIFY(p.page->renderUi(popupScreen(), 3, true, -1, -1));
    QPointer<VuFieldWidget> answer = p.page->getField(3, "answer");
    QVERIFY(answer);
    p.page->activateField(3, "answer", QString(), true);
    p.page->setFocusOnField(3, "answer");
    QCOMPARE(p.page->currentField(), answer.data());

    p.page->pushScreen();
    // The cover takes rows 0 to 5 at full width, which includes the whole popup.
    const QByteArray cover = screen(extents(0, 0, 80, 6), field("row=\"5\" column=\"0\" colspan=\"8\"", "low"));
    QVERIFY(p.page->renderUi(cover, 4, false, -1, -1));
    QVERIFY(answer);
    // A frame without a parent is a window of its own, so window() of a field inside it no longer
    // gives the page's window.
    QVERIFY(answer->window() != p.page->window());
    QVERIFY(!p.page->currentField());

    p.page->popScreen();
    QVERIFY(answer);
    // The frame has a parent within the page again, and the field with it.
    QCOMPARE(answer->window(), p.page->window());
}

// A server that pushes without end over a page with a large ring menu, which each saved
// screen keeps a copy of: the saved screens stop at the bound, and the memory with them.
void TestScreenStack::pushesPastTheBoundAreRefused()
{
    Page p;
    Pb::UIEnvelope large;
    // The 900 comments of 200 bytes come to 180 kB, and the labels add to that. The count stays
    // below the 1000 entries at which a ring menu would be refused.
    for (int i = 0; i < 900; ++i) {
        Pb::ScreenMenu::MenuItem* item = large.mutable_screen_menu()->add_menu_item();
        item->set_label(QStringLiteral("Command %1").arg(i).toStdString());
        item->set_comment(std::string(200, 'c'));
        item->set_shortcut_key('a' + i % 26);
    }
    p.rig.receive(5, large);

    constexpr int Pushes = 2000;
    const int bound = ScreenStack::MaxDepth;
    vutest::LogCapture log;
    vutest::AllocationMeter meter;
    // Measuring starts after the menu has arrived, so its first copy is not counted.
    meter.start();
    qint64 bytesAtBound = 0;
    for (int i = 0; i < Pushes; ++i) {
        // At this point exactly bound pushes, 0 to bound - 1, have been handled; the next one is
        // the first to be refused.
        if (i == bound)
            bytesAtBound = meter.live();
        p.rig.receive(5, push());
        // The field changes after each push, so push 0 saves "Ada" and push i saves "v" with i -
        // 1.
        p.rig.receive(5, put(1, "name", QByteArray("v" + QByteArray::number(i)).constData()));
    }
    QCOMPARE(p.page->screenStackDepth(), bound);
    if (vutest::AllocationMeter::available()) {
        // What may grow past the bound is the log of the refusals, some hundred bytes each;
        // a saved screen alone keeps the menu's 200 kB.
        const qint64 grown = meter.live() - bytesAtBound;
        // The limit of 2,048,000 bytes equals about ten copies of the menu, far less than saving
        // the refused screens would take.
        QVERIFY2(grown < Pushes * 1024, qPrintable(QStringLiteral("%1 bytes more").arg(grown)));
    }
    const QString refused
        = QStringLiteral("ApplicationConnection::processMessage() - push window refused: more than %1 saved screens")
              .arg(bound);
    QCOMPARE(log.countContaining(QtWarningMsg, refused), Pushes - bound);
    auto* error = p.page->findChild<QLabel*>("errorLabel");
    QCOMPARE(error->text(),
             QStringLiteral("The application opened more than %1 windows over one another; closing the further ones "
                            "does not bring back what they covered.")
                 .arg(bound));
    // isVisibleTo() asks about the label relative to the page, so the answer does not depend on
    // the window being on show.
    QVERIFY(error->isVisibleTo(p.page));
    QVERIFY(p.rig.responses(5).isEmpty());

    // A pop whose push was refused restores nothing...
    for (int i = 0; i < Pushes - bound; ++i)
        p.rig.receive(5, pop());
    // The page counts the refused pushes: as many pops are used up without changing the depth or
    // the field, which still shows "v1999".
    QCOMPARE(p.page->screenStackDepth(), bound);
    QCOMPARE(p.page->getField(1, "name")->data(), QStringLiteral("v%1").arg(Pushes - 1));
    // ...so each later one restores the screen of its own push.
    p.rig.receive(5, pop());
    QCOMPARE(p.page->screenStackDepth(), bound - 1);
    // The last push accepted was number bound - 1, made while the field held the value of the
    // round before it.
    QCOMPARE(p.page->getField(1, "name")->data(), QStringLiteral("v%1").arg(bound - 2));
    // One saved screen is already popped, so the loop starts at 1 and the last pop reaches the
    // state saved by push 0.
    for (int i = 1; i < bound; ++i)
        p.rig.receive(5, pop());
    QCOMPARE(p.page->screenStackDepth(), 0);
    QCOMPARE(p.page->getField(1, "name")->data(), QStringLiteral("Ada"));
    QCOMPARE(p.page->findChild<RingMenuWidget*>("ringMenu")->menu().menu_item_size(), 900);
    // The page goes on: the next push is saved again.
    p.rig.receive(5, push());
    QCOMPARE(p.page->screenStackDepth(), 1);
}

// The class is declared in a source file, so the .moc include must follow it here to supply its
// meta-object code.
VU_TEST_MAIN(TestScreenStack)
#include "tst_screenstack.moc"

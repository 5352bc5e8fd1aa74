/*
 * Checks how a classic session page shows row counts, the table chooser, status and error lines,
 * ring menu focus and grid columns. The small builders make protobuf envelopes, Page opens session
 * 5 with a screen on it, and a test feeds envelopes in through the rig's receive() and then reads
 * the widgets it finds by object name. What the page sends back is read through responses() and
 * last(), so a test can also prove that an incoming message alone causes no reply.
 */
#include "classic/ApplicationConnection.h"
#include "classic/ClassicApplicationWidget.h"
#include "classic/RingMenuWidget.h"
#include "classic/VuFieldWidget.h"

#include "SessionRig.h"
#include "support/TestMain.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

using namespace vutest;

namespace {

// mutable_row_count() makes the submessage present even when both numbers are 0, so "0 of 0" still
// arrives as a row count and not as an envelope without content.
Pb::UIEnvelope rowCount(int current, int maximum)
{
    Pb::UIEnvelope envelope;
    envelope.mutable_row_count()->set_current(current);
    envelope.mutable_row_count()->set_maximum(maximum);
    return envelope;
}

Pb::UIEnvelope navEnabled(bool enabled)
{
    Pb::UIEnvelope envelope;
    envelope.mutable_navbar_status()->set_is_enabled(enabled);
    return envelope;
}

// Tables "Students" (index 3, key 2010) and "Programs" (index 8, key 2011).
Pb::UIEnvelope tableList(bool empty = false)
{
    Pb::UIEnvelope envelope;
    // Taken before the early return on purpose: the call makes the list present, so the empty case
    // is a list without items and not an envelope without a list.
    Pb::NavBarItemList* list = envelope.mutable_navbar_item_list();
    if (empty)
        return envelope;
    // The indexes 3 and 8 differ from the chooser positions 0 and 1, so a mix-up of index and
    // position shows up in the tests.
    auto* students = list->add_bar_item();
    students->set_label("Students");
    students->set_index(3);
    students->set_shortcut_key(2010);
    auto* programs = list->add_bar_item();
    programs->set_label("Programs");
    programs->set_index(8);
    programs->set_shortcut_key(2011);
    return envelope;
}

// A fresh session for one test. The page is looked up last, once the session is open and has its
// screen; it is a plain pointer that is not deleted here, and it is used only while the rig beside
// it lives.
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
    // Searches all descendants of the page and gives null when none has both this name and this
    // type, so a widget renamed in the page needs the new name here too.
    template<class T = QWidget> T* named(const char* name) const { return page->findChild<T*>(name); }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table of rows its
// namesake is run with. Each test builds its own Page, so no state passes from one to the next.
class TestFormBar : public QObject
{
    Q_OBJECT
private slots:
    void rowCounterAndButtons_data();
    void rowCounterAndButtons();
    void tableChooser();
    void barButtonsSendTheirLetters();
    void statusLine();
    void statusLineShowsItsWholeText();
    void menuOverReadOnlyFieldsFocusesTheRingMenu();
    void columnWidthFollowsThePageWidth();
    void aColumnHasOnePlaceOnEveryPage();
};

void TestFormBar::rowCounterAndButtons_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<bool>("previous");
    QTest::addColumn<bool>("next");
    QTest::newRow("1 of 10: only next") << true << 1 << 10 << false << true;
    QTest::newRow("10 of 10: only previous") << true << 10 << 10 << true << false;
    QTest::newRow("0 of 0: neither") << true << 0 << 0 << false << false;
    // Row 5 of 10 has neighbours on both sides, so only the disabled navigation can account for
    // both buttons being off.
    QTest::newRow("disabled navigation: 5 of 10 keeps both off") << false << 5 << 10 << false << false;
}

void TestFormBar::rowCounterAndButtons()
{
    QFETCH(bool, enabled);
    QFETCH(int, current);
    QFETCH(int, maximum);
    QFETCH(bool, previous);
    QFETCH(bool, next);
    Page p;
    p.rig.receive(5, navEnabled(enabled));
    p.rig.receive(5, rowCount(current, maximum));
    QCOMPARE(p.named<QLabel>("rowStatusLabel")->text(), QStringLiteral("%1 of %2").arg(current).arg(maximum));
    QCOMPARE(p.named<QPushButton>("prevButton")->isEnabled(), previous);
    QCOMPARE(p.named<QPushButton>("nextButton")->isEnabled(), next);
    QCOMPARE(p.named<QPushButton>("resultSetButton")->isEnabled(), enabled);
    // Showing a count and switching the buttons must not look like a user action: nothing may have
    // been sent.
    QVERIFY(p.rig.responses(5).isEmpty());
}

void TestFormBar::tableChooser()
{
    Page p;
    auto* tables = p.named<QComboBox>("tablesCombo");
    auto* bar = p.named<QFrame>("formBar");
    QVERIFY(bar->isHidden());
    p.rig.receive(5, tableList());
    QVERIFY(!bar->isHidden());
    QCOMPARE(tables->count(), 2);
    QCOMPARE(tables->itemData(1, Qt::UserRole).toInt(), 8);
    QCOMPARE(tables->itemData(1, Qt::UserRole + 1).toInt(), 2011);

    Pb::UIEnvelope current;
    // The message names a table by its index, not by its place in the chooser: index 8 selects
    // position 1.
    current.mutable_navbar_current_item()->set_index(8);
    p.rig.receive(5, current);
    QCOMPARE(tables->currentIndex(), 1);
    // No table has index 42, so the selection stays where it was.
    current.mutable_navbar_current_item()->set_index(42);
    p.rig.receive(5, current);
    QCOMPARE(tables->currentIndex(), 1);
    // The selection changed from the application's side, which must not go back to it as a user's
    // choice.
    QVERIFY(p.rig.responses(5).isEmpty());

    // The user's choice goes out as the table's key.
    tables->setCurrentIndex(0);
    // Position 1 was current, so moving to 0 is a real change; a combo box emits no change signal
    // when the same index is set again.
    QCOMPARE(p.rig.responses(5).size(), 1);
    QCOMPARE(int(p.rig.last(5).generic_response().command()), 1);
    QCOMPARE(p.rig.last(5).generic_response().key_code(), 2010);

    // An empty list empties the chooser and leaves the bar as it was.
    p.rig.receive(5, tableList(true));
    QCOMPARE(tables->count(), 0);
    QVERIFY(!bar->isHidden());
    // Emptying the chooser also changes its current index, yet the count stays at the one response
    // from the user's choice.
    QCOMPARE(p.rig.responses(5).size(), 1);
}

void TestFormBar::barButtonsSendTheirLetters()
{
    Page p;
    p.rig.receive(5, navEnabled(true));
    // Row 2 of 10 enables both directions. This is needed because click() does nothing on a
    // disabled button.
    p.rig.receive(5, rowCount(2, 10));
    const QList<QPair<const char*, int>> buttons
        = { { "resultSetButton", 'S' }, { "prevButton", 'P' }, { "nextButton", 'N' } };
    for (const auto& button : buttons) {
        p.named<QPushButton>(button.first)->click();
        const Pb::GenericResponse response = p.rig.last(5).generic_response();
        QCOMPARE(int(response.command()), 1);
        QCOMPARE(response.key_code(), button.second);
    }
    // last() alone would not notice a click that sent twice; three clicks must give exactly three
    // responses.
    QCOMPARE(p.rig.responses(5).size(), 3);
}

void TestFormBar::statusLine()
{
    Page p;
    auto* statusPanel = p.named("statusPanel");
    auto* statusLabel = p.named<QLabel>("statusLabel");
    Pb::UIEnvelope status;
    status.mutable_set_status()->set_status_text("Ready");
    p.rig.receive(5, status);
    QCOMPARE(statusLabel->text(), QStringLiteral("Ready"));
    QVERIFY(!statusPanel->isHidden());
    // A ring menu prompt covers the status text without replacing it: clearing the prompt with a
    // null string brings "Ready" back with no new message.
    p.page->setRingMenuPrompt(QStringLiteral("Look people up"));
    QCOMPARE(statusLabel->text(), QStringLiteral("Look people up"));
    p.page->setRingMenuPrompt(QString());
    QCOMPARE(statusLabel->text(), QStringLiteral("Ready"));
    status.mutable_set_status()->set_status_text("");
    p.rig.receive(5, status);
    // isHidden() asks about the panel's own state, whereas isVisible() would also need its
    // ancestors to be shown.
    QVERIFY(statusPanel->isHidden());

    auto* errorPanel = p.named("errorPanel");
    Pb::UIEnvelope error;
    error.mutable_set_error()->set_error_text("No such person");
    p.rig.receive(5, error);
    QVERIFY(!errorPanel->isHidden());
    QCOMPARE(p.named<QLabel>("errorLabel")->text(), QStringLiteral("No such person"));
    error.mutable_set_error()->set_error_text("");
    p.rig.receive(5, error);
    QVERIFY(errorPanel->isHidden());
}

// A status line wider than its page (an application's help line in a window of the usual
// width at a large font scale, or in a narrow one) takes more than one line: none of it is
// cut.
void TestFormBar::statusLineShowsItsWholeText()
{
    Page p;
    QWidget* window = p.page->window();
    window->resize(600, 700);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QString text = QStringLiteral("Tab or Return moves on, [F6] lists the programs, [F9] or [Esc] goes to the "
                                        "menu, and the menu's Exit ends the application.");
    Pb::UIEnvelope status;
    status.mutable_set_status()->set_status_text(text.toStdString());
    p.rig.receive(5, status);
    auto* statusLabel = p.named<QLabel>("statusLabel");
    QCOMPARE(statusLabel->text(), text);
    // Measures the text at the label's present width with practically unlimited height. The wrap
    // flag follows the label's own setting: without wrapping, the width of the single line exceeds
    // the room and exposes the cut. It is worked out anew at each call, because the label may
    // still be resized while the check below polls.
    const auto needs = [statusLabel] {
        const QRect room = statusLabel->contentsRect();
        return QFontMetrics(statusLabel->font())
            .boundingRect(QRect(0, 0, room.width(), 1 << 20), statusLabel->wordWrap() ? Qt::TextWordWrap : 0,
                          statusLabel->text())
            .size();
    };
    QTRY_VERIFY2(needs().width() <= statusLabel->contentsRect().width()
                     && needs().height() <= statusLabel->contentsRect().height(),
                 qPrintable(QStringLiteral("needs %1 x %2, has %3 x %4")
                                .arg(needs().width())
                                .arg(needs().height())
                                .arg(statusLabel->contentsRect().width())
                                .arg(statusLabel->contentsRect().height())));
}

void TestFormBar::menuOverReadOnlyFieldsFocusesTheRingMenu()
{
    Page p;
    p.rig.window->show();
    // Qt gives keyboard focus only within the active window, so being exposed would not be enough
    // here.
    QVERIFY(QTest::qWaitForWindowActive(p.rig.window.get()));
    // A field must be current at first, or its absence further down would prove nothing.
    QVERIFY(p.page->currentField());
    p.rig.receive(5, activate(1, "name", false));
    Pb::UIEnvelope menu;
    *menu.mutable_screen_menu() = fullScreenEnvelope().screen_menu();
    menu.mutable_screen_menu()->set_menu_info("Other:");
    p.rig.receive(5, menu);
    QVERIFY(!p.page->currentField());
    auto* ring = p.named<RingMenuWidget>("ringMenu");
    QTRY_VERIFY(ring->hasFocus() || ring->isAncestorOf(QApplication::focusWidget()));
}

void TestFormBar::columnWidthFollowsThePageWidth()
{
    Page p;
    p.rig.window->show();
    const int advance = QFontMetrics(p.page->font()).horizontalAdvance(QLatin1Char('M'));
    // The 3 pixels expected below are checked only with a font whose M is at least that wide.
    QVERIFY(advance >= 3);
    p.page->resize(840, 600);
    auto* stack = p.named<QStackedWidget>("pageStack");
    auto* grid = qobject_cast<QGridLayout*>(stack->currentWidget()->layout());
    // Polled, since the new width may reach the grid only after events are handled. Column 79 can
    // then be compared at once.
    QTRY_COMPARE(grid->columnMinimumWidth(0), 3);
    QCOMPARE(grid->columnMinimumWidth(79), 3);
}

// Every page of a screen has the same column widths: a field in column 16 is drawn at one
// place on both pages, whatever stands before it and however many columns it fills.
void TestFormBar::aColumnHasOnePlaceOnEveryPage()
{
    Page p;
    p.rig.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.rig.window.get()));
    Pb::UIEnvelope envelope;
    // The break at row 20 splits the 30 rows into two pages. Both fields start in column 16, but a
    // 14-column label precedes the first and a 6-column label the second, so widths taken from
    // each page's own content would differ.
    envelope.mutable_load_screen()->set_screen(screen(extents(0, 0, 80, 30) + breaks("20"),
                                                      item("row=\"0\" column=\"0\" colspan=\"14\"", "term")
                                                          + field("row=\"0\" column=\"16\" colspan=\"4\"", "first")
                                                          + item("row=\"20\" column=\"0\" colspan=\"6\"", "average")
                                                          + field("row=\"20\" column=\"16\" colspan=\"4\"", "second"))
                                                   .toStdString());
    envelope.mutable_load_screen()->set_screen_id(2);
    p.rig.receive(5, envelope);
    p.named<QLabel>("term")->setText(QStringLiteral("Term"));
    p.named<QLabel>("average")->setText(QStringLiteral("Avg"));
    auto* stack = p.named<QStackedWidget>("pageStack");
    QCOMPARE(stack->count(), 2);

    // Maps to the stack, which both pages share, so the two x values can be compared.
    const auto placeOf = [stack](const char* name) {
        VuFieldWidget* field = stack->findChild<VuFieldWidget*>(QLatin1String(name));
        return field->mapTo(stack, QPoint()).x();
    };
    QTRY_VERIFY(stack->findChild<VuFieldWidget*>("first")->isVisible());
    // Carries out layout requests still waiting in the queue, so the position is not read from an
    // outdated layout. The second page gets the same treatment after it becomes current.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const int onFirstPage = placeOf("first");
    stack->setCurrentIndex(1);
    QTRY_VERIFY(stack->findChild<VuFieldWidget*>("second")->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCOMPARE(placeOf("second"), onFirstPage);
    auto* second = qobject_cast<QGridLayout*>(stack->widget(1)->layout());
    auto* first = qobject_cast<QGridLayout*>(stack->widget(0)->layout());
    // Rules out that the comparison below passes merely because neither grid sets a minimum width,
    // as 0 equals 0.
    QVERIFY(first->columnMinimumWidth(0) >= 2);
    QCOMPARE(second->columnMinimumWidth(0), first->columnMinimumWidth(0));
}

VU_TEST_MAIN(TestFormBar)
#include "tst_formbar.moc"

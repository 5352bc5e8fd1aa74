/*
 * Runs the client from its log-in to the main window, lets a scripted peer send it envelopes over
 * a hub channel, and checks the overlay that opens and the envelope that comes back.
 * openApplication() logs in, loads a small screen and empties the peer's record, so the tests that
 * use it count answers from zero with sentCount() and read the newest with lastSent().
 * demoOffersEveryOverlay() goes another way and has the launcher open the classic demo. The peer
 * objects are created on the rig's hub, so cleanup() deletes them before it takes the rig down.
 */
#include "app/RunnerRig.h"

#include "classic/ClassicApplicationWidget.h"
#include "classic/OverlayBlobEdit.h"
#include "classic/OverlayDialog.h"
#include "classic/OverlayGridLookup.h"
#include "classic/OverlayIdSec.h"
#include "classic/OverlayPause.h"
#include "classic/OverlaySelectorDialog.h"
#include "classic/PageOverlays.h"
#include "classic/PrintTableDialog.h"
#include "classic/RingMenuWidget.h"
#include "classic/TableLookupDialog.h"
#include "classic/VuFieldWidget.h"
#include "peer/PeerClassicApp.h"
#include "peer/PeerClassicDemo.h"
#include "peer/PeerDemoLauncher.h"
#include "peer/PeerOverlayDemo.h"
#include "BlobEditorActions.h"
#include "GridPrinting.h"
#include "support/LogCapture.h"
#include "support/ModalAnswerer.h"
#include "support/PdfText.h"
#include "support/SystemPrintAnswer.h"
#include "support/TestMain.h"

#include <QAction>
#include <QBuffer>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

using vutest::LogCapture;
using vutest::PdfText;

namespace {

// Screen 1 with the input fields "code" (value "B") and "notes", code focused in field mode.
Pb::UIEnvelope screenEnvelope()
{
    Pb::UIEnvelope envelope;
    // The answers have to carry this pid back; dialogsAnswerOnTheWire() checks it.
    envelope.set_pid(606);
    // "notes" sits in row 4, well below "code" in row 0, so an editor placed at the notes field
    // can be told from one at the top of the page.
    envelope.mutable_load_screen()->set_screen(
        QByteArray("<?xml version=\"1.0\"?><ui version=\"4.0\"><widget class=\"VuScreen\" name=\"s\">"
                   "<property name=\"extents\"><rect><x>0</x><y>0</y><width>80</width><height>6</height></rect>"
                   "</property><widget class=\"QWidget\" name=\"visible_widgets\"><layout class=\"QGridLayout\" "
                   "name=\"g\"><item row=\"0\" column=\"10\" colspan=\"12\"><widget class=\"VuFieldWidget\" "
                   "name=\"code\"/></item><item row=\"4\" column=\"10\" colspan=\"12\"><widget "
                   "class=\"VuFieldWidget\" name=\"notes\"/></item></layout></widget></widget></ui>")
            .toStdString());
    envelope.mutable_load_screen()->set_screen_id(1);
    // The value, the activation and the focus travel in the envelope that loads the screen, and
    // they name fields which exist only once that screen is loaded.
    Pb::PutField* put = envelope.mutable_put_field();
    *put->mutable_field_id() = PeerClassicApp::fieldId(1, QStringLiteral("code"));
    put->set_attribute_mask(0);
    // This value is what the table lookup test finds selected when the list opens, and what Esc
    // there answers.
    put->set_data("B");
    *envelope.mutable_activate_field()->mutable_field_id() = PeerClassicApp::fieldId(1, QStringLiteral("code"));
    *envelope.mutable_set_focus()->mutable_field_id() = PeerClassicApp::fieldId(1, QStringLiteral("code"));
    envelope.mutable_keyboard_mode()->set_mode(2);
    return envelope;
}

// Type 1 opens an OverlayDialog and type 2 an OverlaySelectorDialog; type 3 is refused. The tests
// put the focus on No in both kinds, with a default choice of 1 for type 1 and of the key 'n' for
// type 2.
Pb::UIEnvelope dialogEnvelope(int type, bool allowCancel, int defaultChoice)
{
    Pb::UIEnvelope envelope;
    Pb::Dialog* dialog = envelope.mutable_dialog();
    dialog->set_type(type);
    dialog->set_title("Leave");
    dialog->set_prompt("Save first?");
    dialog->set_allow_cancel(allowCancel);
    for (const auto& option : QList<QPair<const char*, int>> { { "Yes", 'y' }, { "No", 'n' } }) {
        auto* added = dialog->add_option();
        added->set_text(option.first);
        added->set_key(option.second);
    }
    dialog->set_default_choice(defaultChoice);
    return envelope;
}

// A real PNG encoded in memory, which the identity display can decode, in contrast to the junk
// bytes it is given later.
QByteArray pictureBytes()
{
    QImage image(48, 64, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A grid lookup whose form puts the fields in grid columns 5, 2 and 9; its entries name
// them in the order 9, 5, 2: name (character), born (date, hidden), credits (integer).
Pb::UIEnvelope gridEnvelope()
{
    Pb::UIEnvelope envelope;
    Pb::GridLookup* grid = envelope.mutable_grid_lookup();
    // The header list follows the grid columns from left to right, not the order in which the form
    // declares its fields: column 2 is Born, 5 is Credits and 9 is Name, though credits is
    // declared first.
    grid->mutable_screen()->set_screen(
        QByteArray("<ui version=\"4.0\"><widget class=\"VuScreen\" name=\"s\"><property name=\"scrdotable_headers\">"
                   "<stringlist><string>Born</string><string>Credits</string><string>Name</string></stringlist>"
                   "</property><property name=\"windowTitle\"><string>Form title</string></property>"
                   "<widget class=\"QWidget\" name=\"visible_widgets\"><layout class=\"QGridLayout\" name=\"g\">"
                   "<item row=\"0\" column=\"5\"><widget class=\"VuFieldWidget\" name=\"credits\"/></item>"
                   "<item row=\"0\" column=\"2\"><widget class=\"VuFieldWidget\" name=\"born\"/></item>"
                   "<item row=\"0\" column=\"9\"><widget class=\"VuFieldWidget\" name=\"name\"/></item>"
                   "</layout></widget></widget></ui>")
            .toStdString());
    // Differs from the form's own window title on purpose of the check: the lookup has to show
    // this one.
    grid->set_title("Students");
    const QList<QPair<const char*, Pb::DisplayType>> columns
        = { { "name", Pb::CHARACTER }, { "credits", Pb::INTEGER }, { "born", Pb::DATE } };
    for (const auto& column : columns) {
        auto* added = grid->add_column();
        added->set_header(column.first);
        added->set_type(column.second);
        added->set_is_hidden(column.second == Pb::DATE);
    }
    // The first number is the key a chosen row answers with, unrelated to its position. The texts
    // follow the order of the columns above: name, credits, born.
    const QList<std::tuple<int, const char*, const char*, const char*>> rows
        = { { 71, "Zed", "120", "12/31/2001" }, { 72, "Amy", "9", "01/02/2001" }, { 73, "Bob", "30", "06/15/2001" } };
    for (const auto& row : rows) {
        auto* added = grid->add_row();
        added->set_index(std::get<0>(row));
        added->add_item(std::get<1>(row));
        added->add_item(std::get<2>(row));
        added->add_item(std::get<3>(row));
    }
    return envelope;
}

// Picks the buttons that stand for options by their dynamic property; property() gives an invalid
// value for a button without it, so other buttons drop out. They come in the order of the object
// tree, and the tests take the first for Yes and the second for No.
QList<QPushButton*> optionButtons(QWidget* overlay)
{
    QList<QPushButton*> found;
    for (QPushButton* button : overlay->findChildren<QPushButton*>())
        if (button->property("vuKeyValue").isValid())
            found << button;
    return found;
}

} // namespace

class TestOverlaysEndToEnd : public RunnerRig
{
    Q_OBJECT
private slots:
    void initTestCase() { initRigCase(); }
    void cleanupTestCase() { cleanupRigCase(); }
    void init() { initRig(); }
    // Qt Test calls this after each test function and each data row, failed ones included, so
    // either pointer may still be null here. Both are reset so that the next test starts without a
    // stale one.
    void cleanup()
    {
        delete m_app;
        m_app = nullptr;
        delete m_launcher;
        m_launcher = nullptr;
        cleanupRig();
    }

    void dialogsAnswerOnTheWire();
    void identityAndPause();
    void blobAnswersOnTheWire();
    void blobTextOutsideLatin1IsRefused_data();
    void blobTextOutsideLatin1IsRefused();
    void tableLookupAnswersOnTheWire();
    void gridLookupAnswersOnTheWire();
    void gridLookupPrintsItsRows();
    void channelClosingWhilePrintingEndsTheSession();
    void demoOffersEveryOverlay();

private:
    // Logs in, opens the scripted application on a hub channel and shows its screen.
    ClassicApplicationWidget* openApplication();
    // Asks the page anew at each call, since overlays come and go; the page must exist, as m_page
    // is not checked.
    QWidget* overlay() const { return m_page->overlays()->overlay(); }
    // This and the next two helpers read m_app, which only openApplication() sets.
    // demoOffersEveryOverlay() leaves it null and has to use its own app pointer.
    int sentCount() const { return m_app->received().size(); }
    // The record must not be empty, so the tests wait for sentCount() before they look at the last
    // envelope.
    Pb::UIEnvelope lastSent() const { return m_app->received().last(); }
    bool sendsNothing() { return m_app->staysSilent(200); }
    OverlayGridLookup* showGridLookup();

    PeerClassicApp* m_app = nullptr;
    PeerDemoLauncher* m_launcher = nullptr;
    // The page belongs to the client, which destroys it when the channel closes; the guarded
    // pointer then turns null, and channelClosingWhilePrintingEndsTheSession() waits for that.
    QPointer<ClassicApplicationWidget> m_page;
    QTemporaryDir m_dir;
};

// Returns null as soon as one stage does not come about, and the caller's QVERIFY reports it. The
// Qt Test macros leave a function with a plain return, so they cannot be used in one that returns
// a pointer.
ClassicApplicationWidget* TestOverlaysEndToEnd::openApplication()
{
    m_menu->setReleases({ { "ONLY", "The only release" } });
    m_runner = new Runner;
    // A quit of the client is only counted here, so the test process goes on.
    m_runner->setQuitFunction([this] { ++m_quits; });
    m_runner->setArguments({ QStringLiteral("vuclient") });
    if (!QTest::qWaitFor([this] { return m_runner->loginDialog() && m_runner->loginDialog()->isVisible(); }))
        return nullptr;
    logIn();
    if (!waitForMainWindow())
        return nullptr;
    m_app = new PeerClassicApp(m_hub, 9);
    m_app->sendHandshake();
    m_app->sendEnvelope(screenEnvelope());
    // The field shows that the screen is loaded, and the current field shows that the focus part
    // of the envelope has been handled too. Tests that went on earlier could meet a page that is
    // only half set up.
    if (!QTest::qWaitFor([this] {
            const auto pages = m_runner->mainWindow()->findChildren<ClassicApplicationWidget*>();
            return !pages.isEmpty() && pages.first()->getField(1, QStringLiteral("code"))
                && pages.first()->currentField();
        }))
        return nullptr;
    m_page = m_runner->mainWindow()->findChildren<ClassicApplicationWidget*>().first();
    m_page->window()->show();
    // The tests check the focus widget and send keys, and both need the window to be active.
    QApplication::setActiveWindow(m_page->window());
    if (!QTest::qWaitForWindowActive(m_page->window()))
        return nullptr;
    // The client's handshake is on its way; answers are counted from after it.
    if (!QTest::qWaitFor([this] { return !m_app->received().isEmpty(); }))
        return nullptr;
    // With the handshake left in the record, the first answer would be counted as the second.
    m_app->clearRecord();
    return m_page;
}

// A dialog stays open after its answer until the server ends it, unlike the pause, the blob editor
// and the lookups, which go once they have answered.
void TestOverlaysEndToEnd::dialogsAnswerOnTheWire()
{
    QVERIFY(openApplication());
    m_app->sendEnvelope(dialogEnvelope(1, false, 1));
    QTRY_VERIFY(qobject_cast<OverlayDialog*>(overlay()));
    QList<QPushButton*> buttons = optionButtons(overlay());
    QCOMPARE(buttons.at(0)->text(), QStringLiteral("&Yes"));
    // The default choice 1 puts the focus on the second button, No.
    QTRY_COMPARE(QApplication::focusWidget(), buttons.at(1));
    QTest::mouseClick(buttons.at(0), Qt::LeftButton);
    QTRY_COMPARE(sentCount(), 1);
    QVERIFY(lastSent().dialog_response().has_response());
    QCOMPARE(lastSent().dialog_response().response(), int('y'));
    QCOMPARE(lastSent().pid(), 606u);
    // The answer is out, yet the dialog waits for the server's end message.
    QVERIFY(overlay());

    {
        // A pause that arrives while the dialog is open is refused with a warning and answers
        // nothing. The log capture has to exist before the envelope is sent, or the warning could
        // be missed.
        LogCapture log;
        Pb::UIEnvelope pause;
        pause.mutable_pause()->set_message("Later");
        m_app->sendEnvelope(pause);
        QTRY_VERIFY(
            log.contains(QtWarningMsg, QStringLiteral("ClassicApplicationWidget::showPausePopup() - invalid mode: 3")));
        QVERIFY(sendsNothing());
    }

    Pb::UIEnvelope end;
    end.mutable_end_dialog();
    m_app->sendEnvelope(end);
    QTRY_VERIFY(!overlay());
    // Widget 0 of the stack is the page under the overlay, which has to take input again once the
    // dialog is gone.
    QVERIFY(m_page->overlayLayout()->widget(0)->isEnabled());
    {
        LogCapture log;
        // A second end message finds no dialog: it only logs a warning.
        m_app->sendEnvelope(end);
        QTRY_VERIFY(
            log.contains(QtWarningMsg, QStringLiteral("ClassicApplicationWidget::closeDialog() - Dialog not shown.")));
    }

    // This dialog allows cancelling, so Esc answers 2000 instead of the key of an option. The
    // choice 'n' again puts the focus on the second button.
    m_app->sendEnvelope(dialogEnvelope(2, true, 'n'));
    QTRY_VERIFY(qobject_cast<OverlaySelectorDialog*>(overlay()));
    buttons = optionButtons(overlay());
    QCOMPARE(buttons.at(0)->text(), QStringLiteral("&yes"));
    QTRY_COMPARE(QApplication::focusWidget(), buttons.at(1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_COMPARE(sentCount(), 2);
    QCOMPARE(lastSent().dialog_response().response(), 2000);
    m_app->sendEnvelope(end);
    QTRY_VERIFY(!overlay());

    LogCapture log;
    m_app->sendEnvelope(dialogEnvelope(3, false, 0));
    QTRY_VERIFY(
        log.contains(QtCriticalMsg, QStringLiteral("ClassicApplicationWidget::showDialog() - Invalid dialog type")));
    // A refused dialog must leave no trace: a page left disabled or in an overlay mode could not
    // be used any more.
    QVERIFY(m_page->overlayLayout()->widget(0)->isEnabled());
    QCOMPARE(m_page->overlayMode(), 0);
}

void TestOverlaysEndToEnd::identityAndPause()
{
    QVERIFY(openApplication());
    Pb::UIEnvelope identity;
    identity.mutable_id_sec()->set_title("Ada Lovelace");
    identity.mutable_id_sec()->set_image(pictureBytes().toStdString());
    auto* person = identity.mutable_id_sec()->add_permitted_person();
    person->set_name("Ann");
    // The person's name spans one table row for each category, so three categories make the row
    // span of 3 checked below.
    for (const char* name : { "Grades", "Fees", "Health" })
        person->add_category()->set_name(name);
    m_app->sendEnvelope(identity);
    QTRY_VERIFY(qobject_cast<OverlayIdSec*>(overlay()));
    QCOMPARE(qobject_cast<OverlayIdSec*>(overlay())->titleText(), QStringLiteral("Ada Lovelace"));
    QCOMPARE(overlay()->findChild<QTableWidget*>(QStringLiteral("tableWidget"))->rowSpan(0, 0), 3);
    QTest::mouseClick(overlay()->findChild<QPushButton*>(QStringLiteral("closeButton")), Qt::LeftButton);
    // Checked without waiting, because the identity display closes on the client alone: nothing
    // goes to the server and nothing has to come back.
    QVERIFY(!overlay());
    QVERIFY(sendsNothing());

    {
        LogCapture log;
        // The same identity with bytes that are no image still opens. It logs a warning and hides
        // the image's container, and the rest of the display works as before.
        identity.mutable_id_sec()->set_image("these bytes are no picture");
        m_app->sendEnvelope(identity);
        QTRY_VERIFY(qobject_cast<OverlayIdSec*>(overlay()));
        QVERIFY(
            log.contains(QtWarningMsg, QStringLiteral("ClassicApplicationWidget::showImage() - invalid image data.")));
        QVERIFY(overlay()->findChild<QWidget*>(QStringLiteral("imageContainer"))->isHidden());
        QTest::keyClick(overlay(), Qt::Key_Escape);
        QTRY_VERIFY(!overlay());
        QVERIFY(sendsNothing());
    }

    Pb::UIEnvelope pause;
    pause.mutable_pause()->set_message("Press a key to go on");
    m_app->sendEnvelope(pause);
    QTRY_VERIFY(qobject_cast<OverlayPause*>(overlay()));
    // A key without a code is swallowed: nothing is sent and the pause stays, so the letter after
    // it can still be sent to the same overlay.
    QTest::sendKeyEvent(QTest::Press, overlay(), Qt::Key_F35, QString(), Qt::NoModifier);
    QVERIFY(sendsNothing());
    QTest::sendKeyEvent(QTest::Press, overlay(), Qt::Key_A, QStringLiteral("a"), Qt::NoModifier);
    QTRY_COMPARE(sentCount(), 1);
    QCOMPARE(int(lastSent().generic_response().command()), 1);
    // The letter answers 65, the code of the capital A, though its text is "a". The pause is gone
    // by the time the answer arrives, with no end message from the server.
    QCOMPARE(lastSent().generic_response().key_code(), 65);
    QVERIFY(!overlay());
}

// Every way out of the editor sends one response, and whether that response has a blob tells a
// save from a cancel. An emptied text is still a save, so it has a blob with no bytes in it, while
// a cancelled or read-only editor sends a response without one.
void TestOverlaysEndToEnd::blobAnswersOnTheWire()
{
    QVERIFY(openApplication());
    struct Case
    {
        bool readOnly;
        const char* action;
        bool hasBlob;
        QByteArray blob;
    };
    const QList<Case> cases
        = { { false, "save", true, "first\nsecond." },      { false, "empty", true, QByteArray() },
            { false, "cancelButton", false, QByteArray() }, { false, "esc", false, QByteArray() },
            { true, "return", false, QByteArray() },        { true, "closeButton", false, QByteArray() } };
    // The peer's record is not cleared between the cases, so the count has to rise by exactly one
    // for each.
    int expected = 0;
    for (const Case& c : cases) {
        // Names the case in failure messages, as all the cases run in one test function.
        const QByteArray row = QByteArray(c.action) + (c.readOnly ? " (read only)" : "");
        Pb::UIEnvelope envelope;
        *envelope.mutable_edit_blob()->mutable_field_id() = PeerClassicApp::fieldId(1, QStringLiteral("notes"));
        envelope.mutable_edit_blob()->set_readonly(c.readOnly);
        envelope.mutable_edit_blob()->set_blob("first\nsecond");
        m_app->sendEnvelope(envelope);
        QTRY_VERIFY2(qobject_cast<OverlayBlobEdit*>(overlay()), row.constData());
        QWidget* editor = overlay();
        auto* text = editor->findChild<QPlainTextEdit*>(QStringLiteral("textEdit"));
        QTRY_VERIFY(text->isVisible());
        const VuFieldWidget* notes = m_page->getField(1, QStringLiteral("notes"));
        // The box opens level with the field it edits. Both tops are compared in global
        // coordinates, because the two widgets have different parents, and the check is retried
        // until the layout has settled.
        QTRY_COMPARE(editor->findChild<QWidget*>(QStringLiteral("dialogBox"))->mapToGlobal(QPoint()).y(),
                     notes->mapToGlobal(QPoint()).y());
        // Return and Esc have to reach the text itself.
        text->setFocus();
        const QString action = QString::fromLatin1(c.action);
        if (action == QLatin1String("save")) {
            text->moveCursor(QTextCursor::End);
            QTest::keyClicks(text, QStringLiteral("."));
        }
        vutest::finishBlobEdit(editor, action);
        ++expected;
        QTRY_COMPARE(sentCount(), expected);
        QVERIFY2(lastSent().has_edit_blob_response(), row.constData());
        QVERIFY2(lastSent().edit_blob_response().has_blob() == c.hasBlob, row.constData());
        QCOMPARE(QByteArray::fromStdString(lastSent().edit_blob_response().blob()), c.blob);
        // Without this wait overlay() could still return the old editor when the next case looks
        // for its own.
        QTRY_VERIFY(!overlay());
    }
}

void TestOverlaysEndToEnd::blobTextOutsideLatin1IsRefused_data()
{
    QTest::addColumn<QString>("typed");
    // The blob that reaches the server; empty when the text is refused.
    QTest::addColumn<QByteArray>("blob");
    QTest::addColumn<QString>("refused");
    // The character U+00E9 is the single byte E9 in Latin-1, so the text arrives with one byte for
    // each character.
    QTest::newRow("Latin-1") << QStringLiteral(" \u00e9t\u00e9") << QByteArray("notes \xe9t\xe9") << QString();
    QTest::newRow("outside Latin-1") << QStringLiteral(" \u20ac") << QByteArray() << QStringLiteral("'\u20ac'");
    // Only the characters that cannot be sent are listed, in the order they occur; the two
    // accented letters before them are in Latin-1 and are not named.
    QTest::newRow("mixed") << QStringLiteral(" \u00e9t\u00e9 \u0416\u20ac") << QByteArray()
                           << QStringLiteral("'\u0416', '\u20ac'");
}

// Text that fits into Latin-1 is saved as usual. Any other text stops the save with a message that
// names the characters, and the editor stays open so that the user can correct it or cancel.
void TestOverlaysEndToEnd::blobTextOutsideLatin1IsRefused()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, blob);
    QFETCH(QString, refused);
    QVERIFY(openApplication());
    Pb::UIEnvelope envelope;
    *envelope.mutable_edit_blob()->mutable_field_id() = PeerClassicApp::fieldId(1, QStringLiteral("notes"));
    envelope.mutable_edit_blob()->set_blob("notes");
    m_app->sendEnvelope(envelope);
    QTRY_VERIFY(qobject_cast<OverlayBlobEdit*>(overlay()));
    // The guarded pointer shows later whether this same editor outlived the refused save.
    QPointer<QWidget> editor = overlay();
    auto* text = editor->findChild<QPlainTextEdit*>(QStringLiteral("textEdit"));
    QTRY_VERIFY(text->isVisible());
    text->setFocus();
    text->moveCursor(QTextCursor::End);
    // Each character travels as the text of a key event, which is what the editor inserts, so it
    // needs no key code of its own.
    for (const QChar c : typed)
        QTest::sendKeyEvent(QTest::Click, text, Qt::Key_unknown, QString(c), Qt::NoModifier);

    if (refused.isEmpty()) {
        vutest::finishBlobEdit(editor, QStringLiteral("save"));
        QTRY_COMPARE(sentCount(), 1);
        QVERIFY(lastSent().edit_blob_response().has_blob());
        QCOMPARE(QByteArray::fromStdString(lastSent().edit_blob_response().blob()), blob);
        QTRY_VERIFY(!overlay());
        return;
    }
    QString why;
    // Set up before the save, because the message box is modal and has to be answered while it is
    // open. The informative text is read first, since the box is gone after OK.
    vutest::ModalAnswerer box([&why](QWidget* modal) {
        if (auto* message = qobject_cast<QMessageBox*>(modal))
            why = message->informativeText();
        vutest::ModalAnswerer::pressButton(modal, QStringLiteral("OK"));
    });
    vutest::finishBlobEdit(editor, QStringLiteral("save"));
    QTRY_VERIFY(box.answered());
    QCOMPARE(box.seenText(), QStringLiteral("The text cannot be saved on the server."));
    QCOMPARE(why, QStringLiteral("The server takes Latin-1 characters only: %1 cannot be sent.").arg(refused));
    // Nothing went, and the editor still holds what was typed.
    QVERIFY(sendsNothing());
    QVERIFY(editor);
    QCOMPARE(text->toPlainText(), QStringLiteral("notes") + typed);
    // The editor still works after the refusal: Cancel gives the first answer of this test,
    // without a blob.
    vutest::finishBlobEdit(editor, QStringLiteral("cancelButton"));
    QTRY_COMPARE(sentCount(), 1);
    QVERIFY(!lastSent().edit_blob_response().has_blob());
}

// Choosing an entry answers the text before its tab, and Esc answers the value the field already
// had, so the server gets a value either way.
void TestOverlaysEndToEnd::tableLookupAnswersOnTheWire()
{
    QVERIFY(openApplication());
    Pb::UIEnvelope envelope;
    envelope.mutable_table_lookup()->add_item("A\tAlpha");
    envelope.mutable_table_lookup()->add_item("B\tBeta");
    m_app->sendEnvelope(envelope);
    QTRY_VERIFY(m_page->overlays()->tableLookup());
    // The list is deleted when it closes, and the guarded pointer lets the test see that.
    QPointer<TableLookupDialog> list = m_page->overlays()->tableLookup();
    // The rectangle of a row can be relied on only once the list is laid out on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(list));
    auto* view = list->findChild<QTreeView*>(QStringLiteral("dropdownComboBox"));
    QCOMPARE(view->model()->columnCount(), 2);
    // The code field holds "B", so the list opens on its second row.
    QCOMPARE(view->currentIndex().row(), 1);
    const QPoint first = view->visualRect(view->model()->index(0, 0)).center();
    // The two clicks on the row of A give one answer in all; the count and the silence checked
    // below would both show a second one.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, first);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, first);
    QTRY_VERIFY(!list);
    QTRY_COMPARE(sentCount(), 1);
    QVERIFY(lastSent().table_lookup_response().has_value());
    QCOMPARE(QByteArray::fromStdString(lastSent().table_lookup_response().value()), QByteArray("A"));
    QVERIFY(sendsNothing());

    m_app->sendEnvelope(envelope);
    QTRY_VERIFY(m_page->overlays()->tableLookup());
    list = m_page->overlays()->tableLookup();
    QVERIFY(QTest::qWaitForWindowExposed(list));
    QTest::keyClick(list->findChild<QTreeView*>(), Qt::Key_Escape);
    QTRY_COMPARE(sentCount(), 2);
    // Esc sends B, the value the field had before the list opened.
    QCOMPARE(QByteArray::fromStdString(lastSent().table_lookup_response().value()), QByteArray("B"));
}

// Three lookups are opened in turn: the first answers its current row, the second a row chosen
// after a sort, and the third is cancelled.
void TestOverlaysEndToEnd::gridLookupAnswersOnTheWire()
{
    QVERIFY(openApplication());
    LogCapture log;
    m_app->sendEnvelope(gridEnvelope());
    QTRY_VERIFY(qobject_cast<OverlayGridLookup*>(overlay()));
    auto* grid = qobject_cast<OverlayGridLookup*>(overlay());
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("Col: \"born\"  isHidden: true")));
    QCOMPARE(grid->title(), QStringLiteral("Students"));
    auto* view = grid->findChild<QTableView*>(QStringLiteral("tableView"));
    const QAbstractItemModel* model = view->model();
    // Form columns 2, 5, 9: born, credits, name.
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Born"));
    // Names come first in the server's rows but belong to the last form column, so the client has
    // to reorder each row and not just the headers.
    QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("Zed"));
    // 0x82 is right alignment (0x02) with vertical centring (0x80), as suits a column of integers.
    QCOMPARE(model->index(0, 1).data(Qt::TextAlignmentRole).toInt(), 0x82);
    QVERIFY(view->isColumnHidden(0));
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_COMPARE(sentCount(), 1);
    QVERIFY(lastSent().grid_lookup_response().has_value());
    // The answer is the row's index from the server, 71, not its position 0.
    QCOMPARE(lastSent().grid_lookup_response().value(), 71);
    QTRY_VERIFY(!overlay());

    // After a sort by credits (9, 30, 120), the second row answers its own key.
    m_app->sendEnvelope(gridEnvelope());
    QTRY_VERIFY(qobject_cast<OverlayGridLookup*>(overlay()));
    view = overlay()->findChild<QTableView*>(QStringLiteral("tableView"));
    QHeaderView* header = view->horizontalHeader();
    // Section 1 is the credits column, as the hidden date column keeps number 0. The point lies
    // four pixels inside its left edge.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(1) + 4, header->height() / 2));
    QCOMPARE(header->sortIndicatorSection(), 1);
    view->setCurrentIndex(view->model()->index(1, 1));
    QTest::keyClick(view, Qt::Key_Space);
    QTRY_COMPARE(sentCount(), 2);
    // Before the sort the second row was Amy with 72; after it Bob, with 30 credits, is in the
    // middle whichever way the column is sorted. The key has to move with its row.
    QCOMPARE(lastSent().grid_lookup_response().value(), 73);
    QTRY_VERIFY(!overlay());

    m_app->sendEnvelope(gridEnvelope());
    QTRY_VERIFY(qobject_cast<OverlayGridLookup*>(overlay()));
    QTest::keyClick(overlay()->findChild<QTableView*>(QStringLiteral("tableView")), Qt::Key_C);
    QTRY_COMPARE(sentCount(), 3);
    QVERIFY(lastSent().has_grid_lookup_response());
    // C cancels: a response is sent, but without a value, so it cannot be mistaken for a row's
    // key.
    QVERIFY(!lastSent().grid_lookup_response().has_value());
}

// Returns null when the application or the lookup does not appear. The lookup belongs to the page,
// so the callers keep it in a guarded pointer.
OverlayGridLookup* TestOverlaysEndToEnd::showGridLookup()
{
    if (!openApplication())
        return nullptr;
    m_app->sendEnvelope(gridEnvelope());
    if (!QTest::qWaitFor([this] { return qobject_cast<OverlayGridLookup*>(overlay()); }))
        return nullptr;
    return qobject_cast<OverlayGridLookup*>(overlay());
}

void TestOverlaysEndToEnd::gridLookupPrintsItsRows()
{
    QPointer<OverlayGridLookup> grid = showGridLookup();
    QVERIFY(grid);
    QVERIFY(grid->printButton()->isVisible());
    const QString file = m_dir.filePath(QStringLiteral("students.pdf"));
    QString dialogTitle;
    // A failed check inside the helper leaves only the helper, so the test has to ask afterwards
    // whether it may go on.
    vutest::printThroughTheButton(grid, file, &dialogTitle);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(dialogTitle, QStringLiteral("Students"));

    PdfText pdf(file);
    QVERIFY(pdf.isLoaded());
    QCOMPARE(pdf.pageCount(), 1);
    const QString text = pdf.pageText(0);
    // The shown columns in the lookup's order (credits, name), rows in the server's order;
    // the hidden date column is not printed.
    QVERIFY2(text.startsWith(PdfText::compact(QStringLiteral("Students page 1 Credits Name 120 Zed 9 Amy 30 Bob"))),
             qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("Born")));
    // All three birth dates lie in 2001, so a printed date column would show up here even without
    // its header.
    QVERIFY(!text.contains(QStringLiteral("2001")));

    // Printing answers nothing; the lookup stays as it was, its table has the keys again,
    // and the next Return answers the first row.
    QVERIFY(sendsNothing());
    QVERIFY(grid);
    QCOMPARE(overlay(), grid.data());
    auto* view = grid->findChild<QTableView*>(QStringLiteral("tableView"));
    QCOMPARE(view->model()->rowCount(), 3);
    QCOMPARE(view->currentIndex().row(), 0);
    // Asks the window for its focus widget, which holds even if the window has not become active
    // again after the print dialog.
    QCOMPARE(m_page->window()->focusWidget(), view);
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_COMPARE(sentCount(), 1);
    QCOMPARE(lastSent().grid_lookup_response().value(), 71);
    QTRY_VERIFY(!overlay());
}

// The server closes the channel while the print dialog runs its own event loop on top of the
// lookup. Dialog, lookup, page and session all have to go, though the click that opened the dialog
// has not returned yet.
void TestOverlaysEndToEnd::channelClosingWhilePrintingEndsTheSession()
{
    QPointer<OverlayGridLookup> grid = showGridLookup();
    QVERIFY(grid);
    QPointer<QWidget> printDialog;
    vutest::ModalAnswerer closeChannel([&](QWidget* modal) {
        // Kept to see that this dialog is destroyed and not just hidden.
        printDialog = modal;
        // Bounds the test should the dialog fail to close with its lookup.
        QTimer::singleShot(10000, modal, [modal] { static_cast<QDialog*>(modal)->reject(); });
        m_app->close();
    });
    // Returns only when the print dialog's loop has ended. The dialog and the lookup must be gone
    // at that point, so they are checked at once, while the page and its session may follow a
    // little later and are waited for.
    QTest::mouseClick(grid->printButton(), Qt::LeftButton);
    QVERIFY(closeChannel.answered());
    QVERIFY(!printDialog);
    QVERIFY(!grid);
    QTRY_VERIFY(!m_page);
    QTRY_VERIFY(m_runner->mainWindow()->sessions().isEmpty());
}

void TestOverlaysEndToEnd::demoOffersEveryOverlay()
{
    m_launcher = new PeerDemoLauncher(m_hub, m_menu);
    // The launcher calls this function when the demo is to open, with the channel it has picked.
    // It returns the app, which the launched signal then hands to the test.
    m_launcher->addDemo(QStringLiteral("demos/student.opt"), QStringLiteral("Student Records"),
                        [](PeerHub* hub, quint16 channelId, QObject* parent) -> QObject* {
                            auto* app = new PeerClassicApp(hub, channelId, parent);
                            PeerClassicDemo::start(app);
                            return app;
                        });
    m_launcher->setOpenAfterLogin(QStringLiteral("demos/student.opt"));
    // Connected before the log-in, since the demo opens by itself after it and the signal could
    // otherwise be missed.
    QSignalSpy launched(m_launcher, &PeerDemoLauncher::launched);
    m_menu->setReleases({ { "ONLY", "The only release" } });
    m_runner = new Runner;
    m_runner->setQuitFunction([this] { ++m_quits; });
    m_runner->setArguments({ QStringLiteral("vuclient") });
    QTRY_VERIFY(m_runner->loginDialog() && m_runner->loginDialog()->isVisible());
    logIn();
    QVERIFY(waitForMainWindow());
    QTRY_COMPARE(launched.size(), 1);
    auto* app = qobject_cast<PeerClassicApp*>(launched.first().at(1).value<QObject*>());
    QTRY_VERIFY(!m_runner->mainWindow()->findChildren<ClassicApplicationWidget*>().isEmpty());
    m_page = m_runner->mainWindow()->findChildren<ClassicApplicationWidget*>().first();
    auto* ring = m_page->findChild<RingMenuWidget*>(QStringLiteral("ringMenu"));
    // The page can exist before its menu is filled; the Overlays shortcut shows that the entries
    // have arrived.
    QTRY_VERIFY(ring->shortcutTarget(QKeySequence(PeerOverlayDemo::OverlaysKey)));
    // Chooses the entry of the Overlays drop-down as a click on its menu action would.
    const auto choose = [ring](int key) {
        QString label;
        for (const Pb::ScreenMenu::MenuItem& item : PeerOverlayDemo::menuItems())
            if (item.shortcut_key() == key)
                label = QString::fromStdString(item.label());
        for (QAction* action : ring->findChildren<QAction*>()) {
            // The ampersand marks the shortcut letter in an action's text and is missing from the
            // demo's label. It is removed from a copy, so the menu itself does not change.
            if (action->text().remove(QLatin1Char('&')) == label) {
                action->trigger();
                return true;
            }
        }
        return false;
    };

    struct Entry
    {
        int key;
        const char* overlayClass;
    };
    const QList<Entry> entries
        = { { PeerOverlayDemo::QuestionKey, "OverlayDialog" }, { PeerOverlayDemo::ChoiceKey, "OverlaySelectorDialog" },
            { PeerOverlayDemo::IdentityKey, "OverlayIdSec" },  { PeerOverlayDemo::PauseKey, "OverlayPause" },
            { PeerOverlayDemo::NotesKey, "OverlayBlobEdit" },  { PeerOverlayDemo::ReadNotesKey, "OverlayBlobEdit" },
            { PeerOverlayDemo::GridKey, "OverlayGridLookup" } };
    for (const Entry& entry : entries) {
        QVERIFY(choose(entry.key));
        QTRY_VERIFY2(overlay(), entry.overlayClass);
        QCOMPARE(QByteArray(overlay()->metaObject()->className()), QByteArray(entry.overlayClass));
        // Taken once the overlay is open, because the menu choice that opened it sends a message
        // of its own, which must not pass for the overlay's answer.
        const int before = app->received().size();
        if (entry.key == PeerOverlayDemo::PauseKey) {
            QTest::sendKeyEvent(QTest::Press, overlay(), Qt::Key_Space, QStringLiteral(" "), Qt::NoModifier);
        } else if (entry.key == PeerOverlayDemo::GridKey) {
            // The demo's students fill several printed pages, the header repeated on each.
            const QString file = m_dir.filePath(QStringLiteral("demo.pdf"));
            QString dialogTitle;
            vutest::printThroughTheButton(qobject_cast<OverlayGridLookup*>(overlay()), file, &dialogTitle);
            if (QTest::currentTestFailed())
                return;
            PdfText pdf(file);
            QVERIFY(pdf.pageCount() >= 3);
            const QStringList pages = pdf.pageTexts();
            // The page text is compared without its blanks, so page 2 has to begin with
            // "Studentspage2NameCredits". The demo lists the name before the credits, the reverse
            // of the lookup built in gridEnvelope().
            for (int page = 0; page < pages.size(); ++page)
                QVERIFY2(pages.at(page).startsWith(QStringLiteral("Studentspage%1NameCredits").arg(page + 1)),
                         qPrintable(pages.at(page)));
            // A name from the list is looked for on the first page and another on the last, so the
            // printing has to run through to the end.
            QVERIFY(pages.first().contains(PdfText::compact(QStringLiteral("LOVELACE, ADA"))));
            QVERIFY(pages.last().contains(PdfText::compact(QStringLiteral("NAGY, JONAS"))));
            // Printing leaves the lookup open, so it still needs a key that answers it.
            QTest::keyClick(overlay()->findChild<QTableView*>(), Qt::Key_Return);
        } else if (entry.key == PeerOverlayDemo::IdentityKey) {
            QTest::mouseClick(overlay()->findChild<QPushButton*>(QStringLiteral("closeButton")), Qt::LeftButton);
        } else if (entry.key == PeerOverlayDemo::NotesKey || entry.key == PeerOverlayDemo::ReadNotesKey) {
            QTest::mouseClick(overlay()->findChild<QPushButton*>(QStringLiteral("closeButton")), Qt::LeftButton);
        } else {
            QTest::mouseClick(optionButtons(overlay()).first(), Qt::LeftButton);
        }
        QTRY_VERIFY2(!overlay(), entry.overlayClass);
        // The identity display is left out because it closes without an answer.
        if (entry.key != PeerOverlayDemo::IdentityKey)
            QTRY_VERIFY(app->received().size() > before);
        // Mode 0 means that no overlay is shown. The next entry depends on it, as a page still in
        // another mode would refuse the new overlay.
        QCOMPARE(m_page->overlayMode(), 0);
    }

    // The program field's drop-down gets its list.
    QTRY_VERIFY(m_page->getField(1, QStringLiteral("program")));
    m_page->getField(1, QStringLiteral("program"))
        ->findChild<QPushButton*>(QStringLiteral("fieldComboBoxButton"))
        ->click();
    // The list comes from the demo in reply to the button, so it is waited for.
    QTRY_VERIFY(m_page->overlays()->tableLookup());
    auto* view = m_page->overlays()->tableLookup()->findChild<QTreeView*>();
    QCOMPARE(view->model()->rowCount(), 6);
    QCOMPARE(view->model()->columnCount(), 2);
    QTest::keyClick(view, Qt::Key_Escape);
    QTRY_VERIFY(!m_page->overlays()->tableLookup());
    QTRY_VERIFY(app->received().last().has_table_lookup_response());
}

VU_TEST_MAIN(TestOverlaysEndToEnd)
#include "tst_overlaysendtoend.moc"

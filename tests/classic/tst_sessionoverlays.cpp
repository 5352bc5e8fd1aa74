/*
 * These tests put overlays on a page as a server would, work them with keys and mouse, and check
 * which responses go back. An overlay is up while the page's overlay mode is not 0, and requests
 * for other overlays or screens are refused during a dialog. Some overlays close themselves once
 * answered, while the dialog and the selector stay up after an answer. The last group sends
 * oversized lists as raw bytes and expects them to be refused while the envelope is being parsed.
 * Responses are counted from the moment the session fixture is ready, since it discards what was
 * sent while opening.
 */
#include "classic/OverlayBlobEdit.h"
#include "classic/OverlayDialog.h"
#include "classic/OverlayGridLookup.h"
#include "classic/OverlayIdSec.h"
#include "classic/OverlayPause.h"
#include "classic/OverlaySelectorDialog.h"
#include "classic/PageOverlays.h"
#include "classic/TableLookupDialog.h"

#include "BlobEditorActions.h"
#include "SessionRig.h"
#include "support/HostileMarkup.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTableView>
#include <QTableWidget>
#include <QTreeView>
#include <QtTest>

using namespace vutest;

namespace {

constexpr ushort kChannel = 5;

// Type 1 opens an OverlayDialog, type 2 an OverlaySelectorDialog, and type 3 is used as an unknown
// type.
Pb::UIEnvelope dialogEnvelope(int type, bool allowCancel = false, int defaultChoice = -1)
{
    Pb::UIEnvelope envelope;
    Pb::Dialog* dialog = envelope.mutable_dialog();
    dialog->set_type(type);
    dialog->set_title("Save");
    dialog->set_prompt("Keep the changes?");
    dialog->set_allow_cancel(allowCancel);
    // The third option has the key 1 on purpose: a default choice of 1 then means "No" when read
    // as a position and "Maybe" when read as a key, and the two kinds of dialog differ in this.
    const QList<QPair<const char*, int>> options = { { "Yes", 'y' }, { "No", 'n' }, { "Maybe", 1 } };
    for (const auto& option : options) {
        auto* added = dialog->add_option();
        added->set_text(option.first);
        added->set_key(option.second);
    }
    // A negative default leaves the field unset, so the receiver can tell a missing default from
    // choice 0.
    if (defaultChoice >= 0)
        dialog->set_default_choice(defaultChoice);
    return envelope;
}

Pb::UIEnvelope endDialog()
{
    Pb::UIEnvelope envelope;
    // The accessor is called only to mark the empty message as present in the envelope.
    envelope.mutable_end_dialog();
    return envelope;
}

Pb::UIEnvelope pauseEnvelope()
{
    Pb::UIEnvelope envelope;
    envelope.mutable_pause()->set_message("Press a key");
    return envelope;
}

// Only buttons with the vuKeyValue property are answers; others, such as the selector's cancel
// button, are left out. The tests index the result in the order of the options: 0 is Yes, 1 is No,
// 2 is Maybe.
QList<QPushButton*> optionButtons(QWidget* overlay)
{
    QList<QPushButton*> found;
    for (QPushButton* button : overlay->findChildren<QPushButton*>())
        if (button->property("vuKeyValue").isValid())
            found << button;
    return found;
}

// A session on a shown main window with screen 1 up and "name" the current field.
struct Session
{
    // The rig owns the window, the session and the page; the two pointers below are only borrowed
    // and go stale when the session ends.
    SessionRig rig;
    ApplicationConnection* session = nullptr;
    ClassicApplicationWidget* page = nullptr;

    Session()
    {
        // The window is shown first because focus and key handling need a visible window.
        rig.window->show();
        session = rig.open(kChannel);
        rig.showScreen(kChannel);
        page = rig.page(session);
        // Whatever was sent while the screen came up is dropped, so responses() holds only what
        // the test causes.
        rig.clearSent();
    }
    // Tests that look at the focus widget call this first, since a widget gets the focus only in
    // an active window. It returns false when the wait runs out.
    bool active() { return QTest::qWaitForWindowActive(rig.window.get()); }
    void receive(const Pb::UIEnvelope& envelope) { rig.receive(kChannel, envelope); }
    QList<Pb::UIEnvelope> responses() const { return rig.responses(kChannel); }
    // Null when no overlay is up.
    QWidget* overlay() const { return page->overlays()->overlay(); }
    // Widget 0 of the overlay layout is the page's own content, which a dialog disables and
    // end_dialog enables again.
    QWidget* content() const { return page->overlayLayout()->widget(0); }
};

// A grid lookup of rows rows of items empty items, with columns column entries.
QByteArray gridLookup(int rows, int items, int columns, int itemSize = 0)
{
    Pb::UIEnvelope envelope;
    Pb::GridLookup* grid = envelope.mutable_grid_lookup();
    for (int c = 0; c < columns; ++c)
        grid->add_column();
    // With an item size of 0 the items are empty strings, so a row can have many cells with hardly
    // any bytes.
    const std::string text(static_cast<size_t>(itemSize), 'x');
    for (int r = 0; r < rows; ++r) {
        Pb::GridLookup::GridRow* row = grid->add_row();
        for (int i = 0; i < items; ++i)
            row->add_item(text);
    }
    // The bytes are returned instead of the message, because the tests need the refusal that comes
    // before the envelope is parsed.
    return QByteArray::fromStdString(envelope.SerializeAsString());
}

// A table lookup whose first item has parts tab-separated parts, followed by rows - 1
// empty items.
QByteArray tableLookup(int rows, int parts, int firstSize = 0)
{
    Pb::UIEnvelope envelope;
    // parts - 1 tabs separate parts parts, so parts must be at least 1; a 0 would turn into a huge
    // length through the unsigned cast.
    std::string first(static_cast<size_t>(parts - 1), '\t');
    // The last part gets at least one character. The first item is therefore parts - 1 tabs plus
    // max(firstSize, 1) bytes long.
    first += std::string(static_cast<size_t>(qMax(firstSize, 1)), 'x');
    envelope.mutable_table_lookup()->add_item(first);
    for (int r = 1; r < rows; ++r)
        envelope.mutable_table_lookup()->add_item("");
    return QByteArray::fromStdString(envelope.SerializeAsString());
}

// Builds count entries of one kind: 0 ring menu items, 1 dialog options, 2 table list entries, and
// for other values persons with one category each.
QByteArray manyEntries(int count, int kind)
{
    Pb::UIEnvelope envelope;
    for (int i = 0; i < count; ++i) {
        switch (kind) {
        case 0:
            envelope.mutable_screen_menu()->add_menu_item()->set_shortcut_key('A');
            break;
        case 1:
            envelope.mutable_dialog()->add_option();
            break;
        case 2:
            envelope.mutable_navbar_item_list()->add_bar_item();
            break;
        default:
            envelope.mutable_id_sec()->add_permitted_person()->add_category();
            break;
        }
    }
    return QByteArray::fromStdString(envelope.SerializeAsString());
}

} // namespace

// The slots run in the order declared, and a slot with the _data suffix supplies the rows for the
// test of the same name. Each test, or each row of it, opens a fresh Session.
class TestSessionOverlays : public QObject
{
    Q_OBJECT
private slots:
    void dialogButtonsAnswerUntilTheDialogEnds();
    void dialogRefusesOtherOverlaysAndScreens();
    void selectorAnswers_data();
    void selectorAnswers();
    void unknownDialogTypeLeavesThePageEnabled();
    void identityDisplaySendsNothing();
    void pauseAnswersWithAKey_data();
    void pauseAnswersWithAKey();
    void blobEditorAnswers_data();
    void blobEditorAnswers();
    void blobEditorOpensAtItsField();
    void tableLookupAnswersOnce_data();
    void tableLookupAnswersOnce();
    void tableLookupWithoutCurrentField();
    void tableLookupFieldClearedUnderTheList();
    void gridLookupAnswers_data();
    void gridLookupAnswers();
    void gridLookupRefusedUnderADialog();
    void sessionEndsWithAnOverlayUp();
    void listsPastTheirBoundsAreRefusedBeforeAnythingIsBuilt_data();
    void listsPastTheirBoundsAreRefusedBeforeAnythingIsBuilt();
};

void TestSessionOverlays::dialogButtonsAnswerUntilTheDialogEnds()
{
    Session s;
    QVERIFY(s.active());
    // The default choice 1 is a position here: the focus goes to the second button, "No", although
    // the third option has the key 1.
    s.receive(dialogEnvelope(1, false, 1));
    auto* dialog = qobject_cast<OverlayDialog*>(s.overlay());
    QVERIFY(dialog);
    QCOMPARE(s.page->overlayMode(), 3);
    QVERIFY(!s.content()->isEnabled());
    const QList<QPushButton*> buttons = optionButtons(dialog);
    // The ampersand is added for the keyboard mnemonic; the server sent plain "Yes".
    QCOMPARE(buttons.at(0)->text(), QStringLiteral("&Yes"));
    // The focus arrives through the event loop, so the test waits for it instead of comparing
    // once.
    QTRY_COMPARE(QApplication::focusWidget(), buttons.at(1));

    QTest::mouseClick(buttons.at(0), Qt::LeftButton);
    QCOMPARE(s.responses().size(), 1);
    QVERIFY(s.responses().at(0).has_dialog_response());
    QCOMPARE(s.responses().at(0).dialog_response().response(), int('y'));
    // dialogEnvelope() sets no pid itself, yet the answer has to carry one.
    QCOMPARE(s.responses().at(0).pid(), 4711u);
    // An answer does not close the dialog; it stays up until the server sends end_dialog.
    QCOMPARE(s.overlay(), dialog);

    s.receive(endDialog());
    QVERIFY(!s.overlay());
    QCOMPARE(s.page->overlayMode(), 0);
    QVERIFY(s.content()->isEnabled());

    LogCapture log;
    // A second end_dialog finds nothing to close: it leaves a warning and sends no further
    // response.
    s.receive(endDialog());
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("ClassicApplicationWidget::closeDialog() - Dialog not shown.")));
    QCOMPARE(s.responses().size(), 1);
}

void TestSessionOverlays::dialogRefusesOtherOverlaysAndScreens()
{
    Session s;
    s.receive(dialogEnvelope(1));
    QWidget* dialog = s.overlay();
    LogCapture log;
    // The pause is refused because the dialog holds the page, and the 3 in the log is the dialog's
    // mode.
    s.receive(pauseEnvelope());
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("ClassicApplicationWidget::showPausePopup() - invalid mode: 3")));
    s.receive(fullScreenEnvelope(4711));
    // At least one warning is required, not exactly one, so the test does not depend on how often
    // a full screen tries to draw.
    QVERIFY(log.countContaining(QtWarningMsg, QStringLiteral("ClassicApplicationWidget::renderUi() - invalid mode: 3"))
            >= 1);
    QCOMPARE(s.overlay(), dialog);
    QCOMPARE(s.page->overlayMode(), 3);
    // A refusal is only logged; the server gets no response for it.
    QVERIFY(s.responses().isEmpty());
}

void TestSessionOverlays::selectorAnswers_data()
{
    QTest::addColumn<bool>("allowCancel");
    QTest::newRow("without allow_cancel: no cancel, Esc goes on to the page") << false;
    QTest::newRow("with allow_cancel: cancel and Esc send 2000") << true;
}

void TestSessionOverlays::selectorAnswers()
{
    QFETCH(bool, allowCancel);
    Session s;
    QVERIFY(s.active());
    s.receive(dialogEnvelope(2, allowCancel, 1));
    auto* selector = qobject_cast<OverlaySelectorDialog*>(s.overlay());
    QVERIFY(selector);
    const QList<QPushButton*> buttons = optionButtons(selector);
    // The selector puts the text in lower case and lets the font capitalize it, so the user sees
    // "Yes" while text() gives "&yes".
    QCOMPARE(buttons.at(0)->text(), QStringLiteral("&yes"));
    QCOMPARE(buttons.at(0)->font().capitalization(), QFont::Capitalize);
    // The default choice 1 is the option whose key is 1.
    QTRY_COMPARE(QApplication::focusWidget(), buttons.at(2));

    auto* cancel = selector->findChild<QPushButton*>(QStringLiteral("cancelButton"));
    QCOMPARE(cancel->isVisible(), allowCancel);
    // Esc goes to the focused option button, which has no use for it, so it travels up through the
    // parents to the selector and perhaps on to the page.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    if (allowCancel) {
        // The selector stays up after a cancel, so the click on the cancel button below can send
        // the same code a second time.
        QTRY_COMPARE(s.responses().size(), 1);
        QCOMPARE(s.responses().at(0).dialog_response().response(), 2000);
        QTest::mouseClick(cancel, Qt::LeftButton);
        QCOMPARE(s.responses().size(), 2);
        QCOMPARE(s.responses().at(1).dialog_response().response(), 2000);
    } else {
        // No answer of the selector's: the key goes on to the page, which reports it to the
        // application as a key of its current field, and the selector stays up.
        QTRY_COMPARE(s.responses().size(), 1);
        const Pb::UIEnvelope sent = s.responses().at(0);
        // With no cancel allowed, Esc must not count as an answer to the dialog, although the page
        // reports it with the same key code, 2000.
        QVERIFY(!sent.has_dialog_response());
        QCOMPARE(int(sent.generic_response().command()), int(Pb::GenericResponse::VUGUI_KEY));
        QCOMPARE(sent.generic_response().key_code(), 2000);
        QCOMPARE(sent.generic_response().field_id().field_name(), std::string("name"));
        QCOMPARE(s.overlay(), selector);
    }
    // The options still answer after Esc in both cases. The last response is checked because their
    // number differs: three with cancel, two without.
    QTest::mouseClick(buttons.at(1), Qt::LeftButton);
    QCOMPARE(s.responses().last().dialog_response().response(), int('n'));
}

void TestSessionOverlays::unknownDialogTypeLeavesThePageEnabled()
{
    Session s;
    LogCapture log;
    // The type is rejected only after the request is logged, and nothing may be left behind: a
    // page left disabled here would have no overlay through which to enable it again.
    s.receive(dialogEnvelope(3));
    QVERIFY(
        log.contains(QtCriticalMsg, QStringLiteral("ClassicApplicationWidget::showDialog() - Invalid dialog type")));
    QVERIFY(log.contains(QtDebugMsg,
                         QStringLiteral("ClassicApplicationWidget::showDialog() - type: 3  allowCancel: false")));
    QCOMPARE(s.page->overlayMode(), 0);
    QVERIFY(s.content()->isEnabled());
    QVERIFY(!s.overlay());
}

void TestSessionOverlays::identityDisplaySendsNothing()
{
    Session s;
    QVERIFY(s.active());
    QImage picture(40, 60, QImage::Format_RGB32);
    // A real PNG is made in memory, so that decoding succeeds and the test needs no image file.
    picture.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");

    Pb::UIEnvelope envelope;
    envelope.mutable_id_sec()->set_image(png.toStdString());
    auto* person = envelope.mutable_id_sec()->add_permitted_person();
    person->set_name("Ann");
    person->set_relation("Mother");
    auto* category = person->add_category();
    category->set_name("Grades");
    category->add_permission("a");
    category->add_permission("b");
    s.receive(envelope);
    auto* identity = qobject_cast<OverlayIdSec*>(s.overlay());
    QVERIFY(identity);
    // The envelope names no user, only permitted persons, so the title falls back to this text.
    QCOMPARE(identity->titleText(), QStringLiteral("Unknown User"));
    QVERIFY(identity->findChild<QWidget*>(QStringLiteral("imageContainer"))->isVisible());
    auto* table = identity->findChild<QTableWidget*>(QStringLiteral("tableWidget"));
    // The permissions, one a line, as their markup shows them.
    QCOMPARE(shownText(qobject_cast<QLabel*>(table->cellWidget(0, 2))), QStringLiteral("a\nb"));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Esc closes this overlay without any response, unlike Esc in the selector or the pause.
    QTRY_COMPARE(s.page->overlayMode(), 0);
    QVERIFY(!s.overlay());

    // The same envelope goes out again with bytes that are no image. The overlay must still open,
    // with only its image container hidden.
    envelope.mutable_id_sec()->set_image("no picture");
    LogCapture log;
    s.receive(envelope);
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("ClassicApplicationWidget::showImage() - invalid image data.")));
    QVERIFY(s.overlay()->findChild<QWidget*>(QStringLiteral("imageContainer"))->isHidden());
    QTest::mouseClick(s.overlay()->findChild<QPushButton*>(QStringLiteral("closeButton")), Qt::LeftButton);
    QCOMPARE(s.page->overlayMode(), 0);
    // Covers both rounds: neither opening, Esc nor the close button sends anything.
    QVERIFY(s.responses().isEmpty());
}

void TestSessionOverlays::pauseAnswersWithAKey_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    // The typed letter is a small a, but the code sent is 65, that of the capital letter.
    QTest::newRow("a sends 65") << int(Qt::Key_A) << QStringLiteral("a") << 65;
    QTest::newRow("Esc sends 2000") << int(Qt::Key_Escape) << QString() << 2000;
    // The code 0 in this row is the test's own mark for "no response expected".
    QTest::newRow("an unmapped key sends nothing and the pause stays") << int(Qt::Key_F35) << QString() << 0;
}

void TestSessionOverlays::pauseAnswersWithAKey()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(int, code);
    Session s;
    s.receive(pauseEnvelope());
    auto* pause = qobject_cast<OverlayPause*>(s.overlay());
    QVERIFY(pause);
    // Only the press: the pause is gone once it has answered.
    QTest::sendKeyEvent(QTest::Press, pause, Qt::Key(key), text, Qt::NoModifier);
    if (code == 0) {
        QVERIFY(s.responses().isEmpty());
        QCOMPARE(s.overlay(), pause);
        // Mode 4 is the pause; it stays up until a key with a code arrives.
        QCOMPARE(s.page->overlayMode(), 4);
        return;
    }
    QCOMPARE(s.responses().size(), 1);
    const Pb::UIEnvelope sent = s.responses().at(0);
    const Pb::GenericResponse& response = sent.generic_response();
    QCOMPARE(int(response.command()), 1);
    QCOMPARE(response.key_code(), code);
    // The key answers the pause and belongs to no field, although "name" is the page's current
    // field. Esc passed on by the selector does name the field.
    QVERIFY(!response.has_field_id());
    // The pause closes itself once answered and needs no message from the server for that.
    QVERIFY(!s.overlay());
    QCOMPARE(s.page->overlayMode(), 0);
}

// An empty blob alone would be ambiguous, so hasBlob records whether the field is present at all:
// saving an emptied text sends it with no bytes, while leaving the editor sends none.
void TestSessionOverlays::blobEditorAnswers_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("hasBlob");
    QTest::addColumn<QByteArray>("blob");
    QTest::newRow("Save sends the full text") << false << "save" << true << QByteArray("line one\nline two!");
    QTest::newRow("Save of an emptied text sends a present, empty blob") << false << "empty" << true << QByteArray();
    QTest::newRow("Cancel sends no blob") << false << "cancelButton" << false << QByteArray();
    QTest::newRow("the close button sends no blob") << false << "closeButton" << false << QByteArray();
    QTest::newRow("Esc sends no blob") << false << "esc" << false << QByteArray();
    QTest::newRow("read only: Return sends no blob") << true << "return" << false << QByteArray();
    QTest::newRow("read only: Esc sends no blob") << true << "esc" << false << QByteArray();
}

void TestSessionOverlays::blobEditorAnswers()
{
    QFETCH(bool, readOnly);
    QFETCH(QString, action);
    QFETCH(bool, hasBlob);
    QFETCH(QByteArray, blob);
    Session s;
    QVERIFY(s.active());
    Pb::UIEnvelope envelope;
    *envelope.mutable_edit_blob()->mutable_field_id() = fieldId(1, "code");
    envelope.mutable_edit_blob()->set_readonly(readOnly);
    envelope.mutable_edit_blob()->set_blob("line one\nline two");
    s.receive(envelope);
    auto* editor = qobject_cast<OverlayBlobEdit*>(s.overlay());
    QVERIFY(editor);
    auto* text = editor->findChild<QPlainTextEdit*>(QStringLiteral("textEdit"));
    QCOMPARE(text->toPlainText(), QStringLiteral("line one\nline two"));
    // A read-only editor has no visible save button, so it offers no way to send a changed text.
    QCOMPARE(editor->findChild<QPushButton*>(QStringLiteral("saveButton"))->isVisible(), !readOnly);
    text->setFocus();
    // The added character makes the text differ from the one received, so the check fails if the
    // editor sends back the old blob. Both lines are expected in full, not just the change.
    if (action == QLatin1String("save")) {
        text->moveCursor(QTextCursor::End);
        QTest::keyClicks(text, QStringLiteral("!"));
    }
    vutest::finishBlobEdit(editor, action);

    // One response is due whichever way the editor ends, with or without a blob.
    QTRY_COMPARE(s.responses().size(), 1);
    const Pb::UIEnvelope sent = s.responses().at(0);
    QVERIFY(sent.has_edit_blob_response());
    QCOMPARE(sent.edit_blob_response().has_blob(), hasBlob);
    QCOMPARE(QByteArray::fromStdString(sent.edit_blob_response().blob()), blob);
    QVERIFY(!s.overlay());
    QCOMPARE(s.page->overlayMode(), 0);
}

// The editor's box has to open level with the top of the field it edits.
void TestSessionOverlays::blobEditorOpensAtItsField()
{
    Session s;
    QVERIFY(s.active());
    Pb::UIEnvelope envelope;
    *envelope.mutable_edit_blob()->mutable_field_id() = fieldId(1, "city");
    envelope.mutable_edit_blob()->set_blob("x");
    s.receive(envelope);
    VuFieldWidget* city = s.page->getField(1, QStringLiteral("city"));
    auto* box = s.overlay()->findChild<QWidget*>(QStringLiteral("dialogBox"));
    // The two widgets have different parents, so their tops are compared in global coordinates,
    // and the wait allows for a layout that settles later.
    QTRY_COMPARE(box->mapToGlobal(QPoint(0, 0)).y(), city->mapToGlobal(QPoint(0, 0)).y());
}

void TestSessionOverlays::tableLookupAnswersOnce_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("a click on row 1 sends A") << "click" << QByteArray("A");
    // The field holds "B" when the list opens, so leaving with Esc sends that value back and still
    // counts as the one answer.
    QTest::newRow("Esc sends the opening value") << "esc" << QByteArray("B");
    QTest::newRow("Return sends the current row") << "return" << QByteArray("B");
}

void TestSessionOverlays::tableLookupAnswersOnce()
{
    QFETCH(QString, action);
    QFETCH(QByteArray, value);
    Session s;
    QVERIFY(s.active());
    Pb::UIEnvelope put;
    *put.mutable_put_field()->mutable_field_id() = fieldId(1, "name");
    put.mutable_put_field()->set_data("B");
    s.receive(put);
    // The list is attached to the current field, so the test waits until "name" is current;
    // without one the lookup would be refused.
    QTRY_COMPARE(s.page->currentField(), s.page->getField(1, QStringLiteral("name")));

    Pb::UIEnvelope envelope;
    // The tab splits an item into columns. The first part is the value that is sent, the second
    // only explains it.
    envelope.mutable_table_lookup()->add_item("A\tAlpha");
    envelope.mutable_table_lookup()->add_item("B\tBeta");
    s.receive(envelope);
    // The guarded pointer turns null when the dialog is deleted, which is how the test sees that
    // the list is gone.
    QPointer<TableLookupDialog> list = s.page->overlays()->tableLookup();
    QVERIFY(list);
    QCOMPARE(s.page->overlayMode(), 1);
    // The row positions used for the clicks below are meaningful only once the list is laid out
    // and on screen.
    QVERIFY(QTest::qWaitForWindowExposed(list));
    auto* view = list->findChild<QTreeView*>(QStringLiteral("dropdownComboBox"));
    QCOMPARE(view->model()->columnCount(), 2);
    // Row 1 is preselected because its value "B" matches the field's data.
    QCOMPARE(view->currentIndex().row(), 1);

    const QPoint firstRow = view->visualRect(view->model()->index(0, 0)).center();
    if (action == QLatin1String("click")) {
        // The first click picks "A". The second one, on "B", comes before the list is deleted and
        // must not send another answer.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, firstRow);
        // A second quick pick before the list is gone.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->visualRect(view->model()->index(1, 0)).center());
    } else {
        QTest::keyClick(view, action == QLatin1String("esc") ? Qt::Key_Escape : Qt::Key_Return);
    }
    QTRY_VERIFY(!list);
    // Exactly one response: neither the second click nor the closing of the list may add to it.
    QCOMPARE(s.responses().size(), 1);
    QVERIFY(s.responses().at(0).has_table_lookup_response());
    QCOMPARE(QByteArray::fromStdString(s.responses().at(0).table_lookup_response().value()), value);
    QCOMPARE(s.page->overlayMode(), 0);
}

void TestSessionOverlays::tableLookupWithoutCurrentField()
{
    Session s;
    Pb::UIEnvelope deactivate;
    // Deactivating takes away the current field, so the list has nothing to attach to. The request
    // ends in a warning, with mode 0 and no response.
    deactivate.mutable_deactivate();
    s.receive(deactivate);
    QVERIFY(!s.page->currentField());
    LogCapture log;
    Pb::UIEnvelope envelope;
    envelope.mutable_table_lookup()->add_item("A");
    s.receive(envelope);
    QVERIFY(log.contains(
        QtWarningMsg,
        QStringLiteral("ClassicApplicationWidget::setTableLookup() - No current field to attach table to.")));
    QCOMPARE(s.page->overlayMode(), 0);
    QVERIFY(s.responses().isEmpty());
}

void TestSessionOverlays::tableLookupFieldClearedUnderTheList()
{
    Session s;
    QVERIFY(s.active());
    QTRY_VERIFY(s.page->currentField());
    Pb::UIEnvelope envelope;
    envelope.mutable_table_lookup()->add_item("A\tAlpha");
    envelope.mutable_table_lookup()->add_item("B\tBeta");
    s.receive(envelope);
    QPointer<TableLookupDialog> list = s.page->overlays()->tableLookup();
    QVERIFY(QTest::qWaitForWindowExposed(list));

    // The server clears the field's row while the list is up.
    QPointer<VuFieldWidget> name = s.page->getField(1, QStringLiteral("name"));
    Pb::UIEnvelope clear;
    // Rows 0 to 2 include the row of "name", the field the list was opened for.
    clear.mutable_clear_rows()->set_first_row(0);
    clear.mutable_clear_rows()->set_last_row(2);
    s.receive(clear);
    // The field's deletion may be deferred, so the test waits for it before going on.
    QTRY_VERIFY(!name);
    // The list must outlive its field, which also means that it can't rely on the field when it
    // answers.
    QVERIFY(list);

    auto* view = list->findChild<QTreeView*>(QStringLiteral("dropdownComboBox"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(view->model()->index(0, 0)).center());
    QTRY_VERIFY(!list);
    QCOMPARE(s.responses().size(), 1);
    // The pick is answered as usual, with the first part of the chosen item.
    QCOMPARE(QByteArray::fromStdString(s.responses().at(0).table_lookup_response().value()), QByteArray("A"));
}

void TestSessionOverlays::gridLookupAnswers_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("hasValue");
    QTest::addColumn<int>("value");
    QTest::newRow("Return answers row 0's key") << 2 << int(Qt::Key_Return) << true << 31;
    QTest::newRow("Space answers row 0's key") << 2 << int(Qt::Key_Space) << true << 31;
    // The plain letters O and C work as accept and cancel without a modifier.
    QTest::newRow("O accepts") << 2 << int(Qt::Key_O) << true << 31;
    QTest::newRow("C cancels without a value") << 2 << int(Qt::Key_C) << false << 0;
    // With no rows there is nothing to choose, so Return has to act as a cancel: a response
    // without a value.
    QTest::newRow("an empty lookup cancels on Return") << 0 << int(Qt::Key_Return) << false << 0;
}

void TestSessionOverlays::gridLookupAnswers()
{
    QFETCH(int, rows);
    QFETCH(int, key);
    QFETCH(bool, hasValue);
    QFETCH(int, value);
    Session s;
    Pb::UIEnvelope envelope;
    Pb::GridLookup* grid = envelope.mutable_grid_lookup();
    grid->set_title("Students");
    for (const char* header : { "Name", "Born" }) {
        auto* column = grid->add_column();
        column->set_header(header);
        // Only "Born" begins with B, so that column is a date column and "Name" holds plain text.
        column->set_type(header[0] == 'B' ? Pb::DATE : Pb::CHARACTER);
    }
    for (int r = 0; r < rows; ++r) {
        auto* row = grid->add_row();
        // The answer is the row's index, not its position, so row 0 gives 31 and a position sent
        // by mistake would show.
        row->set_index(31 + r);
        // The first row has the later name and the later date. Sorting by either column on opening
        // would put "Amy", index 32, on top and change the answer.
        row->add_item(r == 0 ? "Zed" : "Amy");
        row->add_item(r == 0 ? "12/31/2001" : "01/02/2001");
    }
    s.receive(envelope);
    auto* overlay = qobject_cast<OverlayGridLookup*>(s.overlay());
    QVERIFY(overlay);
    QCOMPARE(overlay->title(), QStringLiteral("Students"));
    QCOMPARE(overlay->findChild<QLabel*>(QStringLiteral("recordCountLabel"))->text(),
             QStringLiteral("%1 records found").arg(rows));
    // The keys go to the table view, where the user's focus would be, and the overlay has to pick
    // them up from there.
    QTest::keyClick(overlay->findChild<QTableView*>(QStringLiteral("tableView")), Qt::Key(key));
    QCOMPARE(s.responses().size(), 1);
    QVERIFY(s.responses().at(0).has_grid_lookup_response());
    QCOMPARE(s.responses().at(0).grid_lookup_response().has_value(), hasValue);
    // Without a value the accessor gives the default 0, which the cancelling rows expect.
    QCOMPARE(s.responses().at(0).grid_lookup_response().value(), value);
    // The mode is back to 0 at once, while the widget may be deleted a little later, which the
    // wait below allows for.
    QCOMPARE(s.page->overlayMode(), 0);
    QPointer<QWidget> gone = overlay;
    QTRY_VERIFY(!gone);
}

void TestSessionOverlays::gridLookupRefusedUnderADialog()
{
    Session s;
    s.receive(dialogEnvelope(1));
    Pb::UIEnvelope envelope;
    auto* row = envelope.mutable_grid_lookup()->add_row();
    row->set_index(1);
    row->add_item("x");
    LogCapture log;
    s.receive(envelope);
    // The dialog stays up and the lookup is dropped with a warning. No cancelling response goes
    // out in its place.
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("ClassicApplicationWidget::gridLookup() - invalid mode: 3")));
    QVERIFY(qobject_cast<OverlayDialog*>(s.overlay()));
    QVERIFY(s.responses().isEmpty());
}

void TestSessionOverlays::listsPastTheirBoundsAreRefusedBeforeAnythingIsBuilt_data()
{
    QTest::addColumn<QByteArray>("envelope");
    // The text is compared together with the function name that the log puts before it; an empty
    // string marks a list that must be shown.
    QTest::addColumn<QString>("refused"); // the log's what and why; empty: shown
    QTest::addColumn<QString>("told"); // what the user reads

    // Builds the sentence for the user from the list's name and the reason, which is the same
    // reason the log gives.
    const auto sent = [](const char* what, const QString& why) {
        return QStringLiteral("The application sent a %1 too large to show (%2).").arg(QLatin1String(what), why);
    };
    const QString cells = QStringLiteral("more than 250000 cells");

    // Each empty row or column entry takes two bytes, so 4000 of each make 16,000 bytes but stand
    // for 4000 * 4000 cells.
    QTest::newRow("the 16 KB grid lookup of 16 million cells")
        << gridLookup(4000, 0, 4000) << "grid lookup refused: " + cells << sent("lookup", cells);
    // 501 rows of 500 columns make 250,500 cells, past the bound of 250,000.
    QTest::newRow("a grid lookup one row past its bound")
        << gridLookup(501, 0, 500) << "grid lookup refused: " + cells << sent("lookup", cells);
    // No columns are declared, so the width comes from the first row: 2 * 125,001 gives 250,002
    // cells.
    QTest::newRow("a grid lookup whose first row gives its columns")
        << gridLookup(2, 125001, 0) << "grid lookup refused: " + cells << sent("lookup", cells);
    // There are neither columns nor items, but each row has to count as at least one cell, or any
    // number of rows would pass.
    QTest::newRow("a grid lookup of many rows without columns")
        << gridLookup(250001, 0, 0) << "grid lookup refused: " + cells << sent("lookup", cells);
    // Two items of 9 MiB make 18,874,368 bytes. The cells are few, so only the bound on text can
    // refuse this one.
    QTest::newRow("a grid lookup past its text")
        << gridLookup(2, 1, 1, 9 * 1024 * 1024) << "grid lookup refused: more than 16777216 bytes of text"
        << sent("lookup", QStringLiteral("more than 16777216 bytes of text"));
    // 500 * 500 is exactly 250,000 cells, and only more than that is refused.
    QTest::newRow("a grid lookup at its bound is shown") << gridLookup(500, 0, 500) << QString() << QString();

    const QString listCells = QStringLiteral("more than 100000 cells");
    // The first item gives the width for the whole list: 1500 rows of 1500 parts, although the
    // other 1499 items are empty.
    QTest::newRow("the 4.5 KB table lookup of 2.25 million cells")
        << tableLookup(1500, 1500) << "table lookup refused: " + listCells << sent("list", listCells);
    // 317 * 316 gives 100,172 cells, just past the 100,000 allowed.
    QTest::newRow("a table lookup one cell row past its bound")
        << tableLookup(317, 316) << "table lookup refused: " + listCells << sent("list", listCells);
    // A single item without tabs, one byte longer than the 4,194,304 allowed.
    QTest::newRow("a table lookup past its text")
        << tableLookup(1, 1, 4 * 1024 * 1024 + 1) << "table lookup refused: more than 4194304 bytes of text"
        << sent("list", QStringLiteral("more than 4194304 bytes of text"));
    // 316 * 316 gives 99,856 cells; one more row would already pass the bound.
    QTest::newRow("a table lookup at its bound is shown") << tableLookup(316, 316) << QString() << QString();

    // The 501 persons have one category each, so an entry must count for at least six cells to
    // pass 3000.
    QTest::newRow("an identity table past its bound")
        << manyEntries(501, 3) << QStringLiteral("identity table refused: more than 3000 cells")
        << sent("table of permissions", QStringLiteral("more than 3000 cells"));
    const QString entries = QStringLiteral("more than 1000 entries");
    // In this case and the next two the entries themselves are counted, and 1001 is the first
    // number refused.
    QTest::newRow("a ring menu past its bound")
        << manyEntries(1001, 0) << "ring menu refused: " + entries << sent("menu", entries);
    QTest::newRow("a dialog past its bound")
        << manyEntries(1001, 1) << "dialog refused: " + entries << sent("dialog", entries);
    QTest::newRow("a list of tables past its bound")
        << manyEntries(1001, 2) << "table list refused: " + entries << sent("list of tables", entries);
}

void TestSessionOverlays::listsPastTheirBoundsAreRefusedBeforeAnythingIsBuilt()
{
    QFETCH(QByteArray, envelope);
    QFETCH(QString, refused);
    QFETCH(QString, told);
    Session s;
    auto* errorLabel = s.page->findChild<QLabel*>(QStringLiteral("errorLabel"));
    LogCapture log;
    // The bytes go in as they are, so the session has to parse them itself and can refuse them at
    // that point.
    s.rig.receive(kChannel, envelope);

    // Lists at their bound must open an overlay, with no refusal logged and no error shown.
    if (refused.isEmpty()) {
        QVERIFY(s.page->overlayMode() != 0);
        QVERIFY(s.page->findChild<QWidget*>(QStringLiteral("errorPanel"))->isHidden());
        QCOMPARE(log.countContaining(QtWarningMsg, QStringLiteral(" refused: ")), 0);
        return;
    }
    // The first count rules out a second refusal of any wording, the next one checks that the
    // single refusal is the expected one.
    QCOMPARE(log.countContaining(QtWarningMsg, QStringLiteral(" refused: ")), 1);
    QCOMPARE(log.countContaining(QtWarningMsg, "ApplicationConnection::processMessage() - " + refused), 1);
    // A refused envelope fails to parse as a whole. This being the only critical message shows
    // that the list went no further.
    QCOMPARE(log.texts(QtCriticalMsg), QStringList { QStringLiteral("Unable to parse Envelope") });
    QCOMPARE(s.page->overlayMode(), 0);
    QVERIFY(!s.overlay());
    // A table lookup is a dialog outside overlay(), so it is looked for on its own.
    QVERIFY(!s.page->findChild<TableLookupDialog*>());
    QVERIFY(s.responses().isEmpty());
    QCOMPARE(errorLabel->text(), told);
    // isHidden() looks at the panel's own flag, so the check holds whether or not the window is on
    // show yet.
    QVERIFY(!s.page->findChild<QWidget*>(QStringLiteral("errorPanel"))->isHidden());
}

// Ends a session under a selector, a pause and a grid lookup in turn; the overlay has to go with
// its page each time.
void TestSessionOverlays::sessionEndsWithAnOverlayUp()
{
    for (int kind = 0; kind < 3; ++kind) {
        auto s = std::make_unique<Session>();
        // The guarded pointer is taken first, because the plain one in the fixture dangles once
        // the page is deleted.
        QPointer<ClassicApplicationWidget> page = s->page;
        if (kind == 0)
            s->receive(dialogEnvelope(2, true));
        else if (kind == 1)
            s->receive(pauseEnvelope());
        else {
            Pb::UIEnvelope envelope;
            envelope.mutable_grid_lookup()->add_row()->add_item("x");
            s->receive(envelope);
        }
        QPointer<QWidget> overlay = s->overlay();
        QVERIFY(overlay);
        // Reports the channel as closed, which is what ends the session and deletes its page.
        s->rig.window->hubChannelState(kChannel, false);
        QTRY_VERIFY(!page);
        // No wait is needed here: when the page is gone, its overlay must be gone as well.
        QVERIFY(!overlay);
        // The rig is destroyed after its session has already ended, so this also exercises that
        // order before the next round starts.
        s.reset();
    }
}

// The .moc include has to come after the class above, since it defines the meta-object members of
// a class declared in this source.
VU_TEST_MAIN(TestSessionOverlays)
#include "tst_sessionoverlays.moc"

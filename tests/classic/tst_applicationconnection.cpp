/*
 * Drives classic sessions through a real main window: a test feeds protobuf envelopes into a hub
 * channel as the server would, then checks the page, the log or the envelopes that come back.
 * SessionRig opens the channel with a handshake, shows screen 1 and keeps what the client sends,
 * by channel; its responses() leaves handshakes out, so an empty list means that the client has
 * sent nothing since its greeting. Tests that type first wait for an active window, because
 * keyboard focus decides which field a message names. Answers to user input are awaited, while
 * answers to signals emitted on the page are read at once.
 */
#include "classic/ApplicationConnection.h"
#include "base/BusyMouse.h"
#include "base/UiHelpers.h"
#include "classic/ClassicApplicationWidget.h"
#include "classic/RingMenuWidget.h"
#include "classic/VuFieldWidget.h"
#include "connection/ChannelTranceiver.h"
#include "connection/MenuItem.h"

#include "PageProbe.h"
#include "SessionRig.h"
#include "files/PdfFileViewer.h"
#include "peer/PeerDocuments.h"
#include "support/CpuWatchdog.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"

#include <QAction>
#include <QDesktopServices>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPdfView>
#include <QToolTip>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace vutest;

namespace {

// Receives the addresses that the desktop would open.
class UrlSink : public QObject
{
    Q_OBJECT
public:
    // In the order of arrival, so that a test can compare the whole list and notice an address
    // opened twice.
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

// Gives null for a null field and also for a field that holds no line edit at the moment; a
// read-only field, for one, makes its widgets late.
QLineEdit* editorOf(VuFieldWidget* field)
{
    return field ? field->findChild<QLineEdit*>() : nullptr;
}

Pb::UIEnvelope putData(const char* name, const std::string& data, int dataType = -1)
{
    Pb::UIEnvelope envelope;
    *envelope.mutable_put_field()->mutable_field_id() = fieldId(1, name);
    // The bytes go in as they are, blanks included, so a test can see whether the client trims
    // them.
    envelope.mutable_put_field()->set_data(data);
    // A negative type leaves data_type unset, which the client must cope with as well as with a
    // type it does not know.
    if (dataType >= 0)
        envelope.mutable_put_field()->set_data_type(dataType);
    return envelope;
}

// Shows screen 1 of process 99 on the shown window with "code" and "city" editable, and
// "name" focused with the cursor after its value "Ada".
bool typingIntoName(SessionRig& rig, ClassicApplicationWidget** page)
{
    // The window has to be active before focus is checked: hasFocus() cannot become true for an
    // editor in an inactive window.
    rig.window->show();
    if (!QTest::qWaitForWindowActive(rig.window.get()))
        return false;
    ApplicationConnection* session = rig.open(5);
    rig.showScreen(5, 99);
    // The screen's own envelope activates "name" alone, so "code" and "city" need an envelope each
    // before they can be clicked into.
    rig.receive(5, activate(1, "code"));
    rig.receive(5, activate(1, "city"));
    *page = rig.page(session);
    QLineEdit* name = editorOf((*page)->getField(1, "name"));
    if (!QTest::qWaitFor([name] { return name->hasFocus(); }))
        return false;
    // Moves the cursor behind "Ada" and drops any selection, so typed text is appended instead of
    // replacing the value.
    QTest::keyClick(name, Qt::Key_End);
    return true;
}

} // namespace

class TestApplicationConnection : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void handshakeIsTheClientsFirstMessage();
    void createSessionNamesThePageByItsMenuEntry();
    void oneEnvelopeShowsTheScreen();
    void loadScreenPosition_data();
    void loadScreenPosition();
    void emptyScreenMakesNoPage();
    void putField_data();
    void putField();
    void focusChangeCarriesTheLeftFieldsValue();
    void typedTextOutsideLatin1IsRefused_data();
    void typedTextOutsideLatin1IsRefused();
    void fieldModeKeysCarryTheField_data();
    void fieldModeKeysCarryTheField();
    void keyWithoutCurrentFieldSendsOnlyTheKey();
    void ringMenuAndButtonsAnswer();
    void serverCausedFocusMovesSendNothing();
    void overlayAnswers();
    void garbageAndUnknownPayloadsAreSkipped();
    void filesArePrintedOrViewed();
    void aDocumentSentToViewShowsOrSaysItIsDamaged_data();
    void aDocumentSentToViewShowsOrSaysItIsDamaged();
    void lookupStatusDrivesTheBusyCursor();
    void helpReachesTheDesktop();
    void hideThenShowHandsOverThePlace_data();
    void hideThenShowHandsOverThePlace();
    void menuOptionPageLeavesOnHideForGood();
    void channelEndEndsSessionAndPage_data();
    void channelEndEndsSessionAndPage();
    void channelTableIgnoresRepeatsAndUnknownIds();
    void typeWithoutPageIsRefused();
};

void TestApplicationConnection::cleanup()
{
    // QTest runs this after each test function and data row, also when a check has failed and the
    // function returned early. Both settings are process-wide and refer to locals of the test that
    // made them, so leaving them in place would let a later test call into objects that are gone.
    ApplicationConnection::setClock({});
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void TestApplicationConnection::handshakeIsTheClientsFirstMessage()
{
    SessionRig rig;
    QVERIFY(rig.open(5));
    // Reads the raw list, because responses() drops handshakes. The count of 1 shows that the
    // server's handshake is answered once and by nothing else.
    QCOMPARE(rig.sent.value(5).size(), 1);
    // Compared byte for byte instead of parsed, so a change in how the message is written shows up
    // too, not just a change in its values.
    QCOMPARE(rig.sent.value(5).first(), QByteArray::fromHex("08001000CA3E0B0A09") + QByteArray("1.9.0-285"));
}

void TestApplicationConnection::createSessionNamesThePageByItsMenuEntry()
{
    SessionRig rig;
    auto* root = new MenuItem;
    // An item is given its parent in the constructor and is also appended to that parent; the test
    // does both to link the tree in both directions.
    auto* folder = new MenuItem(root);
    folder->title = QStringLiteral("Students");
    root->appendChild(folder);
    auto* entry = new MenuItem(folder);
    entry->title = QStringLiteral("Grade Book Entry");
    entry->path = QStringLiteral("students/grades.opt");
    folder->appendChild(entry);
    rig.window->setRootMenuItem(root);

    ApplicationConnection* session = rig.open(5);
    Pb::UIEnvelope envelope;
    envelope.mutable_create_session()->set_app_name("gradebook");
    // The path is the link to the menu: it equals the entry's path, and the session takes its
    // title from that entry, two levels below the root.
    envelope.mutable_create_session()->set_menupath("students/grades.opt");
    LogCapture log;
    rig.receive(5, envelope);
    QCOMPARE(session->appName(), QStringLiteral("gradebook"));
    QCOMPARE(session->menuTitle(), QStringLiteral("Grade Book Entry"));
    QVERIFY(log.contains(QtInfoMsg,
                         "Creating session: channel: 5  app_name = \"gradebook\"  Menu item title: "
                         "\"Grade Book Entry\" (path: \"students/grades.opt\" )"));
    // Naming the session makes no page yet; the page comes with the first screen, shown below.
    QVERIFY(rig.window->findChildren<ClassicApplicationWidget*>().isEmpty());

    rig.showScreen(5);
    // The acronym is made from the menu entry's title, not from the window title "Person" that the
    // screen carries.
    QCOMPARE(rig.page(session)->acronym(), makeButtonAcro(QStringLiteral("Grade Book Entry")));
}

void TestApplicationConnection::oneEnvelopeShowsTheScreen()
{
    SessionRig rig;
    rig.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    ApplicationConnection* session = rig.open(5);
    rig.showScreen(5, 4711);
    ClassicApplicationWidget* page = rig.page(session);
    QCOMPARE(session->processId(), 4711u);
    QVERIFY(page->isVisible());
    VuFieldWidget* name = page->getField(1, "name");
    QVERIFY(name);
    // The envelope carried "  Ada  " without a data type, and such a value is trimmed.
    QCOMPARE(name->data(), QStringLiteral("Ada"));
    QVERIFY(!name->isReadOnly());
    QCOMPARE(page->currentField(), name);
    QCOMPARE(page->keyboardMode(), ClassicApplicationWidget::FieldMode);
    auto* ring = page->findChild<RingMenuWidget*>("ringMenu");
    // The count covers both levels: the bar entries "Query" and "Options" and the drop-down entry
    // "Sort".
    QCOMPARE(ring->menu().menu_item_size(), 3);
    QVERIFY(ring->shortcutTarget(QKeySequence(Qt::Key_Q)));
    // Everything there was caused by the server: nothing went back.
    QVERIFY(rig.responses(5).isEmpty());
}

void TestApplicationConnection::loadScreenPosition_data()
{
    QTest::addColumn<bool>("popup");
    // In this table -100 stands for a position that is left out of the message; other values are
    // sent as they are.
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    // The grid row expected for "name", which sits in row 0 of a screen whose extents start at y
    // 3. A screen that keeps its own place therefore gives 3, and one sent to row 0 gives 0.
    QTest::addColumn<int>("placedRow");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<int>("logLevel");
    const QString none;
    QTest::newRow("a row of -5 is adjusted to -1")
        << false << -5 << 0 << 3 << "ApplicationConnection::mh_load_screen - msg.row() < 0 ... adjusting"
        << int(QtCriticalMsg);
    QTest::newRow("an absent row keeps the screen's own") << false << -100 << -100 << 3 << none << 0;
    QTest::newRow("a column of -2 is ignored")
        << false << 0 << -2 << 0 << "ApplicationConnection::mh_load_screen - msg.column() < -1 ... ignored"
        << int(QtDebugMsg);
    QTest::newRow("row 0 is used") << false << 0 << 0 << 0 << none << 0;
    // The popup's placed row of -1 is a filler: the test checks a popup's log line and that its
    // field exists, not where it sits.
    QTest::newRow("a popup's row of -5 is adjusted")
        << true << -5 << 0 << -1 << "ApplicationConnection::mh_load_popup - msg.row() < 0 ... adjusting"
        << int(QtCriticalMsg);
}

void TestApplicationConnection::loadScreenPosition()
{
    QFETCH(bool, popup);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, placedRow);
    QFETCH(QString, logLine);
    QFETCH(int, logLevel);

    SessionRig rig;
    ApplicationConnection* session = rig.open(5);
    const QByteArray description
        = screen(extents(0, 3, 80, 2), field("row=\"0\" column=\"10\" colspan=\"12\"", "name"));
    Pb::UIEnvelope envelope;
    Pb::LoadScreen load;
    load.set_screen(description.toStdString());
    load.set_screen_id(1);
    if (row != -100)
        load.set_row(row);
    if (column != -100)
        load.set_column(column);
    // LoadPopup and LoadScreen are separate message classes, so the popup is filled by writing one
    // and parsing it as the other. This holds as long as both use the same field numbers and types
    // for the screen, its id, the row and the column.
    if (popup)
        envelope.mutable_load_popup()->ParseFromString(load.SerializeAsString());
    else
        *envelope.mutable_load_screen() = load;
    LogCapture log;
    rig.receive(5, envelope);
    // The expected lines share the piece "... ", so where no line is expected, counting that piece
    // proves that no adjustment was logged.
    if (!logLine.isEmpty())
        QVERIFY2(log.contains(QtMsgType(logLevel), logLine), qPrintable(log.texts().join('\n')));
    else
        QCOMPARE(log.countContaining("... "), 0);
    if (!popup) {
        PageProbe probe(rig.page(session));
        QCOMPARE(probe.cellOf(rig.page(session)->getField(1, "name")).row, placedRow);
    } else {
        QVERIFY(rig.page(session)->getField(1, "name"));
    }
}

void TestApplicationConnection::emptyScreenMakesNoPage()
{
    SessionRig rig;
    rig.open(5);
    Pb::UIEnvelope envelope;
    envelope.mutable_load_screen()->set_screen_id(1);
    LogCapture log;
    rig.receive(5, envelope);
    // A screen without a description is passed over with a debug line, and no page is made for it.
    QVERIFY(log.contains(QtDebugMsg, "Received no UI data"));
    QVERIFY(rig.window->findChildren<ClassicApplicationWidget*>().isEmpty());

    Pb::UIEnvelope popup;
    popup.mutable_load_popup()->set_screen_id(2);
    rig.receive(5, popup);
    // The same lack in a popup is logged as critical. Unlike the screen, the popup has brought a
    // page into being by then, which is why the next check expects one.
    QVERIFY(log.contains(QtCriticalMsg, "Received no UI data"));
    QCOMPARE(rig.window->findChildren<ClassicApplicationWidget*>().size(), 1);
}

void TestApplicationConnection::putField_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("dataType");
    QTest::addColumn<QString>("expected");
    // The type alone decides here: the same bytes "  A1  " keep their two blanks on either side
    // under 512 and lose them in the next three rows.
    QTest::newRow("the character type keeps its blanks") << "code" << 512 << "  A1  ";
    QTest::newRow("another type is trimmed") << "code" << 514 << "A1";
    QTest::newRow("no type is trimmed") << "code" << -1 << "A1";
    QTest::newRow("a type the client does not know is trimmed") << "code" << 70000 << "A1";
    QTest::newRow("an unknown field changes nothing") << "nosuch" << 512 << "";
}

void TestApplicationConnection::putField()
{
    QFETCH(QString, name);
    QFETCH(int, dataType);
    QFETCH(QString, expected);
    SessionRig rig;
    ApplicationConnection* session = rig.open(5);
    rig.showScreen(5);
    rig.receive(5, putData(name.toLatin1().constData(), "  A1  ", dataType));
    VuFieldWidget* code = rig.page(session)->getField(1, "code");
    // For the unknown name the value of "code" must still be empty, which shows that the data did
    // not land in some other field.
    QCOMPARE(code->data(), name == "code" ? expected : QString());
    QCOMPARE(rig.page(session)->getField(1, "name")->data(), QStringLiteral("Ada"));
    // A value put by the server is not an edit by the user, so it must not be echoed.
    QVERIFY(rig.responses(5).isEmpty());
}

void TestApplicationConnection::focusChangeCarriesTheLeftFieldsValue()
{
    SessionRig rig;
    ClassicApplicationWidget* page = nullptr;
    QVERIFY(typingIntoName(rig, &page));
    QLineEdit* name = editorOf(page->getField(1, "name"));
    QLineEdit* code = editorOf(page->getField(1, "code"));
    QLineEdit* city = editorOf(page->getField(1, "city"));

    // A changed value arrives as its Latin-1 bytes.
    QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, QStringLiteral("\u00eb"), Qt::NoModifier);
    QTest::mouseClick(code, Qt::LeftButton);
    // Leaving one field and entering another makes a single message: it names the field entered
    // and carries the value of the field left.
    QTRY_COMPARE(rig.responses(5).size(), 1);
    // Kept in a named copy because last() returns by value and the reference taken below points
    // into it.
    Pb::UIEnvelope sent = rig.last(5);
    QCOMPARE(sent.pid(), 99u);
    QVERIFY(sent.has_window_id());
    // The id is present but 0, although the server's envelope carried 7; the check on
    // has_window_id() tells this from a field left unset.
    QCOMPARE(sent.window_id(), 0u);
    const Pb::GenericResponse& response = sent.generic_response();
    // The tests here see command 1 for a key or a bar button, 2 for the identity button, 3 for a
    // move of focus and 5 for a drop-down entry.
    QCOMPARE(int(response.command()), 3);
    QCOMPARE(response.field_id().screen_id(), 1);
    QCOMPARE(QByteArray::fromStdString(response.field_id().field_name()), QByteArray("code"));
    QVERIFY(response.has_data());
    // The typed U+00EB becomes the single byte 0xEB behind "Ada"; in UTF-8 it would have taken two
    // bytes.
    QCOMPARE(QByteArray::fromStdString(response.data()), QByteArray("Ada\xeb"));
    QVERIFY(!response.has_key_code());

    // Leaving an unchanged field sends no data.
    QTest::mouseClick(city, Qt::LeftButton);
    QTRY_COMPARE(rig.responses(5).size(), 2);
    // "code" was entered and left without typing, so there is no value to report and the data
    // field stays unset instead of being sent empty.
    QVERIFY(!rig.last(5).generic_response().has_data());
    QCOMPARE(QByteArray::fromStdString(rig.last(5).generic_response().field_id().field_name()), QByteArray("city"));
}

void TestApplicationConnection::typedTextOutsideLatin1IsRefused_data()
{
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("text");
    // The field's value as it reaches the server; none when nothing was changed.
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("refused");

    QTest::newRow("typed Latin-1") << false << QStringLiteral("\u00e9\u00df") << QByteArray("Ada\xe9\xdf") << QString();
    QTest::newRow("typed euro sign") << false << QStringLiteral("\u20ac") << QByteArray() << QStringLiteral("'\u20ac'");
    // Each key is judged by itself: "a" and "b" are appended to "Ada" and give "Adaab". Both
    // Cyrillic letters are turned away, and the tip names the later one because it replaces the
    // tip of the first.
    QTest::newRow("typed, mixed: the Latin-1 keys go in, the others not")
        << false << QStringLiteral("a\u0436b\u0416") << QByteArray("Adaab") << QStringLiteral("'\u0416'");
    QTest::newRow("pasted Latin-1") << true << QStringLiteral("caf\u00e9") << QByteArray("Adacaf\xe9") << QString();
    QTest::newRow("pasted, mixed: refused whole")
        << true << QStringLiteral("% \u0416*") << QByteArray() << QStringLiteral("'\u0416'");
}

void TestApplicationConnection::typedTextOutsideLatin1IsRefused()
{
    QFETCH(bool, pasted);
    QFETCH(QString, text);
    QFETCH(QByteArray, data);
    QFETCH(QString, refused);
    SessionRig rig;
    ClassicApplicationWidget* page = nullptr;
    QVERIFY(typingIntoName(rig, &page));
    QLineEdit* name = editorOf(page->getField(1, "name"));
    QLineEdit* code = editorOf(page->getField(1, "code"));
    // Tool tips are shared by the whole application, so one left over from an earlier row could
    // pass for this row's refusal.
    QToolTip::hideText();

    if (pasted) {
        // A paste reaches the editor as one piece of text, so a single character outside Latin-1
        // turns the whole piece away, its good characters included.
        QApplication::clipboard()->setText(text);
        name->paste();
    } else {
        // Sent one character at a time with an unknown key, so that the event's text alone decides
        // what is typed, whatever the keyboard layout.
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    if (refused.isEmpty()) {
        QVERIFY(!QToolTip::isVisible());
    } else {
        // The tip is awaited before the click below, since moving on to another field could take
        // it away.
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(),
                 QStringLiteral("The server takes Latin-1 characters only: %1 cannot be sent.").arg(refused));
    }

    QTest::mouseClick(code, Qt::LeftButton);
    QTRY_COMPARE(rig.responses(5).size(), 1);
    const Pb::UIEnvelope sent = rig.last(5);
    const Pb::GenericResponse& response = sent.generic_response();
    // The field entered, with the left field's value when it changed.
    QCOMPARE(QByteArray::fromStdString(response.field_id().field_name()), QByteArray("code"));
    // An empty byte array in the table stands for "nothing changed", so presence is checked as
    // well as content: an unset field also reads as an empty string.
    QCOMPARE(response.has_data(), !data.isEmpty());
    QCOMPARE(QByteArray::fromStdString(response.data()), data);
    // The editor must show what the server was told, so after a refusal it holds the old "Ada"
    // with no trace of the refused text.
    QCOMPARE(name->text(), QString::fromLatin1(data.isEmpty() ? QByteArray("Ada") : data));
}

void TestApplicationConnection::fieldModeKeysCarryTheField_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("code");
    // Tab and Enter share one key code in field mode, so the server cannot tell them apart; F9 has
    // a code of its own.
    QTest::newRow("Tab") << int(Qt::Key_Tab) << 2004;
    QTest::newRow("Enter") << int(Qt::Key_Return) << 2004;
    QTest::newRow("F9") << int(Qt::Key_F9) << 2001;
}

void TestApplicationConnection::fieldModeKeysCarryTheField()
{
    QFETCH(int, key);
    QFETCH(int, code);
    SessionRig rig;
    rig.window->show();
    QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
    ApplicationConnection* session = rig.open(5);
    rig.showScreen(5);
    QLineEdit* name = editorOf(rig.page(session)->getField(1, "name"));
    QTRY_VERIFY(name->hasFocus());
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClicks(name, "x");
    QTest::keyClick(name, Qt::Key(key));
    // Waits for one message in all: the typed "x" sends nothing by itself, it travels with the key
    // that follows.
    QTRY_COMPARE(rig.responses(5).size(), 1);
    const Pb::GenericResponse response = rig.last(5).generic_response();
    QCOMPARE(int(response.command()), 1);
    QCOMPARE(response.key_code(), code);
    QCOMPARE(QByteArray::fromStdString(response.field_id().field_name()), QByteArray("name"));
    // "Ada" with the cursor at its end plus the typed "x".
    QCOMPARE(QByteArray::fromStdString(response.data()), QByteArray("Adax"));
    // The value went along once; the next key carries none.
    QTest::keyClick(name, Qt::Key(key));
    QTRY_COMPARE(rig.responses(5).size(), 2);
    QVERIFY(!rig.last(5).generic_response().has_data());
}

void TestApplicationConnection::keyWithoutCurrentFieldSendsOnlyTheKey()
{
    SessionRig rig;
    rig.window->show();
    QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
    ApplicationConnection* session = rig.open(5);
    rig.showScreen(5);
    Pb::UIEnvelope deactivate;
    // Calling the mutable accessor is enough to mark this empty message as present; the hide and
    // show envelopes further down are made in the same way.
    deactivate.mutable_deactivate();
    rig.receive(5, deactivate);
    ClassicApplicationWidget* page = rig.page(session);
    QVERIFY(!page->currentField());
    // With no current field there is no editor to type into, so the key goes to the ring menu and
    // reaches the session from there.
    QTest::keyClick(page->findChild<RingMenuWidget*>("ringMenu"), Qt::Key_F9);
    QTRY_COMPARE(rig.responses(5).size(), 1);
    const Pb::GenericResponse response = rig.last(5).generic_response();
    QCOMPARE(int(response.command()), 1);
    QCOMPARE(response.key_code(), 2001);
    // Presence is what counts here: an unset field_id would read as screen 0 with an empty name,
    // and these checks make sure that such a value was left out and not sent as a default.
    QVERIFY(!response.has_field_id());
    QVERIFY(!response.has_data());
    QVERIFY(!response.has_supports_idsec());
}

void TestApplicationConnection::ringMenuAndButtonsAnswer()
{
    SessionRig rig;
    rig.window->show();
    QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
    ApplicationConnection* session = rig.open(5);
    rig.showScreen(5);
    ClassicApplicationWidget* page = rig.page(session);
    auto* ring = page->findChild<RingMenuWidget*>("ringMenu");

    QAction* sort = nullptr;
    for (QAction* action : ring->findChildren<QAction*>()) {
        // An action's text may hold an "&" that marks its mnemonic, so it is removed before the
        // label is compared.
        if (action->text().remove('&') == QLatin1String("Sort"))
            sort = action;
    }
    QVERIFY(sort);
    sort->trigger();
    QTRY_COMPARE(rig.responses(5).size(), 1);
    QCOMPARE(int(rig.last(5).generic_response().command()), 5);
    // A drop-down entry answers with its place in the menu.
    QCOMPARE(rig.last(5).generic_response().key_code(), sort->property("vuKeyValue").toInt());
    QVERIFY(!rig.last(5).generic_response().has_field_id());

    auto* query = qobject_cast<QAbstractButton*>(ring->shortcutTarget(QKeySequence(Qt::Key_Q)));
    QVERIFY(query);
    query->click();
    QTRY_COMPARE(rig.responses(5).size(), 2);
    QCOMPARE(int(rig.last(5).generic_response().command()), 1);
    // A bar button answers like a pressed key, with the shortcut from the menu message, here the
    // code of "Q".
    QCOMPARE(rig.last(5).generic_response().key_code(), int('Q'));

    // The identity button sends the field's data, changed or not.
    Pb::UIEnvelope identity;
    *identity.mutable_put_field()->mutable_field_id() = fieldId(1, "code");
    identity.mutable_put_field()->set_attribute_mask(VuFieldWidget::AttrIdentifier);
    identity.mutable_put_field()->set_data("123-45");
    rig.receive(5, identity);
    // Read-only, the field makes its widgets when the pointer first comes over it.
    QEvent pointedAt(QEvent::Enter);
    QCoreApplication::sendEvent(page->getField(1, "code"), &pointedAt);
    auto* idButton = page->getField(1, "code")->findChild<QPushButton*>("idSecButton");
    QVERIFY(idButton);
    // The user has not edited "code", yet its value must go along, unlike on a focus move or a
    // key, where an unchanged value is left out.
    idButton->click();
    QTRY_COMPARE(rig.responses(5).size(), 3);
    const Pb::GenericResponse response = rig.last(5).generic_response();
    QCOMPARE(int(response.command()), 2);
    QCOMPARE(QByteArray::fromStdString(response.data()), QByteArray("123-45"));
    // The flag goes with the identity button's answer; the plain key answer in
    // keyWithoutCurrentFieldSendsOnlyTheKey() leaves it unset.
    QVERIFY(response.supports_idsec());
    QCOMPARE(QByteArray::fromStdString(response.field_id().field_name()), QByteArray("code"));
}

void TestApplicationConnection::serverCausedFocusMovesSendNothing()
{
    SessionRig rig;
    rig.window->show();
    QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
    ApplicationConnection* session = rig.open(5);
    rig.showScreen(5);
    rig.receive(5, activate(1, "code"));
    ClassicApplicationWidget* page = rig.page(session);
    QLineEdit* name = editorOf(page->getField(1, "name"));
    QTRY_VERIFY(name->hasFocus());
    QTest::keyClick(name, Qt::Key_End);
    // Leaves "name" with an unsent value "Adaz", so a focus move that the client took for the
    // user's own would have something to send.
    QTest::keyClicks(name, "z");

    Pb::UIEnvelope focus;
    *focus.mutable_set_focus()->mutable_field_id() = fieldId(1, "code");
    rig.receive(5, focus);
    QTRY_VERIFY(editorOf(page->getField(1, "code"))->hasFocus());
    Pb::UIEnvelope stack;
    // Push and pop travel in one envelope, so the window stack ends as it began while focus may
    // move in between.
    stack.mutable_push_window();
    stack.mutable_pop_window();
    rig.receive(5, stack);
    rig.receive(5, activate(1, "code", false));
    // Deactivating the focused field leaves the page without a current field, and that loss must
    // not be reported either.
    QVERIFY(!page->currentField());
    *focus.mutable_set_focus()->mutable_field_id() = fieldId(1, "name");
    rig.receive(5, focus);
    QTRY_VERIFY(name->hasFocus());
    // Checked after the last focus move has arrived, so a message caused by one of the earlier
    // moves would be in the list by now.
    QVERIFY(rig.responses(5).isEmpty());

    // The user's own key after the server's moves is the first thing sent.
    QTest::keyClick(name, Qt::Key_Return);
    QTRY_COMPARE(rig.responses(5).size(), 1);
    QCOMPARE(int(rig.last(5).generic_response().command()), 1);
    QCOMPARE(QByteArray::fromStdString(rig.last(5).generic_response().field_id().field_name()), QByteArray("name"));
}

void TestApplicationConnection::overlayAnswers()
{
    SessionRig rig;
    ApplicationConnection* session = rig.open(5);
    rig.showScreen(5);
    ClassicApplicationWidget* page = rig.page(session);

    // The signals are emitted on the page directly, without opening an overlay, and the answer is
    // read at once, without an event loop in between. A null string means that the edit was given
    // up: the response is sent, but without a blob.
    emit page->blobEditComplete(QString());
    Pb::UIEnvelope sent = rig.last(5);
    QVERIFY(sent.has_edit_blob_response());
    QVERIFY(!sent.edit_blob_response().has_blob());

    // An empty string that is not null is a real answer, "the text is now empty". The server can
    // tell the two apart only if the blob is present, so code on this path must test isNull() and
    // not isEmpty().
    emit page->blobEditComplete(QStringLiteral(""));
    sent = rig.last(5);
    QVERIFY(sent.edit_blob_response().has_blob());
    QVERIFY(sent.edit_blob_response().blob().empty());

    emit page->blobEditComplete(QStringLiteral("notes"));
    QCOMPARE(rig.last(5).edit_blob_response().blob(), std::string("notes"));

    // An invalid QVariant plays the part of the null string: the lookup ended without a choice, so
    // the value stays unset.
    emit page->gridLookupComplete(QVariant());
    QVERIFY(rig.last(5).has_grid_lookup_response());
    QVERIFY(!rig.last(5).grid_lookup_response().has_value());
    emit page->gridLookupComplete(QVariant(17));
    QCOMPARE(rig.last(5).grid_lookup_response().value(), 17);

    // A cancelled dialog is still answered, with the response number left out, so that the server
    // does not go on waiting.
    emit page->dialogCanceled();
    QVERIFY(rig.last(5).has_dialog_response());
    QVERIFY(!rig.last(5).dialog_response().has_response());
    emit page->dialogButtonPressed(3);
    QCOMPARE(rig.last(5).dialog_response().response(), 3);

    emit page->lookupSelected(QStringLiteral("BIO"));
    QCOMPARE(rig.last(5).table_lookup_response().value(), std::string("BIO"));
    // One message for each signal: three for the blob, two for the grid, two for the dialog and
    // one for the table lookup.
    QCOMPARE(rig.responses(5).size(), 8);
}

void TestApplicationConnection::garbageAndUnknownPayloadsAreSkipped()
{
    SessionRig rig;
    ApplicationConnection* session = rig.open(5);
    LogCapture log;
    // The explicit length covers the 4 leading bytes and the 7 letters of "garbage". Bytes that do
    // not parse are logged and dropped, and the same session goes on to handle the next envelope.
    rig.receive(5, QByteArray("\xff\xff\xff\x07garbage", 11));
    QVERIFY(log.contains(QtCriticalMsg, "Unable to parse Envelope"));

    Pb::UIEnvelope envelope;
    envelope.set_pid(12);
    // Payloads without a handler are logged by their field name and skipped; the pid of the same
    // envelope is still taken over, as the last check of this block shows.
    envelope.mutable_help();
    envelope.mutable_end_session();
    envelope.mutable_beep();
    rig.receive(5, envelope);
    QVERIFY(log.contains(QtWarningMsg, "No message handler found for \"help\""));
    QVERIFY(log.contains(QtWarningMsg, "No message handler found for \"end_session\""));
    QCOMPARE(session->processId(), 12u);

    // An envelope without pid keeps the one recorded.
    Pb::UIEnvelope withoutPid = fullScreenEnvelope();
    // The screen's envelope is built with pid 4711, so it has to be cleared to make one that says
    // nothing about the process.
    withoutPid.clear_pid();
    rig.receive(5, withoutPid);
    QCOMPARE(session->processId(), 12u);
    QVERIFY(rig.page(session)->getField(1, "name"));
}

void TestApplicationConnection::filesArePrintedOrViewed()
{
    SessionRig rig;
    ApplicationConnection* session = rig.open(5);
    QSignalSpy printed(session, &ApplicationConnection::printDocument);
    QSignalSpy viewed(session, &ApplicationConnection::viewData);
    Pb::UIEnvelope envelope;
    // The name selects the way, and case matters: "prn" prints, while "PRN" is an ordinary file
    // name and goes to the viewer.
    envelope.mutable_file_message()->set_name("prn");
    envelope.mutable_file_message()->set_file("Report \xe9");
    rig.receive(5, envelope);
    envelope.mutable_file_message()->set_name("PRN");
    rig.receive(5, envelope);
    QCOMPARE(printed.size(), 1);
    // Printing gets text, with byte 0xE9 read as Latin-1; viewing gets the bytes untouched, as its
    // check below shows.
    QCOMPARE(printed.first().first().toString(), QStringLiteral("Report \u00e9"));
    QCOMPARE(viewed.size(), 1);
    QCOMPARE(viewed.first().at(0).toString(), QStringLiteral("PRN"));
    QCOMPARE(viewed.first().at(1).toByteArray(), QByteArray("Report \xe9"));
    QVERIFY(rig.window->findChildren<ClassicApplicationWidget*>().isEmpty());
}

void TestApplicationConnection::aDocumentSentToViewShowsOrSaysItIsDamaged_data()
{
    // In a shared tree the pages multiply with the levels: ten names on five levels make 100,000
    // pages from a few nodes. Eight names on six levels make 262,144, which at 16 bytes a page is
    // 4,194,304 bytes, the 1 << 22 of the padded row.
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("shown");
    const QByteArray infinite = PeerDocuments::pdfInfinity();
    const auto page = [](const QByteArray& box) { return PeerDocuments::pdfOfPages({ "/MediaBox [" + box + "]" }); };
    QTest::newRow("a letter page") << page("0 0 612 792") << true;
    QTest::newRow("a page of infinite size") << page("0 0 " + infinite + " " + infinite) << false;
    // A kilobyte whose page tree names one node ten times at each level: the engine counts
    // 10^5 and 10^6 pages, and asked every page's size on the window's thread.
    QTest::newRow("10^5 pages of a shared page tree") << PeerDocuments::pdfOfSharedTree(10, 5) << false;
    QTest::newRow("10^6 pages of a shared page tree") << PeerDocuments::pdfOfSharedTree(10, 6) << false;
    QTest::newRow("10^6 pages of a shared page tree that counts them itself")
        << PeerDocuments::pdfOfSharedTree(10, 6, false) << false;
    // Padded to 16 bytes a page: more pages than the view lays out at what its bytes allow.
    QTest::newRow("8^6 pages of a shared page tree in 4 MiB")
        << PeerDocuments::pdfOfSharedTree(8, 6, true, 1 << 22) << false;
    // Every page its own: read away from the window, then shown.
    QTest::newRow("3,000 pages of their own") << PeerDocuments::pdf(3000) << true;
}

void TestApplicationConnection::aDocumentSentToViewShowsOrSaysItIsDamaged()
{
    QFETCH(QByteArray, document);
    QFETCH(bool, shown);
    SessionRig rig;
    rig.open(5);
    // Lives until the test returns, so it spans the opening of the viewer and the waiting for it
    // as well as the receive() call.
    vutest::CpuWatchdog watchdog("viewing a document a classic application sent", 5000);
    Pb::UIEnvelope envelope;
    envelope.mutable_file_message()->set_name("statement.pdf");
    envelope.mutable_file_message()->set_file(document.toStdString());
    rig.receive(5, envelope);
    const auto viewer = [] {
        // The viewer is a window of its own, so it is looked for among the application's top-level
        // widgets and not below the main window.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* pdf = qobject_cast<PdfFileViewer*>(window))
                return pdf;
        }
        return static_cast<PdfFileViewer*>(nullptr);
    };
    QTRY_VERIFY(viewer() && viewer()->isVisible());
    // Takes the viewer over and deletes it when the row ends; if it stayed, viewer() could return
    // this row's window to the next row.
    const std::unique_ptr<PdfFileViewer> shownViewer(viewer());
    auto* error = shownViewer->findChild<QLabel*>(QStringLiteral("errorLabel"));
    if (shown) {
        QVERIFY(!error);
        // A large document is read away from the window's thread, so its view may appear well
        // after the window does; hence the long limit.
        QTRY_VERIFY_WITH_TIMEOUT(shownViewer->findChild<QPdfView*>()->isVisible(), 60000);
        // Looked up a second time because the first lookup came before reading had ended, and a
        // late failure would have added the label since.
        QVERIFY(!shownViewer->findChild<QLabel*>(QStringLiteral("errorLabel")));
    } else {
        QVERIFY(error);
        QCOMPARE(error->text(),
                 QStringLiteral("Unable to show 'statement.pdf': The document is damaged and cannot be read."));
    }
}

void TestApplicationConnection::lookupStatusDrivesTheBusyCursor()
{
    SessionRig rig;
    rig.open(5);
    Pb::UIEnvelope envelope;
    // The message is sent empty: a lookup status that does not say whether it is active counts as
    // active, so ending it takes an explicit false.
    envelope.mutable_lookup_status();
    rig.receive(5, envelope);
    QVERIFY(BusyMouse::instance()->isBusy(QStringLiteral("lookupStatus")));
    envelope.mutable_lookup_status()->set_is_active(false);
    rig.receive(5, envelope);
    QVERIFY(!BusyMouse::instance()->isBusy(QStringLiteral("lookupStatus")));
}

void TestApplicationConnection::helpReachesTheDesktop()
{
    UrlSink sink;
    // The handler is called by its slot name, which is why UrlSink needs Q_OBJECT and a public
    // slot "open". While it is set, an https address goes to the sink and no browser starts.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &sink, "open");
    SessionRig rig;
    ApplicationConnection* session = rig.open(5);
    rig.showScreen(5);
    ClassicApplicationWidget* page = rig.page(session);
    emit page->helpRequested(QStringLiteral("https://help.example.edu/person"));
    QCOMPARE(sink.urls, QList<QUrl>({ QUrl(QStringLiteral("https://help.example.edu/person")) }));
}

void TestApplicationConnection::hideThenShowHandsOverThePlace_data()
{
    QTest::addColumn<bool>("detached");
    QTest::addColumn<qint64>("gap");
    QTest::newRow("attached within 750 ms takes the task-bar place") << false << qint64(700);
    // The limit belongs to the window of time: a gap of 750 still hands the place over, and 751 no
    // longer does.
    QTest::newRow("detached within 750 ms takes the window") << true << qint64(750);
    QTest::newRow("detached after 750 ms keeps its own geometry") << true << qint64(751);
}

void TestApplicationConnection::hideThenShowHandsOverThePlace()
{
    QFETCH(bool, detached);
    QFETCH(qint64, gap);
    // A clock in the test's hands makes the gap exact. The hide is stamped 1000, and with a gap of
    // 750 the show comes at 1750, however long the machine takes in between.
    qint64 now = 1000;
    ApplicationConnection::setClock([&now] { return now; });

    SessionRig rig;
    rig.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    ApplicationConnection* first = rig.open(5);
    ApplicationConnection* second = rig.open(6);
    rig.showScreen(5);
    rig.showScreen(6);
    ClassicApplicationWidget* hidden = rig.page(first);
    ClassicApplicationWidget* shown = rig.page(second);
    const QRect ownGeometry(300, 200, 640, 420);
    if (detached) {
        // The second page had a window of its own before, with its own geometry.
        emit shown->detachClicked();
        QTRY_VERIFY(!shown->isAttached());
        shown->setGeometry(ownGeometry);
        // The second page is hidden before the first one gets its window, so that the show further
        // down is a real return from hiding with a remembered geometry.
        Pb::UIEnvelope hide;
        hide.mutable_hide();
        rig.receive(6, hide);
        emit hidden->detachClicked();
        QTRY_VERIFY(!hidden->isAttached());
        hidden->setGeometry(QRect(120, 90, 700, 480));
        // The window system may apply a geometry later than it is asked for; without this wait the
        // rectangle recorded below could be an old one.
        QTRY_COMPARE(hidden->geometry(), QRect(120, 90, 700, 480));
    }
    const QRect hiddenGeometry = hidden->geometry();

    Pb::UIEnvelope hide;
    hide.mutable_hide();
    rig.receive(5, hide);
    // Must lie between the two messages: the session reads the clock when it handles them, and the
    // difference decides on the hand-over.
    now += gap;
    Pb::UIEnvelope show;
    show.mutable_show();
    rig.receive(6, show);

    if (!detached) {
        QVERIFY(shown->isAttached());
        QVERIFY(shown->isVisible());
    } else if (gap <= ApplicationConnection::HandOverMs) {
        QVERIFY(!shown->isAttached());
        QVERIFY(shown->isWindow());
        // The page appears where the hidden one stood, although it had a geometry of its own, and
        // that is what tells a hand-over from a plain return.
        QCOMPARE(shown->geometry(), hiddenGeometry);
    } else {
        QVERIFY(shown->isWindow());
        QTRY_COMPARE(shown->geometry(), ownGeometry);
    }
}

void TestApplicationConnection::menuOptionPageLeavesOnHideForGood()
{
    SessionRig rig;
    rig.window->show();
    ApplicationConnection* session = rig.open(5, true);
    rig.showScreen(5);
    ClassicApplicationWidget* page = rig.page(session);
    // The flag from the handshake makes the page a solo one, and the rest of the test depends on
    // that.
    QVERIFY(page->isSoloApp());
    Pb::UIEnvelope hide;
    hide.mutable_hide();
    rig.receive(5, hide);
    Pb::UIEnvelope show;
    show.mutable_show();
    rig.receive(5, show);
    // For such a page hiding is final: the later show must not bring it back.
    QVERIFY(!page->isVisible());
    // Only the page's own task button leaves: nothing was recorded for a hand-over.
    ApplicationConnection* other = rig.open(6);
    rig.receive(6, show);
    QVERIFY(rig.page(other)->isAttached());
    QVERIFY(!page->isVisible());
}

void TestApplicationConnection::channelEndEndsSessionAndPage_data()
{
    QTest::addColumn<bool>("solo");
    // 0 closes the one channel, 1 drops the whole hub link, and 2 destroys the rig and its window
    // with it.
    QTest::addColumn<int>("how");
    for (bool solo : { false, true }) {
        const char* kind = solo ? "solo" : "non-solo";
        QTest::addRow("%s: the hub closes the channel", kind) << solo << 0;
        QTest::addRow("%s: the hub link drops", kind) << solo << 1;
        QTest::addRow("%s: the window closes", kind) << solo << 2;
    }
}

void TestApplicationConnection::channelEndEndsSessionAndPage()
{
    QFETCH(bool, solo);
    QFETCH(int, how);
    // On the heap so that the last case can destroy it in the middle of the test and still check
    // what became of the session and the page.
    auto rig = std::make_unique<SessionRig>();
    // QPointer turns null when its object is deleted, so the checks below can see the end of
    // objects that the test does not own.
    QPointer<ApplicationConnection> session = rig->open(5, solo);
    rig->showScreen(5);
    QPointer<ClassicApplicationWidget> page = rig->page(session);
    if (how == 0) {
        rig->window->hubChannelState(5, false);
        QVERIFY(!rig->window->hubChannel(5));
    } else if (how == 1) {
        QSignalSpy told(rig->window.get(), &MainWindow::applicationsClosed);
        rig->window->destroyHubConnections();
        QVERIFY(!rig->window->hubChannel(5));
        // Told once, for the log-in dialog to say.
        QCOMPARE(told.count(), 1);
    } else {
        rig.reset();
    }
    // Awaited because the deletion may be put off to the event loop; the channel's entry in the
    // window's table, by contrast, has to be gone at once.
    QTRY_VERIFY(!session);
    QTRY_VERIFY(!page);
    if (rig) {
        // Skipped when the rig is gone, since there is no window left to ask.
        QVERIFY(rig->window->sessions().isEmpty());
        if (how == 1)
            QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    }
}

void TestApplicationConnection::channelTableIgnoresRepeatsAndUnknownIds()
{
    SessionRig rig;
    ApplicationConnection* session = rig.open(5);
    // Held before the repeated open, so the comparison below shows that the channel object was
    // kept and not replaced by a second one.
    QPointer<ChannelTranceiver> channel = rig.window->hubChannel(5);
    rig.window->hubChannelState(5, true);
    QCOMPARE(rig.window->hubChannel(5), channel.data());
    QCOMPARE(rig.window->sessions(), QList<ApplicationConnection*>({ session }));
    rig.window->hubChannelState(9, false);
    // Channel 9 was never opened, so its message has no receiver: no page is made, and nothing is
    // sent back.
    rig.receive(9, fullScreenEnvelope());
    QVERIFY(rig.window->findChildren<ClassicApplicationWidget*>().isEmpty());
    QVERIFY(rig.sent.value(9).isEmpty());
}

void TestApplicationConnection::typeWithoutPageIsRefused()
{
    SessionRig rig;
    // Opened on the window itself, because the rig's open() would send a proper handshake as the
    // first message, and this test needs a wrong one.
    rig.window->hubChannelState(8, true);
    QPointer<ChannelTranceiver> channel = rig.window->hubChannel(8);
    // Terminal and dictionary-editor pages are built in now: the type no page is made
    // for is the failed one, of a first message that is no handshake.
    Pb::UIEnvelope notHandshake;
    notHandshake.mutable_generic_response();
    LogCapture log;
    rig.receive(8, notHandshake);
    QVERIFY(log.contains(QtCriticalMsg, "Unknown application type: 1"));
    QVERIFY(!rig.window->hubChannel(8));
    // The table forgets the channel right away, as checked above, but the object itself may live
    // until the event loop deletes it.
    QTRY_VERIFY(!channel);
    QVERIFY(rig.window->sessions().isEmpty());
    // Read from the raw list, so this also proves that the client did not send a handshake of its
    // own.
    QVERIFY(rig.sent.value(8).isEmpty());
}

VU_TEST_MAIN(TestApplicationConnection)
#include "tst_applicationconnection.moc"

#include "classic/SessionRig.h"

#include "classic/PageOverlays.h"
#include "classic/RingMenuButton.h"
#include "classic/RingMenuWidget.h"
#include "classic/TableLookupDialog.h"
#include "dictedit/DictEditTaskWidget.h"
#include "peer/PeerDebugApp.h"
#include "peer/PeerDictEditApp.h"
#include "resources/VuResources.h"
#include "shell/TaskManager.h"
#include "support/TestMain.h"
#include "terminal/QVTerminal.h"
#include "terminal/TerminalTaskWidget.h"

#include "dictedit.pb.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

using vutest::SessionRig;

namespace {

constexpr ushort kChannel = 5;
constexpr ushort kNextChannel = 6;

// Where the keyboard focus is when the page ends.
enum Focus
{
    RingMenu,
    Field,
    OverlayButton,
    LookupList,
    Terminal,
    SourceBox,
    DefinitionBox,
};

bool focusInside(QWidget* page)
{
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (widget == page)
            return true;
    }
    return false;
}

// How the page ends.
enum End
{
    // Its channel ends.
    Channel,
    // Its channel ended with an edit unsaved, which keeps the page; its close button ends it.
    CloseButton,
    // Its owner deletes it, as the task bar does with a page in a window of its own when the
    // main window goes.
    Owner,
};

// Shows the page as the user has it: on the task bar of the active main window, or in a
// window of its own, active.
bool showPage(SessionRig& rig, TaskPageWidget* page, bool detached)
{
    if (!detached)
        return QTest::qWaitForWindowActive(rig.window.get());
    emit page->detachClicked();
    if (!QTest::qWaitFor([page] { return page->isWindow() && page->isVisible(); }))
        return false;
    page->activateWindow();
    return QTest::qWaitForWindowActive(page);
}

ClassicApplicationWidget* openClassic(SessionRig& rig, ushort channel)
{
    ApplicationConnection* session = rig.open(channel);
    if (!session)
        return nullptr;
    rig.showScreen(channel);
    return rig.page(session);
}

TaskPageWidget* openChannelPage(SessionRig& rig, ushort channel, Pb::Handshake_Type type)
{
    rig.window->hubChannelState(channel, true);
    rig.receive(channel, PeerDebugApp::handshakeMessage(type));
    const QList<TaskPageWidget*> pages = rig.window->findChildren<TaskPageWidget*>();
    for (TaskPageWidget* page : pages) {
        if (qobject_cast<TerminalTaskWidget*>(page) || qobject_cast<DictEditTaskWidget*>(page))
            return page;
    }
    return nullptr;
}

void beginDictionaryEdit(SessionRig& rig, ushort channel)
{
    dictedit::Envelope envelope;
    dictedit::BeginDictionaryEdit* edit = envelope.mutable_begin_edit();
    *edit->add_dictionary_sources() = PeerDictEditApp::source(QStringLiteral("grades"), dictedit::DataSource::STRING,
                                                              true, QStringLiteral("select grade"), QString());
    edit->add_databases("main");
    edit->set_default_database("main");
    edit->set_dict_name("STUDENTS");
    rig.receive(channel, QByteArray::fromStdString(envelope.SerializeAsString()));
}

// Puts the focus where the row says, as the server or the user would.
QWidget* placeFocus(SessionRig& rig, TaskPageWidget* page, Focus focus)
{
    switch (focus) {
    case Focus::RingMenu: {
        // No field open: the menu that comes takes the focus.
        rig.receive(kChannel, vutest::activate(1, "name", false));
        Pb::UIEnvelope envelope;
        *envelope.mutable_screen_menu() = vutest::fullScreenEnvelope().screen_menu();
        rig.receive(kChannel, envelope);
        return page->findChild<RingMenuWidget*>()->currentButton();
    }
    case Focus::Field: {
        Pb::UIEnvelope envelope;
        *envelope.mutable_set_focus()->mutable_field_id() = vutest::fieldId(1, "name");
        rig.receive(kChannel, envelope);
        return static_cast<ClassicApplicationWidget*>(page)->getField(1, QStringLiteral("name"))->focusProxy();
    }
    case Focus::OverlayButton: {
        Pb::UIEnvelope envelope;
        Pb::Dialog* dialog = envelope.mutable_dialog();
        dialog->set_type(1);
        dialog->set_title("Save");
        dialog->set_prompt("Keep the changes?");
        for (const auto& option : { std::make_pair("Yes", 'y'), std::make_pair("No", 'n') }) {
            Pb::Dialog::Option* added = dialog->add_option();
            added->set_text(option.first);
            added->set_key(option.second);
        }
        rig.receive(kChannel, envelope);
        return QApplication::focusWidget();
    }
    case Focus::LookupList: {
        Pb::UIEnvelope envelope;
        envelope.mutable_table_lookup()->add_item("A\tAlpha");
        envelope.mutable_table_lookup()->add_item("B\tBeta");
        rig.receive(kChannel, envelope);
        TableLookupDialog* list = static_cast<ClassicApplicationWidget*>(page)->overlays()->tableLookup();
        if (!list || !QTest::qWaitForWindowActive(list))
            return nullptr;
        return QApplication::focusWidget();
    }
    case Focus::Terminal:
        static_cast<TerminalTaskWidget*>(page)->terminal()->setFocus(Qt::OtherFocusReason);
        return static_cast<TerminalTaskWidget*>(page)->terminal();
    case Focus::SourceBox: {
        auto* box = page->findChild<QComboBox*>(QStringLiteral("dataSourceName"));
        box->setFocus(Qt::OtherFocusReason);
        return box;
    }
    case Focus::DefinitionBox: {
        auto* box = page->findChild<QPlainTextEdit*>(QStringLiteral("dataDefinitionEdit"));
        box->setFocus(Qt::OtherFocusReason);
        // An edit not saved: the page outlives its channel, read-only, until it is closed.
        QTest::keyClicks(box, QStringLiteral(" where passed"));
        return box;
    }
    }
    return nullptr;
}

} // namespace

// Task pages ended while the keyboard focus is on a widget they hold: the page's children
// go after its own part, and nothing they do on the way (the focused one losing the focus
// first of all) may reach the page then. Under the sanitizers a slot run on the destroyed
// page stops the test. The main window goes on working afterwards.
class TestPageEnds : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        vuInitResources();
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }

    void endedWithTheFocusInside_data();
    void endedWithTheFocusInside();
};

void TestPageEnds::endedWithTheFocusInside_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("focus");
    QTest::addColumn<bool>("detached");
    QTest::addColumn<int>("end");

    const int classic = -1;
    const struct
    {
        const char* name;
        Focus focus;
        int type;
        bool closeButton;
    } places[] = {
        { "classic, ring menu", Focus::RingMenu, classic, false },
        { "classic, field", Focus::Field, classic, false },
        { "classic, overlay's button", Focus::OverlayButton, classic, false },
        { "classic, lookup list", Focus::LookupList, classic, false },
        { "terminal", Focus::Terminal, Pb::Handshake_Type_TERMINAL, false },
        { "dictionary editor, source box", Focus::SourceBox, Pb::Handshake_Type_DICTEDIT, false },
        { "dictionary editor closed, definition box", Focus::DefinitionBox, Pb::Handshake_Type_DICTEDIT, true },
    };
    for (const auto& place : places) {
        for (const bool detached : { false, true }) {
            const char* where = detached ? "detached" : "on the task bar";
            if (place.closeButton) {
                QTest::addRow("%s, %s", place.name, where)
                    << place.type << int(place.focus) << detached << int(CloseButton);
                continue;
            }
            QTest::addRow("%s, %s, channel ends", place.name, where)
                << place.type << int(place.focus) << detached << int(Channel);
            QTest::addRow("%s, %s, deleted", place.name, where)
                << place.type << int(place.focus) << detached << int(Owner);
        }
    }
}

void TestPageEnds::endedWithTheFocusInside()
{
    QFETCH(int, type);
    QFETCH(int, focus);
    QFETCH(bool, detached);
    QFETCH(int, end);

    SessionRig rig;
    rig.window->show();
    QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
    QPointer<TaskPageWidget> page
        = type < 0 ? openClassic(rig, kChannel) : openChannelPage(rig, kChannel, Pb::Handshake_Type(type));
    QVERIFY(page);
    if (type == Pb::Handshake_Type_DICTEDIT)
        beginDictionaryEdit(rig, kChannel);
    QVERIFY(showPage(rig, page, detached));

    QPointer<QWidget> focused = placeFocus(rig, page, Focus(focus));
    QVERIFY(focused);
    QTRY_COMPARE(QApplication::focusWidget(), focused.data());
    QVERIFY(focusInside(page));

    if (end == Owner)
        delete page.data();
    else
        rig.window->hubChannelState(kChannel, false);
    if (end == CloseButton) {
        // The unsaved edit keeps the page; the focus is still where it was.
        QVERIFY(page);
        QCOMPARE(QApplication::focusWidget(), focused.data());
        page->findChild<QPushButton*>(QStringLiteral("closeButton"))->click();
    }
    QTRY_VERIFY(!page);

    // The window goes on: another application's page opens on it and takes the user's keys.
    rig.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
    ClassicApplicationWidget* next = openClassic(rig, kNextChannel);
    QVERIFY(next);
    QCOMPARE(rig.window->taskManager()->pageStack()->currentWidget(), next);
    QWidget* field = next->getField(1, QStringLiteral("name"))->focusProxy();
    QTRY_COMPARE(QApplication::focusWidget(), field);
    rig.clearSent();
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_VERIFY(!rig.responses(kNextChannel).isEmpty());
}

VU_TEST_MAIN(TestPageEnds)
#include "tst_pageends.moc"

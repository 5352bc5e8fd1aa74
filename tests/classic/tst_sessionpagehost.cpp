#include "classic/ApplicationConnection.h"
#include "classic/ClassicApplicationWidget.h"
#include "classic/PageHost.h"
#include "connection/LifetimeGuard.h"
#include "connection/SocketTranceiver.h"
#include "peer/PeerClassicApp.h"
#include "support/DebugPortPageRig.h"
#include "support/TestMain.h"

#include "FormDescription.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <QtTest>

namespace {

// A page host without a main window: its pages are children of a plain widget, shown there
// while on its task bar, and every call a session makes is written down, the pages named
// by the order in which they were made (from 1).
class RecordingHost : public PageHost
{
public:
    ~RecordingHost() override
    {
        // Pages that became windows of their own have no parent to take them along.
        for (const QPointer<ClassicApplicationWidget>& page : qAsConst(pages))
            delete page.data();
    }

    QWidget window;
    // The menu's titles by path.
    QHash<QString, QString> titles;
    mutable QStringList calls;
    QList<QPointer<ClassicApplicationWidget>> pages;

    ClassicApplicationWidget* newAppWidget(unsigned int windowId, const QString& appName, bool soloApp) override
    {
        auto* page = new ClassicApplicationWidget(windowId, appName, soloApp, &window);
        page->setAttached(true);
        pages.append(page);
        calls << QStringLiteral("new %1 \"%2\"%3").arg(pages.size()).arg(appName, soloApp ? " solo" : "");
        return page;
    }
    void formAdd(TaskPageWidget* page) override
    {
        calls << QStringLiteral("add %1").arg(nameOf(page));
        if (page->isAttached())
            page->show();
    }
    void formRemove(TaskPageWidget* page, bool delayed) override
    {
        calls << QStringLiteral("remove %1%2").arg(nameOf(page), delayed ? " later" : "");
        if (page->isAttached())
            page->hide();
    }
    void reattachForm(TaskPageWidget* page) override { calls << QStringLiteral("reattach %1").arg(nameOf(page)); }
    QString menuTitle(const QString& menuPath) const override
    {
        calls << QStringLiteral("title %1").arg(menuPath);
        return titles.value(menuPath);
    }

private:
    QString nameOf(TaskPageWidget* page) const
    {
        const int index = pages.indexOf(qobject_cast<ClassicApplicationWidget*>(page));
        return index < 0 ? QStringLiteral("?") : QString::number(index + 1);
    }
};

// A classic session on the debug port with the recording host, and the application at the
// other end; the session ends, as the main window ends it, when its channel does.
struct HostedSession : vutest::DebugPortPageRig<ApplicationConnection, PeerClassicApp, AppTranceiver::ClassicApp>
{
    explicit HostedSession(RecordingHost& host)
        : m_host(host)
    {
    }

    bool open(bool isMenuOpt)
    {
        const auto make = [this](SocketTranceiver* transceiver) {
            auto* session = new ApplicationConnection(transceiver, &m_host);
            QObject::connect(session, &ApplicationConnection::disconnected, session,
                             [session] { LifetimeGuard::release(session); });
            // Connected after the session's own slot: counts the messages it has handled.
            QObject::connect(transceiver, &AppTranceiver::rawMessageRcvd, session, [this] { ++m_handled; });
            return session;
        };
        return DebugPortPageRig::open(make, [isMenuOpt](PeerClassicApp& app) { app.sendHandshake(isMenuOpt); });
    }

    // Sends the envelope and waits until the session has handled it.
    bool send(const Pb::UIEnvelope& envelope)
    {
        const int before = m_handled;
        app->sendEnvelope(envelope);
        return QTest::qWaitFor([this, before] { return m_handled > before; }, 5000);
    }

private:
    RecordingHost& m_host;
    int m_handled = 0;
};

Pb::UIEnvelope screenOf(quint32 windowId)
{
    Pb::UIEnvelope envelope;
    envelope.set_pid(4711);
    envelope.set_window_id(windowId);
    envelope.mutable_load_screen()->set_screen(
        vutest::screen(vutest::extents(0, 0, 80, 2), vutest::field("row=\"0\" column=\"10\" colspan=\"12\"", "name"))
            .toStdString());
    envelope.mutable_load_screen()->set_screen_id(1);
    return envelope;
}

Pb::UIEnvelope hideOf(quint32 windowId)
{
    Pb::UIEnvelope envelope;
    envelope.set_window_id(windowId);
    envelope.mutable_hide();
    return envelope;
}

Pb::UIEnvelope showOf(quint32 windowId)
{
    Pb::UIEnvelope envelope;
    envelope.set_window_id(windowId);
    envelope.mutable_show();
    return envelope;
}

} // namespace

class TestSessionPageHost : public QObject
{
    Q_OBJECT
private slots:
    void init() { ApplicationConnection::setClock({}); }
    void cleanup() { ApplicationConnection::setClock({}); }

    void pageComesToTheHostAndLeavesWithTheChannel_data();
    void pageComesToTheHostAndLeavesWithTheChannel();
    void hideAndShowGoThroughTheHost_data();
    void hideAndShowGoThroughTheHost();
};

void TestSessionPageHost::pageComesToTheHostAndLeavesWithTheChannel_data()
{
    QTest::addColumn<bool>("menuOpt");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QString>("closed");
    QTest::newRow("application: named by its menu entry, removed at once")
        << false << QStringLiteral("demos/student.opt")
        << QStringList { "title demos/student.opt", "new 1 \"Students\"", "add 1" } << QStringLiteral("remove 1");
    QTest::newRow("path the menu lacks: a page without a name")
        << false << QStringLiteral("demos/gone.opt") << QStringList { "title demos/gone.opt", "new 1 \"\"", "add 1" }
        << QStringLiteral("remove 1");
    QTest::newRow("menu option: a solo page, removed after a delay")
        << true << QStringLiteral("demos/student.opt")
        << QStringList { "title demos/student.opt", "new 1 \"Students\" solo", "add 1" }
        << QStringLiteral("remove 1 later");
}

// The session makes its form page through the host and puts it on the task bar; when the
// channel ends, the session gives the page back: an application's page goes with it, a
// menu option's solo page stays for the host's delayed removal.
void TestSessionPageHost::pageComesToTheHostAndLeavesWithTheChannel()
{
    QFETCH(bool, menuOpt);
    QFETCH(QString, path);
    QFETCH(QStringList, opened);
    QFETCH(QString, closed);

    RecordingHost host;
    host.titles.insert(QStringLiteral("demos/student.opt"), QStringLiteral("Students"));
    HostedSession rig(host);
    QVERIFY(rig.open(menuOpt));
    QVERIFY(rig.app->received().first().has_handshake());
    QVERIFY(host.calls.isEmpty());

    Pb::UIEnvelope envelope = screenOf(7);
    envelope.mutable_create_session()->set_app_name("student");
    envelope.mutable_create_session()->set_menupath(path.toStdString());
    QVERIFY(rig.send(envelope));
    QCOMPARE(host.calls, opened);
    QPointer<ClassicApplicationWidget> page = host.pages.value(0);
    QVERIFY(page);
    QCOMPARE(rig.page->getAppWidget(0), page.data());
    QVERIFY(page->getField(1, QStringLiteral("name")));
    QCOMPARE(page->isSoloApp(), menuOpt);

    host.calls.clear();
    rig.app->close();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.page, 5000);
    QCOMPARE(host.calls, QStringList { closed });
    if (menuOpt) {
        QVERIFY(page);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!page, 5000);
    }
}

void TestSessionPageHost::hideAndShowGoThroughTheHost_data()
{
    QTest::addColumn<bool>("menuOpt");
    QTest::addColumn<bool>("detached");
    QTest::addColumn<bool>("otherShown");
    QTest::addColumn<qint64>("gap");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("hidden and shown again: off the task bar and back on")
        << false << false << false << qint64(0) << QStringList { "remove 1", "add 1" };
    QTest::newRow("menu option: shown again stays off the task bar")
        << true << false << false << qint64(0) << QStringList { "remove 1" };
    QTest::newRow("another shown within 750 ms takes the attached page's place")
        << false << false << true << qint64(750) << QStringList { "remove 1", "reattach 2", "add 2" };
    QTest::newRow("another shown after 750 ms is only put on the task bar")
        << false << false << true << qint64(751) << QStringList { "remove 1", "add 2" };
    QTest::newRow("another shown within 750 ms takes the detached page's window itself")
        << false << true << true << qint64(700) << QStringList { "remove 1", "add 2" };
}

// Hiding a page takes it off the task bar; showing one puts it back, and the page of
// another session shown right after one was hidden takes the hidden one's place: the host
// brings it into the task bar's page area when the hidden page was there.
void TestSessionPageHost::hideAndShowGoThroughTheHost()
{
    QFETCH(bool, menuOpt);
    QFETCH(bool, detached);
    QFETCH(bool, otherShown);
    QFETCH(qint64, gap);
    QFETCH(QStringList, expected);
    qint64 now = 1000;
    ApplicationConnection::setClock([&now] { return now; });

    RecordingHost host;
    host.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));
    HostedSession first(host);
    HostedSession second(host);
    QVERIFY(first.open(menuOpt));
    QVERIFY(second.open(menuOpt));
    QVERIFY(first.send(screenOf(7)));
    QVERIFY(second.send(screenOf(7)));
    const QString solo = menuOpt ? QStringLiteral(" solo") : QString();
    QCOMPARE(host.calls, QStringList({ "new 1 \"\"" + solo, "add 1", "new 2 \"\"" + solo, "add 2" }));
    ClassicApplicationWidget* hidden = host.pages.value(0);
    if (detached) {
        hidden->setParent(nullptr, Qt::Window);
        hidden->setAttached(false);
        hidden->setGeometry(120, 90, 640, 300);
        hidden->show();
    }
    host.calls.clear();

    QVERIFY(first.send(hideOf(7)));
    now += gap;
    QVERIFY((otherShown ? second : first).send(showOf(7)));
    QCOMPARE(host.calls, expected);
    ClassicApplicationWidget* page = host.pages.value(otherShown ? 1 : 0);
    QVERIFY(page);
    QCOMPARE(page->isAttached(), !detached);
    if (detached)
        QCOMPARE(page->geometry(), hidden->geometry());
}

VU_TEST_MAIN(TestSessionPageHost)
#include "tst_sessionpagehost.moc"

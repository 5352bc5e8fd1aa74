#include "app/RunnerRig.h"

#include "classic/ApplicationConnection.h"
#include "classic/ClassicApplicationWidget.h"
#include "classic/SessionRig.h"
#include "connection/AppTranceiver.h"
#include "connection/ChannelTranceiver.h"
#include "dictedit/DictEditTaskWidget.h"
#include "peer/PeerChannelApp.h"
#include "peer/PeerDebugApp.h"
#include "peer/PeerDemoLauncher.h"
#include "peer/PeerDemoMenu.h"
#include "peer/PeerDictEditApp.h"
#include "peer/PeerTerminalApp.h"
#include "shell/AppPageRegistry.h"
#include "shell/MenuItemModel.h"
#include "shell/TaskManager.h"
#include "support/AllocationMeter.h"
#include "support/LogCapture.h"
#include "support/ModalAnswerer.h"
#include "support/TestMain.h"
#include "terminal/TerminalTaskWidget.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTimer>
#include <QtEndian>

#include <algorithm>

#include <memory>

#include <zlib.h>

namespace {

// A task page of a kind registered by the test: it takes the channel over as the real
// pages do and records what arrives on it.
class RecordingPage : public TaskPageWidget
{
    Q_OBJECT
public:
    RecordingPage(AppTranceiver* tranceiver, QWidget* parent, AppTranceiver::AppType type)
        : TaskPageWidget(parent)
        , m_type(type)
    {
        tranceiver->setParent(this);
        connect(tranceiver, &AppTranceiver::rawMessageRcvd, this,
                [this](const char* data, int length) { m_messages << QByteArray(data, length); });
        connect(tranceiver, &AppTranceiver::disconnected, this, &RecordingPage::disconnected);
    }
    AppTranceiver::AppType m_type;
    QList<QByteArray> m_messages;

signals:
    void disconnected();
};

void registerRecordingPages()
{
    for (AppTranceiver::AppType type : { AppTranceiver::TerminalApp, AppTranceiver::DictEditApp }) {
        AppPageRegistry::registerMaker(type, [type](AppTranceiver* tranceiver, MainWindow* window) -> TaskPageWidget* {
            return new RecordingPage(tranceiver, window, type);
        });
    }
}

// Looks, when a page reports its channel closed, whether the window already took it off
// the bar while it still lives.
class DisconnectWatch : public QObject
{
    Q_OBJECT
public:
    DisconnectWatch(TaskPageWidget* page, TaskManager* bar)
        : m_page(page)
        , m_bar(bar)
    {
    }
    bool m_seen = false;
    bool m_offBarWhileAlive = false;

public slots:
    void seen()
    {
        m_seen = true;
        m_offBarWhileAlive = m_page && !m_bar->findButtonFor(m_page);
    }

private:
    QPointer<TaskPageWidget> m_page;
    TaskManager* m_bar;
};

QByteArray classicHandshake()
{
    return PeerDebugApp::handshakeMessage(-1);
}

QByteArray screenMessage(quint32 pid = 4711)
{
    return QByteArray::fromStdString(vutest::fullScreenEnvelope(pid).SerializeAsString());
}

// A payload as qCompress writes it (a 4-byte big-endian size, then a zlib stream) of head
// followed by zeros zero bytes, deflated a megabyte at a time rather than from a copy of
// them all.
QByteArray compressedWithZeros(const QByteArray& head, quint32 zeros)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(head.size()) + zeros, out.data());
    z_stream stream {};
    if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK)
        return QByteArray();
    const QByteArray block(1024 * 1024, '\0');
    char buffer[64 * 1024];
    const auto feed = [&](const char* data, quint32 size, int flush) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        stream.avail_in = size;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, int(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
    };
    feed(head.constData(), quint32(head.size()), zeros == 0 ? Z_FINISH : Z_NO_FLUSH);
    for (quint32 left = zeros; left > 0;) {
        const quint32 size = qMin<quint32>(left, quint32(block.size()));
        left -= size;
        feed(block.constData(), size, left == 0 ? Z_FINISH : Z_NO_FLUSH);
    }
    deflateEnd(&stream);
    return out;
}

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(4711);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

Pb::UIEnvelope createSession(const char* appName, const char* path)
{
    Pb::UIEnvelope envelope;
    envelope.mutable_create_session()->set_app_name(appName);
    envelope.mutable_create_session()->set_menupath(path);
    return envelope;
}

} // namespace

// Application channels of the main window after a log-in against the scripted hub and
// menu server, with the local debug listener on.
class TestMainWindowChannels : public RunnerRig
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        initRigCase();
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }
    void cleanupTestCase() { cleanupRigCase(); }
    void init() { initRig(); }
    void cleanup()
    {
        m_debugApps.clear();
        cleanupRig();
        AppPageRegistry::registerBuiltIns();
    }

    void classicSessionPerChannel_data();
    void classicSessionPerChannel();
    void pagePerRegisteredKind_data();
    void pagePerRegisteredKind();
    void dictionaryPageWithUnsavedChangesOutlivesItsChannel();
    void garbageHandshakeAndStrayIds();
    void channelsPastTheBoundAreRefused();
    void lostHubEndsItsChannelsOnly();
    void compressedFrameOfAGoneChannelIsNotInflated_data();
    void compressedFrameOfAGoneChannelIsNotInflated();
    void passwordRelay_data();
    void passwordRelay();
    void standaloneDemosOpenTheirPages();

private:
    void logInWithDebugPort();
    // A scripted application on the hub's channel or the debug port.
    template<class App> std::unique_ptr<App> openApp(bool onHub, quint16 channelId);
    QList<TaskPageWidget*> pagesOnBar() const;

    MainWindow* window() const { return m_runner->mainWindow(); }

    quint16 m_debugPort = 0;
    std::vector<std::unique_ptr<PeerDebugApp>> m_debugApps;
};

void TestMainWindowChannels::logInWithDebugPort()
{
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    m_debugPort = probe.serverPort();
    probe.close();
    m_menu->setReleases({ { "ONLY", "The only release" } });
    m_runner = new Runner;
    m_runner->setQuitFunction([this] { ++m_quits; });
    m_runner->setArguments({ "vuclient", "--debugport", QString::number(m_debugPort) });
    QTRY_VERIFY(m_runner->loginDialog() && m_runner->loginDialog()->isVisible());
    logIn();
    QVERIFY(waitForMainWindow());
}

template<class App> std::unique_ptr<App> TestMainWindowChannels::openApp(bool onHub, quint16 channelId)
{
    if (onHub)
        return std::make_unique<App>(m_hub, channelId);
    m_debugApps.push_back(std::make_unique<PeerDebugApp>());
    if (!m_debugApps.back()->connectTo(m_debugPort))
        return nullptr;
    return std::make_unique<App>(m_debugApps.back().get());
}

QList<TaskPageWidget*> TestMainWindowChannels::pagesOnBar() const
{
    QList<TaskPageWidget*> pages;
    for (QAbstractButton* button : window()->taskManager()->displayedButtons()) {
        if (auto* page = qobject_cast<TaskPageWidget*>(button->property("page").value<QWidget*>()))
            pages << page;
    }
    return pages;
}

void TestMainWindowChannels::classicSessionPerChannel_data()
{
    QTest::addColumn<bool>("onHub");
    QTest::newRow("a hub channel opened twice makes one session") << true;
    QTest::newRow("a debug connection makes one session") << false;
}

void TestMainWindowChannels::classicSessionPerChannel()
{
    QFETCH(bool, onHub);
    logInWithDebugPort();
    vutest::LogCapture log;
    std::unique_ptr<PeerChannelApp> app = openApp<PeerChannelApp>(onHub, 5);
    QVERIFY(app);
    if (onHub) {
        // The hub names the channel by its full id; the client keeps the low 16 bits.
        m_hub->openChannel(65541);
        QTRY_COMPARE(log.countContaining(QtInfoMsg, "Channel 5  isConnected: true"), 2);
        QCOMPARE(window()->findChildren<ChannelTranceiver*>().size(), 1);
    } else {
        QTRY_COMPARE(log.countContaining(QtDebugMsg, "INCOMING!"), 1);
    }

    app->sendMessage(classicHandshake());
    Pb::UIEnvelope session = createSession("ARREG", "STU/REG.opt");
    app->sendMessage(QByteArray::fromStdString(session.SerializeAsString()));
    app->sendMessage(screenMessage());
    QTRY_COMPARE(window()->sessions().size(), 1);
    QTRY_COMPARE(pagesOnBar().size(), 1);
    QPointer<ApplicationConnection> connection = window()->sessions().first();
    QPointer<TaskPageWidget> page = pagesOnBar().first();
    QVERIFY(qobject_cast<ClassicApplicationWidget*>(page));
    QVERIFY(page->isAttached());
    QCOMPARE(connection->appName(), QStringLiteral("ARREG"));
    // The client answered the handshake on the same channel.
    QTRY_VERIFY(!app->receivedMessages().isEmpty());

    app->close();
    QTRY_VERIFY(!connection);
    QTRY_VERIFY(!page);
    QVERIFY(window()->sessions().isEmpty());
    QVERIFY(pagesOnBar().isEmpty());
    if (onHub) {
        QVERIFY(log.contains(QtInfoMsg, "Channel 5  isConnected: false"));
        QVERIFY(!window()->hubChannel(5));
    }
}

void TestMainWindowChannels::pagePerRegisteredKind_data()
{
    QTest::addColumn<bool>("onHub");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("recording");
    for (bool onHub : { true, false }) {
        const char* where = onHub ? "hub channel" : "debug port";
        QTest::addRow("terminal on the %s, registered page", where) << onHub << int(AppTranceiver::TerminalApp) << true;
        QTest::addRow("dictionary editor on the %s, registered page", where)
            << onHub << int(AppTranceiver::DictEditApp) << true;
        QTest::addRow("terminal on the %s, built-in page", where) << onHub << int(AppTranceiver::TerminalApp) << false;
        QTest::addRow("dictionary editor on the %s, built-in page", where)
            << onHub << int(AppTranceiver::DictEditApp) << false;
    }
}

void TestMainWindowChannels::pagePerRegisteredKind()
{
    QFETCH(bool, onHub);
    QFETCH(int, type);
    QFETCH(bool, recording);
    logInWithDebugPort();
    if (recording)
        registerRecordingPages();

    std::unique_ptr<PeerChannelApp> app;
    if (type == AppTranceiver::TerminalApp) {
        auto terminal = openApp<PeerTerminalApp>(onHub, 6);
        QVERIFY(terminal);
        terminal->sendHandshake();
        terminal->sendData("hello");
        app = std::move(terminal);
    } else {
        auto dictionary = openApp<PeerDictEditApp>(onHub, 6);
        QVERIFY(dictionary);
        dictionary->sendHandshake();
        app = std::move(dictionary);
    }
    QTRY_COMPARE(pagesOnBar().size(), 1);
    QPointer<TaskPageWidget> page = pagesOnBar().first();
    QVERIFY(page->isAttached());
    QCOMPARE(window()->taskManager()->pageStack()->currentWidget(), page.data());
    QVERIFY(window()->sessions().isEmpty());
    if (recording) {
        auto* recorded = qobject_cast<RecordingPage*>(page);
        QVERIFY(recorded);
        QCOMPARE(int(recorded->m_type), type);
        if (type == AppTranceiver::TerminalApp)
            QTRY_COMPARE(recorded->m_messages.size(), 1);
    } else if (type == AppTranceiver::TerminalApp) {
        QVERIFY(qobject_cast<TerminalTaskWidget*>(page));
    } else {
        QVERIFY(qobject_cast<DictEditTaskWidget*>(page));
    }

    // The page leaves the bar as the channel ends, and is deleted from the event loop.
    DisconnectWatch watch(page, window()->taskManager());
    QVERIFY(connect(page, SIGNAL(disconnected()), &watch, SLOT(seen())));
    app->close();
    QTRY_VERIFY(watch.m_seen);
    QVERIFY(watch.m_offBarWhileAlive);
    QTRY_VERIFY(!page);
    QVERIFY(pagesOnBar().isEmpty());
}

void TestMainWindowChannels::dictionaryPageWithUnsavedChangesOutlivesItsChannel()
{
    logInWithDebugPort();
    auto dictionary = openApp<PeerDictEditApp>(true, 6);
    dictionary->sendHandshake();
    dictedit::BeginDictionaryEdit edit;
    edit.set_dict_name("TERMS");
    *edit.add_dictionary_sources() = PeerDictEditApp::source(QStringLiteral("Current"), dictedit::DataSource::STRING,
                                                             true, QStringLiteral("FALL"));
    dictionary->sendBeginEdit(edit);
    QTRY_COMPARE(pagesOnBar().size(), 1);
    QPointer<TaskPageWidget> page = pagesOnBar().first();
    auto* definition = page->findChild<QPlainTextEdit*>(QStringLiteral("dataDefinitionEdit"));
    QTRY_COMPARE(definition->toPlainText(), QStringLiteral("FALL"));
    definition->setPlainText(QStringLiteral("SPRING"));

    // The channel ends on the change: the page stays on the bar and says what was lost.
    dictionary->close();
    QTRY_VERIFY(!page || page->findChild<QLabel*>(QStringLiteral("unsavedMessage")));
    QVERIFY2(page, "The page went with the change.");
    QVERIFY(page->findChild<QLabel*>(QStringLiteral("unsavedMessage"))
                ->text()
                .contains(QStringLiteral("saved: data source Current.")));
    QVERIFY(!window()->hubChannel(6));
    QCOMPARE(pagesOnBar(), QList<TaskPageWidget*> { page.data() });
    QCOMPARE(definition->toPlainText(), QStringLiteral("SPRING"));

    // Closed by the user, it goes as a page whose channel ended does.
    DisconnectWatch watch(page, window()->taskManager());
    QVERIFY(connect(page, SIGNAL(disconnected()), &watch, SLOT(seen())));
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("closeButton")), Qt::LeftButton);
    QVERIFY(watch.m_seen);
    QVERIFY(watch.m_offBarWhileAlive);
    QTRY_VERIFY(!page);
    QVERIFY(pagesOnBar().isEmpty());
}

void TestMainWindowChannels::garbageHandshakeAndStrayIds()
{
    logInWithDebugPort();
    vutest::LogCapture log;
    auto garbage = openApp<PeerChannelApp>(true, 7);
    garbage->sendMessage(QByteArray("\x08\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01 not an envelope", 28));
    QTRY_VERIFY(log.contains(QtCriticalMsg, "Unknown application type: 1"));
    QVERIFY(!window()->hubChannel(7));
    QVERIFY(pagesOnBar().isEmpty());

    // The peer goes on writing on the channel the client gave up, then closes it; data and
    // a close for ids never opened come too.
    garbage->sendMessage(classicHandshake());
    garbage->sendMessage(screenMessage());
    garbage->close();
    m_hub->sendChannelPayload(41, classicHandshake());
    m_hub->closeChannel(42);

    // The same id opened again works; its session is the proof that all of the above has
    // been read.
    auto again = openApp<PeerChannelApp>(true, 7);
    again->sendMessage(classicHandshake());
    again->sendMessage(screenMessage());
    QTRY_COMPARE(pagesOnBar().size(), 1);
    QCOMPARE(window()->sessions().size(), 1);
    QCOMPARE(window()->findChildren<ChannelTranceiver*>().size(), 1);
    QVERIFY(!window()->hubChannel(41));
    QVERIFY(!window()->hubChannel(42));
    QCOMPARE(log.countContaining(QtCriticalMsg, "Unknown application type:"), 1);
}

void TestMainWindowChannels::channelsPastTheBoundAreRefused()
{
    logInWithDebugPort();
    vutest::LogCapture log;
    // Channels the hub opens and leaves silent; each is kept past the wait for its first
    // message, which is not what this looks at.
    const auto openSilent = [this](quint16 id) {
        m_hub->openChannel(id);
        if (!QTest::qWaitFor([&] { return window()->hubChannel(id) != nullptr; }, 10000))
            return false;
        window()->hubChannel(id)->findChild<QTimer*>(QStringLiteral("handshakeTimer"))->stop();
        return true;
    };
    for (quint16 id = 1; id <= MainWindow::MaxHubChannels; ++id)
        QVERIFY2(openSilent(id), qPrintable(QString::number(id)));

    // One more is refused and logged, and what comes on it goes nowhere.
    const quint16 past = MainWindow::MaxHubChannels + 1;
    m_hub->openChannel(past);
    m_hub->sendChannelPayload(past, classicHandshake());
    m_hub->sendChannelPayload(past, screenMessage());
    const QString refusal = QStringLiteral("MainWindow::hubChannelState() - channel %1 refused: %2 channels are open "
                                           "on the hub link")
                                .arg(past)
                                .arg(MainWindow::MaxHubChannels);
    QTRY_VERIFY(log.contains(QtWarningMsg, refusal));
    // A channel that works, opened after it, proves all of that has been read.
    m_hub->closeChannel(1);
    std::unique_ptr<PeerChannelApp> app = openApp<PeerChannelApp>(true, 1);
    app->sendMessage(classicHandshake());
    app->sendMessage(screenMessage());
    QTRY_COMPARE(window()->sessions().size(), 1);
    QVERIFY(!window()->hubChannel(past));
    QCOMPARE(window()->findChildren<ChannelTranceiver*>().size(), MainWindow::MaxHubChannels);
    QCOMPARE(pagesOnBar().size(), 1);

    // With one closed, the next is taken.
    m_hub->closeChannel(2);
    QVERIFY(openSilent(past));
    QCOMPARE(log.countContaining(QtWarningMsg, "refused"), 1);
}

void TestMainWindowChannels::lostHubEndsItsChannelsOnly()
{
    logInWithDebugPort();
    registerRecordingPages();
    auto hubClassic = openApp<PeerChannelApp>(true, 5);
    hubClassic->sendMessage(classicHandshake());
    hubClassic->sendMessage(screenMessage(1));
    auto terminal = openApp<PeerTerminalApp>(true, 6);
    terminal->sendHandshake();
    auto debugClassic = openApp<PeerChannelApp>(false, 0);
    QVERIFY(debugClassic);
    debugClassic->sendMessage(classicHandshake());
    debugClassic->sendMessage(screenMessage(2));
    QTRY_COMPARE(pagesOnBar().size(), 3);
    QTRY_COMPARE(window()->sessions().size(), 2);
    QPointer<RecordingPage> terminalPage = window()->findChild<RecordingPage*>();
    QVERIFY(terminalPage);

    QPointer<MainWindow> kept = window();
    m_hub->dropConnection();
    QTRY_VERIFY(!terminalPage);
    QTRY_COMPARE(kept->sessions().size(), 1);
    QCOMPARE(kept->sessions().first()->processId(), 2u);
    QTRY_COMPARE(pagesOnBar().size(), 1);
    // Said with the log-in dialog the lost link brought back.
    QTRY_VERIFY_WITH_TIMEOUT(fieldsEnabled(), 10000);
    QList<QMessageBox*> boxes = m_runner->loginDialog()->findChildren<QMessageBox*>();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first()->icon(), QMessageBox::Critical);
    QCOMPARE(boxes.first()->text(), QStringLiteral("Connection Error"));
    QCOMPARE(boxes.first()->informativeText(), QStringLiteral("VU applications were closed due to lost connection."));
    QVERIFY(!boxes.first()->isModal());
    QVERIFY(boxes.first()->testAttribute(Qt::WA_DeleteOnClose));
    boxes.first()->close();
    QTRY_VERIFY(m_runner->loginDialog()->findChildren<QMessageBox*>().isEmpty());

    // Logged in again: new channels work, and the link lost with no channel open tells
    // nobody.
    logIn();
    QTRY_VERIFY_WITH_TIMEOUT(kept->isVisible() && kept->isEnabled(), 10000);
    QCOMPARE(m_runner->mainWindow(), kept.data());
    auto next = openApp<PeerChannelApp>(true, 5);
    next->sendMessage(classicHandshake());
    next->sendMessage(screenMessage(3));
    QTRY_COMPARE(kept->sessions().size(), 2);
    next->close();
    QTRY_COMPARE(kept->sessions().size(), 1);
    m_hub->dropConnection();
    QTRY_VERIFY_WITH_TIMEOUT(fieldsEnabled(), 10000);
    QVERIFY(m_runner->loginDialog()->findChildren<QMessageBox*>().isEmpty());
    QCOMPARE(kept->sessions().size(), 1);
}

void TestMainWindowChannels::compressedFrameOfAGoneChannelIsNotInflated_data()
{
    QTest::addColumn<bool>("wasOpen");
    QTest::newRow("a channel that was closed") << true;
    QTest::newRow("a channel never opened") << false;
}

void TestMainWindowChannels::compressedFrameOfAGoneChannelIsNotInflated()
{
    QFETCH(bool, wasOpen);
    logInWithDebugPort();
    registerRecordingPages();
    auto terminal = openApp<PeerTerminalApp>(true, 6);
    terminal->sendHandshake();
    QTRY_COMPARE(pagesOnBar().size(), 1);
    QPointer<RecordingPage> page = qobject_cast<RecordingPage*>(pagesOnBar().first());
    QVERIFY(page);
    const quint16 gone = 7;
    if (wasOpen) {
        auto closed = openApp<PeerChannelApp>(true, gone);
        QTRY_VERIFY(window()->hubChannel(gone));
        closed->close();
        QTRY_VERIFY(!window()->hubChannel(gone));
    }

    // 255 MiB of zeros for the gone channel take some 260 KB on the wire; beside them,
    // frames for it of as many bytes on the wire that inflate to about as many.
    QByteArray id(2, '\0');
    qToBigEndian<quint16>(gone, id.data());
    const QByteArray huge
        = PeerHub::frameBytes(PeerHub::Channel | PeerHub::CompressedFlag, compressedWithZeros(id, 255u << 20));
    const QByteArray small = PeerHub::compressedFrameBytes(PeerHub::Channel, id + randomBytes(huge.size()));
    QVERIFY2(huge.size() < 300 * 1024 && small.size() >= huge.size(), qPrintable(QString::number(huge.size())));
    // Between them the open channel gets its messages, one of them compressed.
    QByteArray longText;
    while (longText.size() < 100000)
        longText += "a terminal line that compresses well\r\n";
    const QList<QByteArray> messages { "before", longText, "after" };

    // The bytes allocated (the scripted hub's included, the same for both) from three frames
    // for the gone channel, each followed by a message for the open one, until the last
    // message is in: what the client inflated shows there, and no load on the machine
    // moves it.
    const auto cost = [&](const QByteArray& frame) -> qint64 {
        page->m_messages.clear();
        vutest::AllocationMeter meter;
        meter.start();
        for (const QByteArray& message : messages) {
            m_hub->sendRaw(frame);
            m_hub->sendChannelPayload(6, message, message.size() > 1000);
        }
        if (!QTest::qWaitFor([&] { return !page || page->m_messages.size() >= messages.size(); }, 120000))
            return -1;
        return meter.allocated();
    };
    const qint64 smallCost = cost(small);
    QVERIFY(smallCost >= 0);
    // Frames keep their order; the compressed one for the open channel came whole.
    QCOMPARE(page->m_messages, messages);
    const qint64 hugeCost = cost(huge);
    QVERIFY(hugeCost >= 0);
    QCOMPARE(page->m_messages, messages);
    qInfo() << "three frames of" << huge.size() << "bytes for a gone channel:" << hugeCost / 1024 << "KiB allocated; of"
            << small.size() << "bytes that inflate small:" << smallCost / 1024 << "KiB";
    QVERIFY(!window()->hubChannel(gone));
    QCOMPARE(pagesOnBar().size(), 1);
    if (!vutest::AllocationMeter::available())
        QSKIP("the bytes are counted through the sanitizer allocator: build with VU_SANITIZE");
    // Inflated, each huge frame would take 255 MiB at least.
    QVERIFY2(hugeCost <= smallCost + 32 * 1024 * 1024,
             qPrintable(QStringLiteral("%1 bytes against %2 bytes").arg(hugeCost).arg(smallCost)));
}

void TestMainWindowChannels::passwordRelay_data()
{
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("success with a message shows it") << true << "Changed."
                                                     << "Password Change Successful"
                                                     << "Changed.";
    QTest::newRow("success without a message says so") << true << ""
                                                       << "Password Change Successful"
                                                       << "Password changed as requested";
    QTest::newRow("failure shows the hub's reason") << false << "Too short."
                                                    << "Password Change Failed"
                                                    << "Too short.";
}

void TestMainWindowChannels::passwordRelay()
{
    QFETCH(bool, success);
    QFETCH(QString, message);
    QFETCH(QString, title);
    QFETCH(QString, text);
    logInWithDebugPort();
    QPointer<MainWindow> kept = window();

    // A result nobody asked for through the window shows nothing; the channel opened
    // after it proves it has been read.
    m_hub->sendPasswordChangeResult(true, "Stray.");
    m_hub->openChannel(8);
    QTRY_VERIFY(kept->hubChannel(8));
    QVERIFY(!QApplication::activeModalWidget());

    m_hub->setPasswordChangeAnswer(success, message);
    QString seenParent;
    vutest::ModalAnswerer answer([&](QWidget* modal) {
        seenParent = modal->parentWidget() ? modal->parentWidget()->objectName() : QString();
        vutest::ModalAnswerer::pressButton(modal, "OK");
    });
    QSignalSpy asked(m_hub, &PeerHub::passwordChangeReceived);
    QVERIFY(
        QMetaObject::invokeMethod(kept, "passwordChangeRequested", Q_ARG(QString, "secret"), Q_ARG(QString, "newer")));
    QTRY_VERIFY_WITH_TIMEOUT(answer.answered(), 10000);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().at(0).toString(), QStringLiteral("alice"));
    QCOMPARE(asked.first().at(1).toString(), QStringLiteral("secret"));
    QCOMPARE(asked.first().at(2).toString(), QStringLiteral("newer"));
    QCOMPARE(answer.seenTitle(), title);
    QCOMPARE(answer.seenText(), text);
    QCOMPARE(seenParent, QStringLiteral("MainWindow"));
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(m_runner->mainConnection()->password(), success ? QStringLiteral("newer") : QStringLiteral("secret"));

    // The pending change is spent: a second result shows nothing.
    // The channel opened after it proves it has been read.
    m_hub->sendPasswordChangeResult(true, "Late.");
    m_hub->openChannel(9);
    QTRY_VERIFY(kept->hubChannel(9));
    QVERIFY(!QApplication::activeModalWidget());
}

// The standalone server's demos, launched from its menu as a person would, each open
// their page on the task bar.
void TestMainWindowChannels::standaloneDemosOpenTheirPages()
{
    PeerDemoLauncher launcher(m_hub, m_menu);
    PeerDemoMenu::addDemos(launcher);
    PeerDemoMenu::setUp(*m_menu, launcher.menu());
    QSignalSpy launched(&launcher, &PeerDemoLauncher::launched);
    logInWithDebugPort();
    QTRY_VERIFY(!window()
                     ->menuModel()
                     ->match(QModelIndex(), MenuItemModel::PathRole, PeerDemoMenu::TerminalDemoPath, 1,
                             Qt::MatchExactly | Qt::MatchRecursive)
                     .isEmpty());

    const QString paths[]
        = { PeerDemoMenu::ClassicDemoPath, PeerDemoMenu::TerminalDemoPath, PeerDemoMenu::DictionaryDemoPath };
    for (const QString& path : paths)
        emit window()->menuOptionSelected(path);
    QTRY_COMPARE(launched.size(), 3);
    QTRY_COMPARE(pagesOnBar().size(), 3);
    QList<TaskPageWidget*> pages = pagesOnBar();
    QVERIFY(std::any_of(pages.begin(), pages.end(),
                        [](TaskPageWidget* page) { return qobject_cast<ClassicApplicationWidget*>(page); }));
    // The classic session found its entry's title in the menu.
    QCOMPARE(window()->sessions().size(), 1);
    QCOMPARE(window()->sessions().first()->menuTitle(), QStringLiteral("Student Records"));
    QVERIFY(std::any_of(pages.begin(), pages.end(),
                        [](TaskPageWidget* page) { return qobject_cast<TerminalTaskWidget*>(page); }));
    QVERIFY(std::any_of(pages.begin(), pages.end(),
                        [](TaskPageWidget* page) { return qobject_cast<DictEditTaskWidget*>(page); }));

    // Each demo's channel closed by the server takes its page along.
    for (const QList<QVariant>& launch : launched)
        qobject_cast<PeerChannelApp*>(launch.at(1).value<QObject*>())->close();
    QTRY_VERIFY(pagesOnBar().isEmpty());
    QTRY_VERIFY(window()->sessions().isEmpty());
}

VU_TEST_MAIN(TestMainWindowChannels)
#include "tst_mainwindowchannels.moc"

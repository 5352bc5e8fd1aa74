/*
 * Runs the settings manager against a scripted hub and menu server over a real local TLS link and
 * checks how the versioned settings file is listed, downloaded, merged, uploaded and deleted.
 * init() starts the hub, then the server, then the client, and cleanup() takes them down in the
 * opposite order. A test usually seeds files on the server, logs in, waits with settled() for the
 * cycle to end, and then compares the requests the server received with the manager's state.
 * Holding, failing or dropping answers lets a test stop a cycle at a chosen step. Dirty flags
 * decide the merge: changed values go up, unchanged ones follow the server.
 */
#include "base/BusyMouse.h"
#include "connection/HostInfo.h"
#include "connection/HubConnection.h"
#include "connection/MainConnection.h"
#include "peer/PeerCertificates.h"
#include "peer/PeerHub.h"
#include "peer/PeerMenuServer.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsManager.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

// The settings file kept in the user's server directory, synchronised through the
// client's TLS hub link with the scripted hub and menu server and its file store.
namespace {

// The hub's port is known only once it runs, so release() fills in the placeholder: port 5000
// would give "localhost:5000:r2". The ending r2 must match the release that startClient() picks.
const QString Release = QStringLiteral("localhost:%1:r2");
const QString OtherRelease = QStringLiteral("campus:4433:r1");

// Field numbers of the client's file requests.
enum : int
{
    FUpload = 5,
    FListing = 2010,
    FDownload = 2011,
    FDelete = 3003,
};

// Indented because the first-upload test compares these bytes directly with what the manager
// wrote.
QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// Bytes that are not valid JSON, or hold no object, give an empty object instead of an error. A
// test that checks for a missing member must therefore first make sure that the result is not
// empty.
QJsonObject parse(const QByteArray& bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

// All entries share one time. The default carries no zone and is read as local time, so it
// corresponds to a QDateTime built from the same date and time.
QJsonArray items(const QStringList& paths, const QString& time = QStringLiteral("2026-03-01T08:30:00"))
{
    QJsonArray array;
    for (const QString& path : paths)
        array.append(QJsonObject { { QStringLiteral("path"), path }, { QStringLiteral("time"), time } });
    return array;
}

QStringList paths(const SettingsManager::LaunchList& list)
{
    QStringList result;
    for (const SettingsManager::RecentLaunch& launch : list)
        result.append(launch.path);
    return result;
}

QJsonObject perRelease(const QString& release, const QJsonArray& array)
{
    return QJsonObject { { release, array } };
}

} // namespace

// The failures() table carries this type in a column, which QtTest stores in a QVariant. The
// declaration has to stand outside any namespace.
Q_DECLARE_METATYPE(PeerMenuServer::Kind)

class TestSettingsSync : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void freshAccountUploadsTheFirstVersion();
    void listedVersions_data();
    void listedVersions();
    void heldVersionWithNothingDirtyIsNotDownloaded();

    void otherReleasesAreCarriedOverUnchanged();
    void fileWithoutKeyMapperEmptiesACleanDoneKey();
    void firstDownloadWithoutThisReleaseUploadsLocalLists();

    void changeDuringUploadGoesOutNextCycle_data();
    void changeDuringUploadGoesOutNextCycle();
    void failures_data();
    void failures();
    void failedDeleteOnlyLogs();
    void answersFromBeforeAReconnectionAreDropped();
    void uploadCutOffByADroppedLinkGoesOutAgain_data();
    void uploadCutOffByADroppedLinkGoesOutAgain();
    void refusedUploadAfterAReconnectionGoesOutAgain();
    void unreadableFileChangesNothingHere_data();
    void unreadableFileChangesNothingHere();

    void pollingFollowsTheApplicationState();
    void activationWhileFailedOnlySetsTheInterval();
    void newerFileIsAppliedAtTheNextPoll();

    void listsSurviveARestartWithAnEmptiedLocalStore();

private:
    void startServer();
    void startClient();
    void stopClient();
    bool logIn();
    // Waits until the cycle in flight has ended.
    bool settled(SettingsManager::SyncState state = SettingsManager::Idle);
    void poll();
    void setApplicationState(Qt::ApplicationState state);
    QStringList requested(int field) const;
    // Another machine of the same user, with a local store of its own, logs in, makes its
    // change and leaves.
    void otherMachineChanges(const std::function<void(SettingsManager*)>& change);
    QList<Menu::File> settingsUploads() const;
    // Valid once init() has copied the hub's port into m_host; startClient() and the expected file
    // contents both rely on it.
    QString release() const { return Release.arg(m_host.port); }
    MainConnection* menu() const { return m_hub->mainConnection(); }

    // The shared instance, kept here for short access. stopClient() deletes it through
    // SettingsManager::m_instance, so it is gone after every stopClient().
    SettingsManager* m_manager = nullptr;
    std::unique_ptr<PeerHub> m_peerHub;
    std::unique_ptr<PeerMenuServer> m_server;
    std::unique_ptr<HubConnection> m_hub;
    // The hub links hold a pointer to this member, including the one of the second machine, so it
    // must stay in place while they exist.
    HostInfo m_host;
};

void TestSettingsSync::init()
{
    QSettings().clear();
    delete SettingsManager::m_instance;
    // The hub must be listening before its port can be read, and the authority must be trusted
    // before a client tries the TLS link. That fixes the order of the steps below.
    m_peerHub = std::make_unique<PeerHub>(PeerCertificates::CaSigned);
    QVERIFY(m_peerHub->start());
    PeerCertificates::trustAuthority();
    startServer();
    m_host.name = QStringLiteral("test");
    m_host.host = QStringLiteral("localhost");
    m_host.port = m_peerHub->port();
    startClient();
}

void TestSettingsSync::cleanup()
{
    // The client goes first, so neither the server nor the hub is taken away beneath a live link.
    stopClient();
    m_server.reset();
    m_peerHub.reset();
    PeerCertificates::untrustAuthority();
    QSettings().clear();
}

// Also called in the middle of a test to restart the server. Assigning the new object destroys the
// old one, and Qt drops the old connections with it, so payloads are not handled twice.
void TestSettingsSync::startServer()
{
    m_server = std::make_unique<PeerMenuServer>();
    connect(m_peerHub.get(), &PeerHub::menuPayloadReceived, m_server.get(), &PeerMenuServer::receivePayload);
    connect(m_server.get(), &PeerMenuServer::payloadReady, m_peerHub.get(), &PeerHub::sendMenuPayload);
    // The server is the context object, so this handler disappears with the server it was made
    // for. Each opening of the menu channel starts a fresh session.
    connect(m_peerHub.get(), &PeerHub::menuControlReceived, m_server.get(), [this](bool open) {
        if (open)
            m_server->resetSession();
    });
    m_server->setReleases(
        { { QStringLiteral("r1"), QStringLiteral("Live") }, { QStringLiteral("r2"), QStringLiteral("Test") } });
    // The client-port file goes up without a request id; its answer would only be dropped.
    m_server->setAnswerUploadsWithoutId(false);
}

// A client process as far as the settings are concerned: the manager and the hub link,
// whose menu connection is attached to the manager as the start-up controller does.
void TestSettingsSync::startClient()
{
    m_manager = SettingsManager::instance();
    // Comes before the menu connection is attached, so older local lists are already migrated when
    // the first cycle starts; one test reads them before logging in.
    m_manager->setReleaseKey(release());
    m_hub = std::make_unique<HubConnection>();
    m_manager->setMainConnection(menu());
    m_hub->m_hostInfo = &m_host;
    menu()->setCredentials(QStringLiteral("tester"), QStringLiteral("secret"));
    // Answers each release list, so the release is chosen again after a reconnection without any
    // help from the test.
    connect(menu(), &MainConnection::releaseListRcvd, this, [this](const MainConnection::ReleaseList& list) {
        for (const auto& entry : list) {
            if (entry.key == QLatin1String("r2"))
                menu()->setRelease(entry);
        }
    });
}

void TestSettingsSync::stopClient()
{
    // The link goes before the manager, so the attached menu connection ends while the manager
    // still exists. The local store is left alone, which makes a stop and a start a restart.
    m_hub.reset();
    delete SettingsManager::m_instance;
    m_manager = nullptr;
}

// Runs the event loop for at most 15 seconds until the menu connection stands. It does not wait
// for the first synchronisation, which is why tests call settled() next.
bool TestSettingsSync::logIn()
{
    m_hub->startConnection(true);
    return QTest::qWaitFor([this] { return menu()->state() == MainConnection::Connected; }, 15000);
}

// The condition is checked at once, so the cycle must already have begun when this is called. A
// poll or a local change moves the state on before it returns, so calling settled() right after
// one is enough. Tests that expect an error pass Failed.
bool TestSettingsSync::settled(SettingsManager::SyncState state)
{
    return QTest::qWaitFor(
        [this, state] {
            // The cycle's own requests are the only ones; when none waits, it has ended.
            return m_manager->syncState() == state && menu()->pendingRequests().isEmpty();
        },
        10000);
}

void TestSettingsSync::poll()
{
    // Fires the timer's signal by name, which runs the same path as a real expiry without waiting
    // for the interval. It works with the timer stopped as well, which the failure test for a
    // hidden application uses.
    QMetaObject::invokeMethod(m_manager->pollTimer(), "timeout");
}

void TestSettingsSync::setApplicationState(Qt::ApplicationState state)
{
    // Called directly so that the new interval and timer state are in place on return and can be
    // checked on the next line.
    QVERIFY(QMetaObject::invokeMethod(m_manager, "applicationStateChanged", Qt::DirectConnection,
                                      Q_ARG(Qt::ApplicationState, state)));
}

// Names come in the order of arrival, so comparing the whole list also checks order and number.
// For a listing the directory is returned instead of a file name.
QStringList TestSettingsSync::requested(int field) const
{
    QStringList names;
    for (const Menu::Envelope& envelope : m_server->receivedWith(field)) {
        switch (field) {
        case FDownload:
            names.append(QString::fromStdString(envelope.filerequest().filename()));
            break;
        case FDelete:
            names.append(QString::fromStdString(envelope.deletefile().filename()));
            break;
        case FUpload:
            // The client-port file shares this field but has no request id; counting it would add
            // an upload that the settings did not cause.
            if (envelope.file().has_request_id())
                names.append(QString::fromStdString(envelope.file().filename()));
            break;
        default:
            names.append(QString::fromStdString(envelope.fileinfodatarequest().directory()));
            break;
        }
    }
    return names;
}

// Like requested(FUpload), but returns the whole messages for tests that look at their flags or
// only count them.
QList<Menu::File> TestSettingsSync::settingsUploads() const
{
    QList<Menu::File> uploads;
    for (const Menu::Envelope& envelope : m_server->receivedWith(FUpload)) {
        if (envelope.file().has_request_id())
            uploads.append(envelope.file());
    }
    return uploads;
}

void TestSettingsSync::freshAccountUploadsTheFirstVersion()
{
    // Both changes are made before the login, so the first cycle starts with something to send. F9
    // is the default and is not a change, yet it must appear in the file, since there is no
    // earlier version to take it from.
    m_manager->updateCurrentSettings({ QStringLiteral("Default (Dark)"), QKeySequence(Qt::Key_F9) });
    m_manager->setPinnedLaunches({ { QStringLiteral("|ST|ST/ENROL"), QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6)) } });
    // With answers held back, the listing is still open while the wait cursor is checked.
    m_server->setHoldFileAnswers(true);
    QVERIFY(logIn());
    QTRY_COMPARE(m_server->heldCount(), 1);
    // The synchronisation runs in the background: no wait cursor for it.
    QVERIFY(!BusyMouse::instance()->isBusy(QStringLiteral("fileRequested")));
    // Holding is switched off before the held answer is let go; otherwise the answer to the upload
    // that follows would be held too and settled() would time out.
    m_server->setHoldFileAnswers(false);
    m_server->releaseHeld(false);
    QVERIFY(settled());

    const QList<Menu::Envelope> listings = m_server->receivedWith(FListing);
    QCOMPARE(listings.size(), 1);
    QCOMPARE(listings.at(0).fileinfodatarequest().directory(), std::string());
    // The file names begin with a dot, so the request has to ask for hidden files to see them.
    QVERIFY(listings.at(0).fileinfodatarequest().include_hidden());
    QCOMPARE(listings.at(0).fileinfodatarequest().filter(), std::string(".vudesktop_*"));
    QCOMPARE(requested(FDownload), QStringList());

    const QList<Menu::File> uploads = settingsUploads();
    QCOMPARE(uploads.size(), 1);
    QCOMPARE(uploads.at(0).filename(), std::string("/.vudesktop_0001"));
    // Overwriting is not requested, so a version written by another machine in the meantime makes
    // the server refuse the upload instead of losing that file.
    QVERIFY(!uploads.at(0).has_allow_overwrite());
    QVERIFY(uploads.at(0).has_allow_hidden() && uploads.at(0).allow_hidden());

    // The release without recent launches still gets an empty array. A later download can then
    // tell a known release with no entries from one the file does not mention.
    const QJsonObject expected {
        { QStringLiteral("keyMapper"), QJsonObject { { QStringLiteral("done"), QStringLiteral("F9") } } },
        { QStringLiteral("pinnedLaunches"),
          perRelease(release(), items({ QStringLiteral("|ST|ST/ENROL") }, QStringLiteral("2026-02-03T04:05:06"))) },
        { QStringLiteral("recentLaunches"), perRelease(release(), QJsonArray()) },
        { QStringLiteral("themeName"), QStringLiteral("Default (Dark)") },
    };
    // Indented JSON, members in key order, four blanks a level.
    QCOMPARE(m_server->fileContents(QStringLiteral("/.vudesktop_0001")), json(expected));
    // json() uses the same Qt writer as the expected text, so a comparison with it alone would not
    // fix the white space; this checks the line breaks and blanks literally.
    QVERIFY(m_server->fileContents(QStringLiteral("/.vudesktop_0001"))
                .contains("\n    \"keyMapper\": {\n        \"done\""));
    QCOMPARE(m_manager->fileVersion(), quint16(1));
    QVERIFY(!m_manager->isThemeNameDirty() && !m_manager->isKeyMapperDirty() && !m_manager->isRecentsDirty());
    QCOMPARE(m_server->violations(), QStringList());
}

// Versions are four hexadecimal digits, counted from 0001 to ffff and then again from 0001. The
// rows fix which of several files is the newest, which ones are removed and which number follows.
void TestSettingsSync::listedVersions_data()
{
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<bool>("dirty");
    QTest::addColumn<QString>("downloaded");
    QTest::addColumn<QStringList>("deleted");
    QTest::addColumn<QString>("uploaded");

    // Taken as plain numbers ffff would be newer. The gap is so large that 0003 is read as having
    // been written after the count started over.
    QTest::newRow("0003 and ffff: the numbers wrapped, 0003 is kept and ffff deleted")
        << QStringList { ".vudesktop_0003", ".vudesktop_ffff" } << false << "/.vudesktop_0003"
        << QStringList { "/.vudesktop_ffff" } << QString();
    // 0100 is too far from the start of the count to be taken as written after ffff, so the higher
    // number wins here.
    QTest::newRow("0100 and ffff: no wrap, ffff is kept")
        << QStringList { ".vudesktop_0100", ".vudesktop_ffff" } << false << "/.vudesktop_ffff"
        << QStringList { "/.vudesktop_0100" } << QString();
    // The suffix 0001x has five characters and is neither downloaded nor deleted; 000b beats 000a
    // in hexadecimal order.
    QTest::newRow("000a, 000b and 0001x: 000b is kept, 000a deleted, the long name ignored")
        << QStringList { ".vudesktop_000a", ".vudesktop_000b", ".vudesktop_0001x" } << false << "/.vudesktop_000b"
        << QStringList { "/.vudesktop_000a" } << QString();
    QTest::newRow("zzzz alone counts as no file: version 1 goes up")
        << QStringList { ".vudesktop_zzzz" } << false << QString() << QStringList() << "/.vudesktop_0001";
    // The suffix has the right length and ends in hexadecimal digits. A length check followed by a
    // lenient number conversion could let it through, so it has a row of its own.
    QTest::newRow("a signed suffix is no version either")
        << QStringList { ".vudesktop_+fff" } << false << QString() << QStringList() << "/.vudesktop_0001";
    // Zero is kept for "no version", so this file is not deleted as an old one either.
    QTest::newRow("0000 names no version and is left alone")
        << QStringList { ".vudesktop_0000", ".vudesktop_0002" } << false << "/.vudesktop_0002" << QStringList()
        << QString();
    // The count skips 0000 on its way round. The file ffff stays for now: it was the newest one
    // listed, and only older versions are deleted.
    QTest::newRow("after ffff the next upload is 0001")
        << QStringList { ".vudesktop_ffff" } << true << "/.vudesktop_ffff" << QStringList() << "/.vudesktop_0001";
    QTest::newRow("wrapped and dirty: 0004 follows 0003")
        << QStringList { ".vudesktop_0003", ".vudesktop_ffff" } << true << "/.vudesktop_0003"
        << QStringList { "/.vudesktop_ffff" } << "/.vudesktop_0004";
}

void TestSettingsSync::listedVersions()
{
    QFETCH(QStringList, listed);
    QFETCH(bool, dirty);
    QFETCH(QString, downloaded);
    QFETCH(QStringList, deleted);
    QFETCH(QString, uploaded);

    // All listed versions have the same contents, so which one was chosen shows in the requested
    // names and not in the theme.
    const QByteArray contents = json({ { QStringLiteral("themeName"), QStringLiteral("Server") } });
    for (const QString& name : listed)
        m_server->addFile(QLatin1Char('/') + name, contents);
    // This name fits the listing filter .vudesktop_*, so it can reach the client, which must
    // recognise that it is no version and leave it alone.
    m_server->addFile(QStringLiteral("/.vudesktop_notes.txt"), "not a settings file");
    // The new theme marks the settings dirty before the login, so the first cycle has to upload
    // after its download.
    if (dirty)
        m_manager->updateCurrentSettings({ QStringLiteral("Local"), QKeySequence(Qt::Key_F9) });

    QVERIFY(logIn());
    QVERIFY(settled());
    QCOMPARE(requested(FDownload), downloaded.isEmpty() ? QStringList() : QStringList { downloaded });
    QCOMPARE(requested(FDelete), deleted);
    QCOMPARE(requested(FUpload), uploaded.isEmpty() ? QStringList() : QStringList { uploaded });
    // Files that were ignored must still exist, just like the newest one; just the older versions
    // named in the row may be gone.
    for (const QString& name : listed) {
        const QString path = QLatin1Char('/') + name;
        QCOMPARE(m_server->hasFile(path), !deleted.contains(path));
    }
    QVERIFY(m_server->hasFile(QStringLiteral("/.vudesktop_notes.txt")));
    if (!uploaded.isEmpty()) {
        // A dirty local theme wins; a fresh account sends the local (empty) one.
        QCOMPARE(parse(m_server->fileContents(uploaded)).value(QStringLiteral("themeName")).toString(),
                 dirty ? QStringLiteral("Local") : QString());
    } else {
        QCOMPARE(SettingsManager::currentSettings().themeName, QStringLiteral("Server"));
    }
    QCOMPARE(m_server->violations(), QStringList());
}

void TestSettingsSync::heldVersionWithNothingDirtyIsNotDownloaded()
{
    m_server->addFile(QStringLiteral("/.vudesktop_0005"),
                      json({ { QStringLiteral("themeName"), QStringLiteral("A") } }));
    QVERIFY(logIn());
    QVERIFY(settled());
    QCOMPARE(m_manager->fileVersion(), quint16(5));
    // Forgets the requests of the login, so the counts below belong to the poll alone.
    m_server->clearReceived();

    poll();
    // The state changes within the poll itself. settled() depends on that, or it would see the old
    // Idle state and return too early.
    QCOMPARE(m_manager->syncState(), SettingsManager::Listing);
    QVERIFY(settled());
    QCOMPARE(m_server->countReceived(FListing), 1);
    QCOMPARE(m_server->countReceived(FDownload), 0);
    QCOMPARE(settingsUploads().size(), 0);
}

void TestSettingsSync::otherReleasesAreCarriedOverUnchanged()
{
    // The zone offset makes these times unlike the ones the manager writes. If it parsed and
    // rewrote other releases' entries, the comparison after the upload would fail.
    const QJsonArray otherPinned = items({ "|A|one", "|A|two" }, "2025-12-24T18:00:00+01:00");
    const QJsonArray otherRecents = items({ "|B|three" });
    const QJsonObject server {
        { "keyMapper", QJsonObject { { "done", "F1" }, { "extra", 7 } } },
        { "pinnedLaunches", QJsonObject { { OtherRelease, otherPinned }, { release(), items({ "|P|pinned" }) } } },
        { "recentLaunches", QJsonObject { { OtherRelease, otherRecents }, { release(), items({ "|R|recent" }) } } },
        { "themeName", "Server Theme" },
    };
    m_server->addFile(QStringLiteral("/.vudesktop_0007"), json(server));
    QSignalSpy themes(m_manager, &SettingsManager::themeNameUpdated);
    QVERIFY(logIn());
    QVERIFY(settled());
    QCOMPARE(paths(m_manager->pinnedLaunches()), QStringList { "|P|pinned" });
    QCOMPARE(paths(m_manager->recentLaunches()), QStringList { "|R|recent" });
    QCOMPARE(m_manager->recentLaunches().at(0).time, QDateTime(QDate(2026, 3, 1), QTime(8, 30)));
    QCOMPARE(SettingsManager::currentSettings().done, QKeySequence(Qt::Key_F1));
    QCOMPARE(QSettings().value(QStringLiteral("KeyMapper/done")).toString(), QStringLiteral("F1"));
    QCOMPARE(themes.count(), 1);
    QCOMPARE(QSettings().value(QStringLiteral("settings/themeName")).toString(), QStringLiteral("Server Theme"));
    // Applying a downloaded file must not mark anything dirty, or each download would cause
    // another upload.
    QCOMPARE(settingsUploads().size(), 0);

    m_manager->addRecentLaunch(QStringLiteral("|R|new"));
    QVERIFY(settled());
    QCOMPARE(requested(FUpload), QStringList { "/.vudesktop_0008" });
    const QJsonObject uploaded = parse(m_server->fileContents(QStringLiteral("/.vudesktop_0008")));
    QCOMPARE(uploaded.value("pinnedLaunches").toObject().value(OtherRelease).toArray(), otherPinned);
    QCOMPARE(uploaded.value("recentLaunches").toObject().value(OtherRelease).toArray(), otherRecents);
    const QJsonArray recents = uploaded.value("recentLaunches").toObject().value(release()).toArray();
    QCOMPARE(recents.size(), 2);
    QCOMPARE(recents.at(0).toObject().value("path").toString(), QStringLiteral("|R|new"));
    // Times are written in local time to the second, with no zone and no fraction, for example
    // 2026-03-01T08:30:00.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"))
                .match(recents.at(0).toObject().value("time").toString())
                .hasMatch());
    // The older entry went from text to a QDateTime and back; equality shows that nothing is lost
    // on that way.
    QCOMPARE(recents.at(1).toObject(), items({ "|R|recent" }).at(0).toObject());
    // Clean keys go back as downloaded.
    QCOMPARE(uploaded.value("keyMapper").toObject(), server.value("keyMapper").toObject());
    QCOMPARE(uploaded.value("themeName").toString(), QStringLiteral("Server Theme"));
}

void TestSettingsSync::fileWithoutKeyMapperEmptiesACleanDoneKey()
{
    m_server->addFile(QStringLiteral("/.vudesktop_0001"), json({ { "themeName", "T" } }));
    QVERIFY(logIn());
    QVERIFY(settled());
    // A key section missing from the file empties the Done key; it does not bring back the F9
    // default.
    QVERIFY(SettingsManager::currentSettings().done.isEmpty());

    m_manager->addRecentLaunch(QStringLiteral("|X|launched"));
    QVERIFY(settled());
    const QJsonObject uploaded = parse(m_server->fileContents(QStringLiteral("/.vudesktop_0002")));
    // parse() returns an empty object for a missing or broken file, and the check for the absent
    // section would then pass for the wrong reason.
    QVERIFY(!uploaded.isEmpty());
    QVERIFY(!uploaded.contains(QStringLiteral("keyMapper")));
    QCOMPARE(uploaded.value("themeName").toString(), QStringLiteral("T"));

    // The empty key is what the next start reads.
    stopClient();
    // With the manager gone this value has to come from the local store. An empty key that is
    // stored differs from no key at all, which would give F9.
    QVERIFY(SettingsManager::currentSettings().done.isEmpty());
}

void TestSettingsSync::firstDownloadWithoutThisReleaseUploadsLocalLists()
{
    // Older local lists, migrated when the release is chosen.
    stopClient();
    QSettings settings;
    settings.beginWriteArray(QStringLiteral("recentLaunches"), 2);
    for (int i = 0; i < 2; ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("path"), QStringLiteral("|old|%1").arg(i));
        settings.setValue(QStringLiteral("time"), quint64(1700000000 - 60 * i));
    }
    settings.endArray();
    // Written out before the new client reads the store; startClient() sets the release key, and
    // that is what triggers the migration.
    settings.sync();
    startClient();
    QCOMPARE(paths(m_manager->recentLaunches()), (QStringList { "|old|0", "|old|1" }));

    // The file knows this release among the pinned launches but not among the recent ones, where
    // just the other release appears.
    m_server->addFile(QStringLiteral("/.vudesktop_0004"),
                      json({ { "pinnedLaunches", perRelease(release(), items({ "|server|pinned" })) },
                             { "recentLaunches", perRelease(OtherRelease, items({ "|other|recent" })) } }));
    QVERIFY(logIn());
    QVERIFY(settled());
    QCOMPARE(paths(m_manager->recentLaunches()), (QStringList { "|old|0", "|old|1" }));
    // The two lists are treated as a pair: with this release missing from one of them, both local
    // lists are kept. The empty local pinned list then goes up in place of the server's.
    QCOMPARE(m_manager->pinnedLaunches().size(), 0);
    const QJsonObject uploaded = parse(m_server->fileContents(QStringLiteral("/.vudesktop_0005")));
    QCOMPARE(uploaded.value("recentLaunches").toObject().value(release()).toArray().size(), 2);
    QCOMPARE(uploaded.value("pinnedLaunches").toObject().value(release()).toArray(), QJsonArray());
    QCOMPARE(uploaded.value("recentLaunches").toObject().value(OtherRelease).toArray(), items({ "|other|recent" }));
}

void TestSettingsSync::changeDuringUploadGoesOutNextCycle_data()
{
    QTest::addColumn<bool>("uploadFails");
    QTest::newRow("the upload succeeds") << false;
    QTest::newRow("the upload fails") << true;
}

void TestSettingsSync::changeDuringUploadGoesOutNextCycle()
{
    QFETCH(bool, uploadFails);
    m_server->addFile(QStringLiteral("/.vudesktop_0001"), json({ { "themeName", "Old" } }));
    QVERIFY(logIn());
    QVERIFY(settled());

    m_server->setHoldFileAnswers(true);
    // Set up before the change, since the cycle starts as soon as the launch is added. The failure
    // waits for an upload, so the listing and the download before it still succeed.
    if (uploadFails)
        m_server->failNext(PeerMenuServer::Kind::Upload, QStringLiteral("Disk full"));
    m_manager->addRecentLaunch(QStringLiteral("|R|first"));
    // Listing, download: let them through one by one until the upload is out.
    for (int step = 0; step < 2; ++step) {
        QTRY_COMPARE(m_server->heldCount(), 1);
        m_server->releaseHeld(false);
    }
    QTRY_COMPARE(m_server->heldCount(), 1);
    QCOMPARE(m_manager->syncState(), SettingsManager::Uploading);
    // Passes the present Done key back unchanged. The downloaded file had no key section, so that
    // key is empty here, and writing F9 would make it dirty as well.
    m_manager->updateCurrentSettings({ QStringLiteral("New"), SettingsManager::currentSettings().done });
    QVERIFY(m_manager->isThemeNameDirty());
    m_server->setHoldFileAnswers(false);
    m_server->releaseHeld(false);
    QVERIFY(settled(uploadFails ? SettingsManager::Failed : SettingsManager::Idle));
    // The upload under way was put together before the theme changed, so its success must not
    // clear the theme's flag. The recent launches were in it and stay dirty only if it failed.
    QVERIFY(m_manager->isThemeNameDirty());
    QCOMPARE(m_manager->isRecentsDirty(), uploadFails);

    poll();
    QVERIFY(settled());
    // A successful first upload took version 2, so the second change goes out as 3. A failed one
    // stored nothing, and version 2 is still free.
    const QString last = uploadFails ? QStringLiteral("/.vudesktop_0002") : QStringLiteral("/.vudesktop_0003");
    const QJsonObject uploaded = parse(m_server->fileContents(last));
    QCOMPARE(uploaded.value("themeName").toString(), QStringLiteral("New"));
    QCOMPARE(uploaded.value("recentLaunches").toObject().value(release()).toArray().at(0).toObject().value("path"),
             QJsonValue(QStringLiteral("|R|first")));
    QCOMPARE(SettingsManager::currentSettings().themeName, QStringLiteral("New"));
    QVERIFY(!m_manager->isThemeNameDirty() && !m_manager->isRecentsDirty());
}

void TestSettingsSync::failures_data()
{
    QTest::addColumn<PeerMenuServer::Kind>("kind");
    QTest::addColumn<QString>("failDesc");
    // 1 scripts an answer whose success field is false and 2 one where it is true. -1 scripts no
    // failure at all: the file itself is empty and the real answer is the problem.
    QTest::addColumn<int>("success");
    QTest::addColumn<bool>("fileOnServer");
    QTest::addColumn<QString>("logLine");

    QTest::newRow("a refused listing") << PeerMenuServer::Kind::Listing << "Permission denied" << 1 << true
                                       << "SettingsManager: Could not fetch user directory. Permission denied";
    // A plain success carries no listing and no description, so the manager has to treat it as a
    // failure and supply a text of its own.
    QTest::newRow("a bare success in place of a listing")
        << PeerMenuServer::Kind::Listing << QString() << 2 << true
        << "SettingsManager: Could not fetch user directory. The server reported a failure.";
    QTest::newRow("a refused download") << PeerMenuServer::Kind::Download << "Busy" << 1 << true
                                        << "SettingsManager: Could not fetch settings file. Busy";
    QTest::newRow("an empty file for a real version")
        << PeerMenuServer::Kind::Download << QString() << -1 << true
        << "SettingsManager: Could not fetch settings file. The file is empty.";
    // There is no file on the server, so the cycle goes straight from the listing to the upload
    // and the refusal hits the first version.
    QTest::newRow("a refused upload") << PeerMenuServer::Kind::Upload << "Quota exceeded" << 1 << false
                                      << "SettingsManager: Could not send settings file. Quota exceeded";
}

void TestSettingsSync::failures()
{
    QFETCH(PeerMenuServer::Kind, kind);
    QFETCH(QString, failDesc);
    QFETCH(int, success);
    QFETCH(bool, fileOnServer);
    QFETCH(QString, logLine);

    const QByteArray contents = success < 0 ? QByteArray() : json({ { "themeName", "Server" } });
    if (fileOnServer)
        m_server->addFile(QStringLiteral("/.vudesktop_0002"), contents);
    if (success >= 0)
        m_server->failNext(kind, failDesc,
                           success == 1 ? PeerMenuServer::SuccessField::False : PeerMenuServer::SuccessField::True);
    m_manager->updateCurrentSettings({ QStringLiteral("Local"), QKeySequence(Qt::Key_F9) });
    m_manager->addRecentLaunch(QStringLiteral("|L|local"));
    // The spies start after the local changes, so any signal they record would come from the
    // failing cycle replacing local values.
    QSignalSpy recents(m_manager, &SettingsManager::recentsUpdated);
    QSignalSpy themes(m_manager, &SettingsManager::themeNameUpdated);

    vutest::LogCapture log;
    QVERIFY(logIn());
    QVERIFY(settled(SettingsManager::Failed));
    QVERIFY2(log.contains(QtWarningMsg, logLine), qPrintable(log.texts(QtWarningMsg).join('\n')));
    // Nothing local is replaced and nothing is lost.
    QCOMPARE(recents.count(), 0);
    QCOMPARE(themes.count(), 0);
    QCOMPARE(SettingsManager::currentSettings().themeName, QStringLiteral("Local"));
    QCOMPARE(paths(m_manager->recentLaunches()), QStringList { "|L|local" });
    QVERIFY(m_manager->isThemeNameDirty() && m_manager->isRecentsDirty());
    // The other failures happen before the upload step, and a cycle that fails early must not send
    // anything.
    QCOMPARE(settingsUploads().size(), kind == PeerMenuServer::Kind::Upload ? 1 : 0);

    // The next cycle leaves Failed.
    if (success < 0)
        m_server->addFile(QStringLiteral("/.vudesktop_0002"), json({ { "themeName", "Server" } }));
    // Failed is not final: the next poll starts a new cycle, and the dirty flags that were kept
    // make it send the local values.
    poll();
    QVERIFY(settled());
    // The new version follows the one on the server, 3 after 2. A refused first upload stored
    // nothing, so its number 1 is used again.
    const QString written = fileOnServer ? QStringLiteral("/.vudesktop_0003") : QStringLiteral("/.vudesktop_0001");
    QCOMPARE(parse(m_server->fileContents(written)).value("themeName").toString(), QStringLiteral("Local"));
}

void TestSettingsSync::failedDeleteOnlyLogs()
{
    // The older version holds just an empty object. Were it applied by mistake, the theme would
    // not be "Two" at the end.
    m_server->addFile(QStringLiteral("/.vudesktop_0001"), json({}));
    m_server->addFile(QStringLiteral("/.vudesktop_0002"), json({ { "themeName", "Two" } }));
    m_server->failNext(PeerMenuServer::Kind::Delete, QStringLiteral("Read-only"));
    vutest::LogCapture log;
    QVERIFY(logIn());
    QVERIFY(settled());
    QVERIFY(
        log.contains(QtWarningMsg, QStringLiteral("SettingsManager: Could not delete file .vudesktop_0001 Read-only")));
    QCOMPARE(SettingsManager::currentSettings().themeName, QStringLiteral("Two"));
    // The cycle still counts as complete: the newest version is held and the state is Idle,
    // although the old file could not be removed.
    QCOMPARE(m_manager->fileVersion(), quint16(2));
    QVERIFY(m_server->hasFile(QStringLiteral("/.vudesktop_0001")));
}

void TestSettingsSync::answersFromBeforeAReconnectionAreDropped()
{
    m_server->addFile(QStringLiteral("/.vudesktop_0001"), json({ { "themeName", "One" } }));
    QVERIFY(logIn());
    QVERIFY(settled());

    m_server->setHoldFileAnswers(true);
    m_manager->addRecentLaunch(QStringLiteral("|R|before"));
    // The local change has started a cycle whose listing is now stuck at the server, so the
    // connection is lost in the middle of it.
    QTRY_COMPARE(m_server->heldCount(), 1);
    QCOMPARE(m_manager->syncState(), SettingsManager::Listing);

    QSignalSpy connected(menu(), &MainConnection::connected);
    // Reports the menu server as gone while the hub link stays up. The old answer can therefore
    // still arrive later, which is the case under test.
    m_peerHub->sendMenuStatus(false, QStringLiteral("Menu server restarted"));
    QTRY_COMPARE(m_manager->syncState(), SettingsManager::NoConnection);
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 10000);
    // The new cycle's listing waits behind the old one.
    QTRY_COMPARE(m_server->heldCount(), 2);
    // Both listings have been received by now; the requests compared below are those that follow
    // their answers.
    m_server->clearReceived();

    vutest::LogCapture log;
    m_server->setHoldFileAnswers(false);
    // Lets go of the old answer and the new one together. The old one belongs to the abandoned
    // cycle and must not move the new one forward.
    m_server->releaseHeld(false);
    QVERIFY(settled());
    QCOMPARE(log.countContaining(QtInfoMsg, QStringLiteral("SettingsManager: Dropping a listing reply")), 1);
    // A single download shows that the dropped reply did not start a second one beside that of the
    // current cycle.
    QCOMPARE(requested(FDownload), QStringList { "/.vudesktop_0001" });
    QCOMPARE(requested(FUpload), QStringList { "/.vudesktop_0002" });
    QCOMPARE(paths(m_manager->recentLaunches()), QStringList { "|R|before" });
    QCOMPARE(log.countContaining(QtWarningMsg, QStringLiteral("SettingsManager")), 0);
    QCOMPARE(m_server->violations(), QStringList());
}

// Swaps in a second store path and a second instance, runs a whole client against the same server,
// and puts both back. The store's root is found by going up two levels from the settings file:
// root/organisation/application.conf gives root.
void TestSettingsSync::otherMachineChanges(const std::function<void(SettingsManager*)>& change)
{
    // Its own local store, in place of this process's while it runs.
    const QString ownStore = QFileInfo(QFileInfo(QSettings().fileName()).path()).path();
    QTemporaryDir otherStore;
    QVERIFY(otherStore.isValid());
    // Affects only QSettings objects created from now on, so it has to come before the other
    // manager is constructed.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, otherStore.path());
    SettingsManager* here = SettingsManager::m_instance;
    auto* other = new SettingsManager;
    // The manager of its process, attached to its menu connection as its start-up
    // controller does.
    SettingsManager::m_instance = other;
    {
        other->setReleaseKey(release());
        // Local to this block, so the link is closed before the other manager is deleted and
        // before this process's instance is put back.
        HubConnection hub;
        hub.m_hostInfo = &m_host;
        MainConnection* menu = hub.mainConnection();
        other->setMainConnection(menu);
        menu->setCredentials(QStringLiteral("tester"), QStringLiteral("secret"));
        connect(menu, &MainConnection::releaseListRcvd, menu, [menu](const MainConnection::ReleaseList& list) {
            for (const auto& entry : list) {
                if (entry.key == QLatin1String("r2"))
                    menu->setRelease(entry);
            }
        });
        hub.startConnection(true);
        const auto idle = [other, menu] {
            return other->syncState() == SettingsManager::Idle && menu->pendingRequests().isEmpty();
        };
        // Waits for the first cycle to finish, so that the change is made on top of the newest
        // file and not on an empty manager.
        QVERIFY(QTest::qWaitFor([&] { return menu->state() == MainConnection::Connected && idle(); }, 15000));
        change(other);
        // The flags are cleared only by an accepted upload, so this returns once the change is on
        // the server.
        QVERIFY(
            QTest::qWaitFor([&] { return !other->isRecentsDirty() && !other->isThemeNameDirty() && idle(); }, 10000));
    }
    // The pointer is put back before the delete, so it never names a destroyed manager. The path
    // is restored last, which keeps whatever the other manager writes until its end in its own
    // store.
    SettingsManager::m_instance = here;
    delete other;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ownStore);
}

void TestSettingsSync::uploadCutOffByADroppedLinkGoesOutAgain_data()
{
    QTest::addColumn<bool>("arrived");
    QTest::addColumn<quint16>("otherWrites");
    QTest::addColumn<quint16>("finalVersion");
    // Nothing was stored under version 2, so the other machine takes it and the repeated upload
    // becomes 3.
    QTest::newRow("the upload never reached the server") << false << quint16(2) << quint16(3);
    // Version 2 exists already although this client does not know it. The other machine builds on
    // it and writes 3, and the repeated upload becomes 4.
    QTest::newRow("the upload was stored, its answer lost") << true << quint16(3) << quint16(4);
}

void TestSettingsSync::uploadCutOffByADroppedLinkGoesOutAgain()
{
    QFETCH(bool, arrived);
    QFETCH(quint16, otherWrites);
    QFETCH(quint16, finalVersion);
    m_server->addFile(
        QStringLiteral("/.vudesktop_0001"),
        json({ { "themeName", "Old" }, { "recentLaunches", perRelease(release(), items({ "|R|old" })) } }));
    QVERIFY(logIn());
    QVERIFY(settled());
    QCOMPARE(m_manager->fileVersion(), quint16(1));

    // The change goes up; the link drops before the server's answer comes.
    m_server->setHoldFileAnswers(true);
    // The server will discard the next upload, as if the link had failed before it arrived. In the
    // other row the upload is stored and just its answer is held.
    if (!arrived)
        m_server->dropNext(PeerMenuServer::Kind::Upload);
    m_manager->updateCurrentSettings({ QStringLiteral("Mine"), SettingsManager::currentSettings().done });
    // Listing, download: let them through one by one until the upload is out.
    for (int step = 0; step < 2; ++step) {
        QTRY_COMPARE(m_server->heldCount(), 1);
        m_server->releaseHeld(false);
    }
    // Counts uploads received and not answers held, because a dropped upload never produces an
    // answer.
    QTRY_COMPARE(settingsUploads().size(), 1);
    QCOMPARE(m_manager->syncState(), SettingsManager::Uploading);
    QCOMPARE(m_server->hasFile(QStringLiteral("/.vudesktop_0002")), arrived);
    // Nothing is released here: the answer still held must not get through before the link is cut.
    m_server->setHoldFileAnswers(false);
    m_peerHub->dropConnection();
    QTRY_COMPARE(m_manager->syncState(), SettingsManager::NoConnection);
    // Unconfirmed, the change is still to be sent, and the version held is the server's.
    QVERIFY(m_manager->isThemeNameDirty());
    // Version 1 is the last one confirmed. Had the client counted its unconfirmed upload, it could
    // take version 2 as already applied and skip a download.
    QCOMPARE(m_manager->fileVersion(), quint16(1));

    // Meanwhile another machine launches a program, which writes the next version.
    otherMachineChanges([](SettingsManager* other) { other->addRecentLaunch(QStringLiteral("|R|elsewhere")); });
    QVERIFY(m_server->hasFile(SettingsFile::requestPath(otherWrites)));

    // The next connection sends the change on top of the other machine's version.
    m_server->clearReceived();
    QVERIFY(logIn());
    // Idle alone could be seen before the new cycle has done its work, so the version is part of
    // the condition.
    QTRY_VERIFY_WITH_TIMEOUT(
        m_manager->syncState() == SettingsManager::Idle && m_manager->fileVersion() == finalVersion, 10000);
    QCOMPARE(requested(FDownload), QStringList { SettingsFile::requestPath(otherWrites) });
    QCOMPARE(requested(FUpload), QStringList { SettingsFile::requestPath(finalVersion) });
    const QJsonObject newest = parse(m_server->fileContents(SettingsFile::requestPath(finalVersion)));
    // The merge goes by section: the theme is dirty here and comes from this machine, while the
    // recent launches are clean and come from the other one.
    QCOMPARE(newest.value("themeName").toString(), QStringLiteral("Mine"));
    QCOMPARE(newest.value("recentLaunches").toObject().value(release()).toArray().at(0).toObject().value("path"),
             QJsonValue(QStringLiteral("|R|elsewhere")));
    QCOMPARE(SettingsManager::currentSettings().themeName, QStringLiteral("Mine"));
    QCOMPARE(paths(m_manager->recentLaunches()), (QStringList { "|R|elsewhere", "|R|old" }));
    QVERIFY(!m_manager->isThemeNameDirty() && !m_manager->isRecentsDirty());

    // The version after that, written elsewhere from this one, keeps the change here too.
    QJsonObject later = newest;
    later.insert(QStringLiteral("recentLaunches"), perRelease(release(), items({ "|R|later" })));
    m_server->addFile(SettingsFile::requestPath(SettingsFile::next(finalVersion)), json(later));
    QSignalSpy themes(m_manager, &SettingsManager::themeNameUpdated);
    poll();
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->syncState() == SettingsManager::Idle
                                 && m_manager->fileVersion() == SettingsFile::next(finalVersion),
                             10000);
    QCOMPARE(SettingsManager::currentSettings().themeName, QStringLiteral("Mine"));
    // The theme in the file equals the one in use, so applying it must stay silent.
    QCOMPARE(themes.count(), 0);
    // A clean list is replaced as a whole by the server's, not merged with it, so both former
    // entries are gone.
    QCOMPARE(paths(m_manager->recentLaunches()), QStringList { "|R|later" });
}

void TestSettingsSync::refusedUploadAfterAReconnectionGoesOutAgain()
{
    m_server->addFile(QStringLiteral("/.vudesktop_0001"),
                      json({ { "pinnedLaunches", perRelease(release(), items({ "|P|old" })) } }));
    QVERIFY(logIn());
    QVERIFY(settled());

    // A program is pinned here; its listing and download go through, and then another
    // machine writes the version this one is about to write.
    m_server->setHoldFileAnswers(true);
    // Pinning starts a cycle at once. With answers held, the test can change the files between the
    // steps.
    m_manager->itemPinned(QStringLiteral("|P|mine"), QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    QTRY_COMPARE(m_server->heldCount(), 1);
    m_server->releaseHeld(false);
    QTRY_COMPARE(m_server->heldCount(), 1);
    // Added after the listing was answered, so the client still takes version 1 as the newest and
    // will try to write version 2, which now exists.
    m_server->addFile(QStringLiteral("/.vudesktop_0002"),
                      json({ { "pinnedLaunches", perRelease(release(), items({ "|P|elsewhere", "|P|old" })) } }));
    m_server->releaseHeld(false);
    // The upload is refused (the version exists); before the refusal comes, the menu
    // connection comes back with the session authenticated anew.
    QTRY_COMPARE(settingsUploads().size(), 1);
    QCOMPARE(m_manager->syncState(), SettingsManager::Uploading);
    QSignalSpy connected(menu(), &MainConnection::connected);
    // The hub link stays up, so the refusal that is still held can arrive after the menu
    // connection has been renewed.
    m_peerHub->sendMenuStatus(true);
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 10000);
    m_server->setHoldFileAnswers(false);
    m_server->releaseHeld(false);
    QVERIFY(settled());

    // The change is not lost: it stays here and goes out on top of the other machine's.
    QCOMPARE(paths(m_manager->pinnedLaunches()), (QStringList { "|P|mine", "|P|old" }));
    // The cycle after the reconnection may have sent the change already, or the flag may still be
    // set. Either is accepted, and one more poll then finishes the work.
    if (m_manager->isRecentsDirty()) {
        poll();
        QVERIFY(settled());
    }
    QVERIFY(!m_manager->isRecentsDirty());
    // Version 2 belongs to the other machine, so the repeated upload has to have moved on to 3.
    QVERIFY(m_server->hasFile(QStringLiteral("/.vudesktop_0003")));
    const QJsonArray pinned = parse(m_server->fileContents(QStringLiteral("/.vudesktop_0003")))
                                  .value("pinnedLaunches")
                                  .toObject()
                                  .value(release())
                                  .toArray();
    QCOMPARE(pinned.size(), 2);
    QCOMPARE(pinned.at(0).toObject().value("path").toString(), QStringLiteral("|P|mine"));
    QCOMPARE(pinned.at(1).toObject().value("path").toString(), QStringLiteral("|P|old"));
}

void TestSettingsSync::unreadableFileChangesNothingHere_data()
{
    const QByteArray whole = json({ { "keyMapper", QJsonObject { { "done", "F2" } } },
                                    { "pinnedLaunches", perRelease(release(), items({ "|P|server" })) },
                                    { "recentLaunches", perRelease(release(), items({ "|R|server" })) },
                                    { "themeName", "Server" } });
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("problem");
    // Half of an indented object lacks its closing brace, so it cannot parse. The expected text
    // ends at the colon because the parser's own message follows it.
    QTest::newRow("cut short") << whole.left(whole.size() / 2) << "The file is not valid JSON: ";
    QTest::newRow("not JSON") << QByteArray("themeName=Server\n") << "The file is not valid JSON: ";
    // This parses without an error, so the type of the top level needs a check and a message of
    // its own.
    QTest::newRow("JSON, but no object") << QByteArray("[\"themeName\", \"Server\"]")
                                         << "The file holds no JSON object.";
    QTest::newRow("empty") << QByteArray() << "The file is empty.";
}

void TestSettingsSync::unreadableFileChangesNothingHere()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, problem);
    // What this machine holds locally, unchanged by the user since it was stored.
    stopClient();
    {
        // Written while no manager exists, so the new one loads these values as stored and none of
        // them is dirty.
        QSettings settings;
        settings.setValue(QStringLiteral("settings/themeName"), QStringLiteral("Local"));
        settings.setValue(QStringLiteral("KeyMapper/done"), QKeySequence(Qt::Key_F5));
    }
    startClient();
    QCOMPARE(SettingsManager::currentSettings().themeName, QStringLiteral("Local"));
    m_server->addFile(QStringLiteral("/.vudesktop_0004"), contents);

    QSignalSpy themes(m_manager, &SettingsManager::themeNameUpdated);
    QSignalSpy recents(m_manager, &SettingsManager::recentsUpdated);
    vutest::LogCapture log;
    QVERIFY(logIn());
    QVERIFY(settled(SettingsManager::Failed));
    QVERIFY2(
        log.countContaining(QtWarningMsg, QStringLiteral("SettingsManager: Could not fetch settings file. ") + problem)
            == 1,
        qPrintable(log.texts(QtWarningMsg).join('\n')));
    // Compares the manager and the store, as a bad file must change neither. It is called after
    // the failure, after the polls and again after the upload.
    const auto localValuesStay = [this] {
        QCOMPARE(SettingsManager::currentSettings().themeName, QStringLiteral("Local"));
        QCOMPARE(SettingsManager::currentSettings().done, QKeySequence(Qt::Key_F5));
        QCOMPARE(QSettings().value(QStringLiteral("settings/themeName")).toString(), QStringLiteral("Local"));
        QCOMPARE(QSettings().value(QStringLiteral("KeyMapper/done")).toString(), QStringLiteral("F5"));
    };
    localValuesStay();
    QCOMPARE(themes.count(), 0);
    QCOMPARE(recents.count(), 0);
    QCOMPARE(settingsUploads().size(), 0);

    // Polling neither fetches it again nor writes over it while nothing changes here.
    poll();
    // The state returns to Idle: the unreadable version is remembered and, with nothing dirty, the
    // polls stop after the listing. The single download counted below is the one from the login.
    QVERIFY(settled());
    poll();
    QVERIFY(settled());
    QCOMPARE(m_server->countReceived(FDownload), 1);
    QCOMPARE(settingsUploads().size(), 0);
    QCOMPARE(m_server->fileContents(QStringLiteral("/.vudesktop_0004")), contents);
    localValuesStay();

    // A change here replaces it with everything this machine holds.
    m_manager->addRecentLaunch(QStringLiteral("|R|here"));
    QVERIFY(settled());
    // The number still follows the unreadable version, 5 after 4, so other machines see the new
    // file as the newer one.
    QCOMPARE(requested(FUpload), QStringList { "/.vudesktop_0005" });
    const QJsonObject uploaded = parse(m_server->fileContents(QStringLiteral("/.vudesktop_0005")));
    QCOMPARE(uploaded.value("themeName").toString(), QStringLiteral("Local"));
    // A clean section normally goes back as it was downloaded. There is no readable download here,
    // so the local key is sent although it did not change.
    QCOMPARE(uploaded.value("keyMapper").toObject().value("done").toString(), QStringLiteral("F5"));
    QCOMPARE(uploaded.value("recentLaunches").toObject().value(release()).toArray().size(), 1);
    QCOMPARE(themes.count(), 0);
    localValuesStay();
}

void TestSettingsSync::pollingFollowsTheApplicationState()
{
    QTimer* timer = m_manager->pollTimer();
    // An interval is drawn before there is a connection, but the timer does not run until the menu
    // connection stands.
    QVERIFY(timer->interval() >= 9000 && timer->interval() <= 10999);
    QVERIFY(!timer->isActive());
    QVERIFY(logIn());
    QVERIFY(settled());
    m_server->clearReceived();

    // Draws differ from one setting to the next; each must lie in its range.
    for (int round = 0; round < 20; ++round) {
        setApplicationState(Qt::ApplicationInactive);
        QVERIFY2(timer->interval() >= 40500 && timer->interval() <= 49499,
                 qPrintable(QString::number(timer->interval())));
        setApplicationState(Qt::ApplicationActive);
        QVERIFY2(timer->interval() >= 9000 && timer->interval() <= 10999,
                 qPrintable(QString::number(timer->interval())));
        QVERIFY(timer->isActive());
        // Activation starts a cycle only when none is running, so each round has to finish for the
        // count of 20 to hold.
        QVERIFY(settled());
    }
    // Each activation while idle ran a cycle at once.
    QCOMPARE(m_server->countReceived(FListing), 20);

    setApplicationState(Qt::ApplicationHidden);
    QVERIFY(!timer->isActive());
    // Going from hidden to inactive changes the state but does not restart the timer; it takes an
    // activation to do that.
    setApplicationState(Qt::ApplicationInactive);
    QVERIFY(!timer->isActive());
    setApplicationState(Qt::ApplicationSuspended);
    QVERIFY(!timer->isActive());

    // A lost menu connection stops the polling; a new one resumes it while active.
    setApplicationState(Qt::ApplicationActive);
    QVERIFY(settled());
    QSignalSpy connected(menu(), &MainConnection::connected);
    m_peerHub->sendMenuStatus(false, QStringLiteral("Menu server restarted"));
    QTRY_COMPARE(m_manager->syncState(), SettingsManager::NoConnection);
    QVERIFY(!timer->isActive());
    // Being active is not enough without a connection. The timer starts again only when the menu
    // connection is back, as checked below.
    setApplicationState(Qt::ApplicationActive);
    QVERIFY(!timer->isActive());
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 10000);
    QVERIFY(timer->isActive());
    QVERIFY(settled());
}

void TestSettingsSync::activationWhileFailedOnlySetsTheInterval()
{
    QVERIFY(logIn());
    QVERIFY(settled());
    // Hiding the application stops the timer, so the failure comes from the poll fired by hand and
    // no real expiry can interfere.
    setApplicationState(Qt::ApplicationHidden);
    m_server->failNext(PeerMenuServer::Kind::Listing, QStringLiteral("Gone"));
    poll();
    QVERIFY(settled(SettingsManager::Failed));
    m_server->clearReceived();

    // In the Failed state an activation draws the short interval but neither starts the timer nor
    // runs a cycle.
    setApplicationState(Qt::ApplicationInactive);
    setApplicationState(Qt::ApplicationActive);
    QVERIFY(m_manager->pollTimer()->interval() <= 10999);
    QVERIFY(!m_manager->pollTimer()->isActive());
    QCOMPARE(m_server->countReceived(FListing), 0);

    // A local change still runs one cycle; the next activation resumes polling.
    m_manager->addRecentLaunch(QStringLiteral("|R|x"));
    QVERIFY(settled());
    QCOMPARE(m_server->countReceived(FListing), 1);
    // The cycle brought the state back to Idle, but a cycle does not restart the timer by itself;
    // the activation that follows does.
    QVERIFY(!m_manager->pollTimer()->isActive());
    setApplicationState(Qt::ApplicationActive);
    QVERIFY(m_manager->pollTimer()->isActive());
}

void TestSettingsSync::newerFileIsAppliedAtTheNextPoll()
{
    QVERIFY(logIn());
    QVERIFY(settled());
    // The login on an empty account uploaded version 1, which the rest of the test builds on.
    QCOMPARE(m_manager->fileVersion(), quint16(1));

    // Another machine writes version 2 with another theme.
    QJsonObject elsewhere = parse(m_server->fileContents(QStringLiteral("/.vudesktop_0001")));
    elsewhere.insert(QStringLiteral("themeName"), QStringLiteral("Default (Dark)"));
    m_server->addFile(QStringLiteral("/.vudesktop_0002"), json(elsewhere));
    QSignalSpy themes(m_manager, &SettingsManager::themeNameUpdated);
    poll();
    QVERIFY(settled());
    QCOMPARE(themes.count(), 1);
    QCOMPARE(themes.at(0).at(0).toString(), QStringLiteral("Default (Dark)"));
    QCOMPARE(QSettings().value(QStringLiteral("settings/themeName")).toString(), QStringLiteral("Default (Dark)"));
    QCOMPARE(m_manager->fileVersion(), quint16(2));
    // The poll listed both versions, applied the newer one and had the older one deleted.
    QVERIFY(!m_server->hasFile(QStringLiteral("/.vudesktop_0001")));
}

void TestSettingsSync::listsSurviveARestartWithAnEmptiedLocalStore()
{
    QVERIFY(logIn());
    QVERIFY(settled());
    // Each change is allowed to settle before the next, so every one goes up in a cycle of its
    // own.
    m_manager->addRecentLaunch(QStringLiteral("|M|first"));
    QVERIFY(settled());
    m_manager->addRecentLaunch(QStringLiteral("|M|second"));
    QVERIFY(settled());
    m_manager->itemPinned(QStringLiteral("|M|pinned"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    QVERIFY(settled());
    const QStringList recents = paths(m_manager->recentLaunches());
    QCOMPARE(recents, (QStringList { "|M|second", "|M|first" }));

    stopClient();
    // Cleared after the client has stopped, so the new client can get the lists from the server
    // alone.
    QSettings().clear();
    // The server is started again too, from the files it kept.
    QTemporaryDir keep;
    const QString store = keep.filePath(QStringLiteral("files.dat"));
    QVERIFY(m_server->saveFiles(store));
    // Copied before startServer() replaces the server object, to compare with what the new one has
    // loaded. The user name must be the one given in startClient().
    const QMap<QString, QByteArray> files = m_server->files();
    startServer();
    QVERIFY(m_server->loadFiles(store));
    QCOMPARE(m_server->userFiles(QStringLiteral("tester")), files);
    startClient();
    // Shows that the new client really starts without lists, so the ones found after the login can
    // only have been downloaded.
    QVERIFY(m_manager->recentLaunches().isEmpty() && m_manager->pinnedLaunches().isEmpty());
    QSignalSpy updated(m_manager, &SettingsManager::recentsUpdated);
    QVERIFY(logIn());
    QVERIFY(settled());
    QVERIFY(updated.count() >= 1);
    QCOMPARE(paths(m_manager->recentLaunches()), recents);
    QCOMPARE(paths(m_manager->pinnedLaunches()), QStringList { "|M|pinned" });
    QCOMPARE(m_manager->pinnedLaunches().at(0).time, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    // The new server began counting at zero. One download and no upload show that restoring the
    // lists does not mark them as changed.
    QCOMPARE(m_server->countReceived(FDownload), 1);
    QCOMPARE(settingsUploads().size(), 0);
}

VU_TEST_MAIN(TestSettingsSync)
#include "tst_settingssync.moc"

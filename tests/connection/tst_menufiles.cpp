/*
 * Runs the remote file operations of MainConnection against a menu server inside the test process.
 * A request carries a requester, a cookie and an id; it waits in pendingRequests() under that id
 * until an answer with the same id brings the cookie back through one of the requester's
 * callbacks. Recorder is that requester, request() issues an operation of any kind, and MenuRig
 * holds the connection and the server. The server can hold, drop, reorder or refuse answers, which
 * is how the tests reach the rarer paths. The wait cursor is shared by the whole process and is
 * followed through BusyMouse, so init() resets it before every test.
 */
#include "MenuRig.h"

#include "base/BusyMouse.h"
#include "connection/AbstractRemoteFileWorker.h"
#include "connection/MenuItem.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"

#include <QObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using Kind = PeerMenuServer::Kind;
using Success = PeerMenuServer::SuccessField;

namespace {

// The key under which file requests turn on the wait cursor. Recorder::record() asks for the same
// key, so the two strings have to stay equal.
const QString FileBusy = QStringLiteral("fileRequested");

// A requester that records every answer it is given.
class Recorder : public QObject, public AbstractRemoteFileWorker
{
public:
    // One entry per callback. Fields that do not belong to the operation keep their empty values,
    // so a test can also check that no data came along.
    struct Answer
    {
        QString operation;
        QVariant cookie;
        QString error;
        // Tells a missing listing from an empty one: it is false only when the callback was given
        // a null pointer, while an empty folder gives true with no names.
        bool hasListing = false;
        QStringList names; // of a listing
        QByteArray data; // of a download
    };

    // Grows in step with busyAtAnswer, so the same index in both lists means the same answer.
    QList<Answer> answers;
    // Whether the wait cursor for file requests was on as each answer arrived.
    QList<bool> busyAtAnswer;
    // Runs inside the callback, after the answer is recorded.
    std::function<void()> onAnswer;

    // The names are copied out during the call, so nothing here depends on how long the listing
    // object lives.
    void fileRespInfoData(const QVariant& cookie, const Menu::FileInfoData* data, const QString& error) override
    {
        Answer answer { QStringLiteral("list"), cookie, error, data != nullptr, {}, {} };
        if (data) {
            for (const auto& info : data->fileinfo())
                answer.names.append(QString::fromLatin1(info.name().c_str()));
            // Sorted so that the tests can compare whole lists without relying on the order in
            // which the server walks its tree.
            answer.names.sort();
        }
        record(answer);
    }
    void fileRespDownload(const QVariant& cookie, const QByteArray& data, const QString& error) override
    {
        // Building the array from pointer and size makes a deep copy. The recorded bytes stay
        // valid even if the argument only wraps a buffer that is reused after the callback.
        record({ QStringLiteral("download"), cookie, error, false, {}, QByteArray(data.constData(), data.size()) });
    }
    void fileRespRename(const QVariant& cookie, const QString& error) override
    {
        record({ QStringLiteral("rename"), cookie, error, false, {}, {} });
    }
    void fileRespCopy(const QVariant& cookie, const QString& error) override
    {
        record({ QStringLiteral("copy"), cookie, error, false, {}, {} });
    }
    void fileRespDelete(const QVariant& cookie, const QString& error) override
    {
        record({ QStringLiteral("delete"), cookie, error, false, {}, {} });
    }
    void fileRespPrint(const QVariant& cookie, const QString& error) override
    {
        record({ QStringLiteral("print"), cookie, error, false, {}, {} });
    }
    void fileRespUpload(const QVariant& cookie, const QString& error) override
    {
        record({ QStringLiteral("upload"), cookie, error, false, {}, {} });
    }

private:
    // Common end of all callbacks. The answer is stored before onAnswer runs, so a hook that looks
    // at answers.size() already counts the answer it is called for.
    void record(const Answer& answer)
    {
        answers.append(answer);
        // Sampled while the callback is running, which shows whether the cursor was released
        // before or after the requester was told. A check made later by the test could not tell
        // the two apart.
        busyAtAnswer.append(BusyMouse::instance()->isBusy(QStringLiteral("fileRequested")));
        if (onAnswer)
            onAnswer();
    }
};

// Issues the request of one kind for path with the cookie.
void request(MainConnection& connection, Recorder* worker, Kind kind, const QVariant& cookie,
             const QString& path = QStringLiteral("/docs/report.txt"))
{
    // The arguments not passed in are fixed, and the tests rely on them: hidden files are left out
    // of listings, a rename goes to /docs/renamed.txt, a copy to /docs/copy.txt, and an upload
    // writes "new" with overwriting allowed. A new kind needs a case here, or its request is
    // silently not sent.
    switch (kind) {
    case Kind::Listing:
        connection.fileReqInfoData(worker, cookie, path, false, QString());
        break;
    case Kind::Download:
        connection.fileReqDownload(worker, cookie, path);
        break;
    case Kind::Rename:
        connection.fileReqRename(worker, cookie, path, QStringLiteral("/docs/renamed.txt"));
        break;
    case Kind::Copy:
        connection.fileReqCopy(worker, cookie, path, QStringLiteral("/docs/copy.txt"));
        break;
    case Kind::Delete:
        connection.fileReqDelete(worker, cookie, path);
        break;
    case Kind::Print:
        connection.fileReqPrint(worker, cookie, path, QStringLiteral("laser1"), QString());
        break;
    case Kind::Upload:
        connection.fileReqUpload(worker, cookie, path, QByteArray("new"), true, false);
        break;
    }
}

} // namespace

// initTestCase() must stay the first code here that sends a request, since it expects the ids to
// start at 1. Later tests compare ids only with each other.
class TestMenuFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void operationsAgainstTheServerTree_data();
    void operationsAgainstTheServerTree();
    void requestFieldsAsSent();
    void eachUserWorksInADirectoryOfTheirOwn();
    void failures_data();
    void failures();
    void answersOutOfOrder();
    void unknownRequestIds();
    void answersForADeletedRequester();
    void dataAnswerForAnotherKind();
    void requestFromInsideACallback();
    void busyCursor_data();
    void busyCursor();
    void busyCursorWithTwoRequests();
    void unansweredRequestDoesNotHoldTheCursor();
    void laterAnswerLeavesOnlyTheUnansweredTime();

private:
    // Replaced in init(), so each test and each data row gets its own connection, server and file
    // tree.
    QScopedPointer<MenuRig> m_rig;
};

// Uses a bare connection without a server or a log-in: the requests are still numbered, stored as
// pending and handed out through messageReady.
void TestMenuFiles::initTestCase()
{
    // The first request of the process carries id 1, the next 2, whatever the operation.
    MainConnection connection;
    // The connection above dies with this function, so the settings manager is left without a main
    // connection here.
    SettingsManager::instance()->setMainConnection(nullptr);
    QSignalSpy sent(&connection, &MainConnection::messageReady);
    Recorder worker;
    connection.fileReqDelete(&worker, QVariant(), QStringLiteral("/a"));
    connection.fileReqInfoData(&worker, QVariant(), QString(), true, QStringLiteral(".vudesktop_*"));
    // Both signals have been emitted by the time the calls return, so no waiting is needed.
    QCOMPARE(sent.count(), 2);
    Menu::Envelope first;
    Menu::Envelope second;
    // The signal carries the envelope as serialized bytes. Parsing them checks what would go over
    // the wire and not an object inside the connection.
    QVERIFY(first.ParseFromString(sent.at(0).at(0).toByteArray().toStdString()));
    QVERIFY(second.ParseFromString(sent.at(1).at(0).toByteArray().toStdString()));
    QCOMPARE(first.deletefile().request_id(), 1u);
    QCOMPARE(second.fileinfodatarequest().request_id(), 2u);
    QVERIFY(connection.pendingRequests().contains(1));
    // An entry is stored under its request id and keeps the path that was asked for. The second
    // request named no directory, so its name is empty.
    QCOMPARE(connection.pendingRequests().value(2).name, QString());
    QCOMPARE(connection.pendingRequests().value(2).type, MainConnection::PendingRequest::InfoData);
}

void TestMenuFiles::init()
{
    // The cursor state is a singleton, so a request left unanswered by one test would otherwise
    // still show as busy in the next.
    BusyMouse::instance()->p_reset();
    m_rig.reset(new MenuRig);
    // The signal hands over the menu tree as a raw pointer and these tests have no use for it, so
    // the handler deletes it. With the server as context object, the connection ends when the
    // server is destroyed.
    QObject::connect(&m_rig->connection, &MainConnection::menuReceived, &m_rig->server,
                     [](MenuItem* root) { delete root; });
    m_rig->server.setAnswerUploadsWithoutId(false);
    m_rig->server.addFile(QStringLiteral("/docs/report.txt"), QByteArray("quarterly figures"));
    // The name starts with a dot, so a listing of /docs made without hidden files must leave this
    // one out.
    m_rig->server.addFile(QStringLiteral("/docs/.hidden"), QByteArray("h"));
    m_rig->server.addFile(QStringLiteral("/notes.txt"), QByteArray("n"));
    m_rig->server.addDirectory(QStringLiteral("/docs/archive"));
    QVERIFY(m_rig->logIn());
    // Lets the messages that follow the log-in arrive first. A test that clears or counts the
    // received messages would otherwise see some of them mixed in with its own requests.
    QVERIFY(m_rig->waitForReceived(7));
}

// One row per kind, all on the success path. The operation column is the name Recorder gives to
// the callback, so an answer sent to the wrong callback fails the row.
void TestMenuFiles::operationsAgainstTheServerTree_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("operation");
    QTest::newRow("a listing of /docs") << int(Kind::Listing) << QStringLiteral("list");
    QTest::newRow("a download") << int(Kind::Download) << QStringLiteral("download");
    QTest::newRow("a rename") << int(Kind::Rename) << QStringLiteral("rename");
    QTest::newRow("a copy") << int(Kind::Copy) << QStringLiteral("copy");
    QTest::newRow("a delete") << int(Kind::Delete) << QStringLiteral("delete");
    QTest::newRow("a print") << int(Kind::Print) << QStringLiteral("print");
    QTest::newRow("an upload over an existing file") << int(Kind::Upload) << QStringLiteral("upload");
}

void TestMenuFiles::operationsAgainstTheServerTree()
{
    QFETCH(int, kind);
    QFETCH(QString, operation);
    Recorder worker;
    const QVariantMap cookie { { QStringLiteral("row"), 4 } };
    // A listing needs a folder, while the other kinds work on the file that init() put there.
    const QString path = kind == int(Kind::Listing) ? QStringLiteral("/docs") : QStringLiteral("/docs/report.txt");
    request(m_rig->connection, &worker, Kind(kind), cookie, path);
    // The entry exists as soon as the call returns. The event loop has not run since, so the
    // answer cannot have removed it yet.
    QCOMPARE(m_rig->connection.pendingRequests().size(), 1);

    QTRY_COMPARE(worker.answers.size(), 1);
    const Recorder::Answer answer = worker.answers.at(0);
    QCOMPARE(answer.operation, operation);
    // The cookie is compared as a whole map: it has to come back unchanged, whatever the requester
    // put into it.
    QCOMPARE(answer.cookie.toMap(), cookie);
    QCOMPARE(answer.error, QString());
    QVERIFY(m_rig->connection.pendingRequests().isEmpty());

    PeerMenuServer& server = m_rig->server;
    switch (Kind(kind)) {
    case Kind::Listing:
        QVERIFY(answer.hasListing);
        // /docs holds three entries. The subfolder is listed next to the file, and .hidden is
        // missing because request() does not ask for hidden files.
        QCOMPARE(answer.names, (QStringList { QStringLiteral("archive"), QStringLiteral("report.txt") }));
        break;
    case Kind::Download:
        QCOMPARE(answer.data, QByteArray("quarterly figures"));
        break;
    case Kind::Rename:
        QVERIFY(!server.hasFile(QStringLiteral("/docs/report.txt")));
        // The contents are compared as well as the names, since a rename that made an empty file
        // under the new name would otherwise pass.
        QCOMPARE(server.fileContents(QStringLiteral("/docs/renamed.txt")), QByteArray("quarterly figures"));
        break;
    case Kind::Copy:
        QVERIFY(server.hasFile(QStringLiteral("/docs/report.txt")));
        QCOMPARE(server.fileContents(QStringLiteral("/docs/copy.txt")), QByteArray("quarterly figures"));
        break;
    case Kind::Delete:
        QVERIFY(!server.hasFile(QStringLiteral("/docs/report.txt")));
        break;
    case Kind::Print:
        QCOMPARE(server.printJobs().size(), 1);
        QCOMPARE(server.printJobs().at(0).printer, QStringLiteral("laser1"));
        // request() passes an empty form type, which has to reach the server as a field that is
        // not set and not as an empty string.
        QVERIFY(!server.printJobs().at(0).formTypeSet);
        break;
    case Kind::Upload:
        // The file held "quarterly figures" before, so this also shows that the overwrite flag was
        // honoured.
        QCOMPARE(server.fileContents(QStringLiteral("/docs/report.txt")), QByteArray("new"));
        break;
    }
    // The server notes requests that break its rules even when it answers them, so a right answer
    // alone is not enough.
    QVERIFY(server.violations().isEmpty());
}

// The steps build on each other: the first user renames a file, a second user logs in and uploads,
// and then the first user returns. Finally the files of both are saved and loaded into a second
// server.
void TestMenuFiles::eachUserWorksInADirectoryOfTheirOwn()
{
    MainConnection& connection = m_rig->connection;
    PeerMenuServer& server = m_rig->server;
    // Asks for a folder and waits up to five seconds. On a timeout it returns a list holding "no
    // answer", so the comparison fails with a readable text instead of reading the first element
    // of an empty list.
    const auto listing = [&connection](const QString& folder) {
        Recorder worker;
        request(connection, &worker, Kind::Listing, QVariant(), folder);
        return QTest::qWaitFor([&worker] { return !worker.answers.isEmpty(); }, 5000) ? worker.answers.first().names
                                                                                      : QStringList { "no answer" };
    };
    // The old connection is dropped first so that the new credentials take effect in a fresh
    // log-in. The server object stays the same, and with it the files of each user.
    const auto logInAs = [this, &connection, &server](const QString& user) {
        server.dropConnection(QStringLiteral("next user"));
        connection.setCredentials(user, QStringLiteral("secret"));
        return m_rig->logIn();
    };
    Recorder worker;
    // Made as the user the rig logs in by default. That is "tester", since the renamed file shows
    // up again when that name logs in below.
    request(connection, &worker, Kind::Rename, QVariant());
    QTRY_COMPARE(worker.answers.size(), 1);

    // Another user starts with the tree the server was set up with, not with the first
    // user's changes; what they write stays theirs.
    QVERIFY(logInAs(QStringLiteral("other")));
    // /docs/report.txt is back under its first name, so this user did not get a copy of the first
    // user's changed tree.
    QCOMPARE(listing(QStringLiteral("/docs")), (QStringList { "archive", "report.txt" }));
    request(connection, &worker, Kind::Upload, QVariant(), QStringLiteral("/notes.txt"));
    QTRY_COMPARE(worker.answers.size(), 2);
    QCOMPARE(server.fileContents(QStringLiteral("/notes.txt")), QByteArray("new"));

    QVERIFY(logInAs(QStringLiteral("tester")));
    QCOMPARE(listing(QStringLiteral("/docs")), (QStringList { "archive", "renamed.txt" }));
    // Without a user name, fileContents() reads the tree of the user who is logged in. The same
    // path gave "new" for the other user a few steps earlier and gives "n" here.
    QCOMPARE(server.fileContents(QStringLiteral("/notes.txt")), QByteArray("n"));

    // Kept across a restart of the server, each user's own.
    QTemporaryDir keep;
    const QString store = keep.filePath(QStringLiteral("files.dat"));
    QVERIFY(server.saveFiles(store));
    // A second server that has only the stored file to go by, so whatever it knows about the users
    // came from the save.
    PeerMenuServer restarted;
    QVERIFY(restarted.loadFiles(store));
    QCOMPARE(restarted.userFiles(QStringLiteral("tester")), server.userFiles(QStringLiteral("tester")));
    QCOMPARE(restarted.userFiles(QStringLiteral("other")).value(QStringLiteral("/notes.txt")), QByteArray("new"));
    QVERIFY(restarted.userFiles(QStringLiteral("tester")).contains(QStringLiteral("/docs/renamed.txt")));
    // A user who has never logged in has no files of their own yet, not even the starting tree.
    QVERIFY(restarted.userFiles(QStringLiteral("newcomer")).isEmpty());
    QVERIFY(server.violations().isEmpty());
}

// Sends ten requests in a fixed order and then inspects each envelope by its index, so adding or
// moving a request shifts the indexes used below.
void TestMenuFiles::requestFieldsAsSent()
{
    Recorder worker;
    MainConnection& connection = m_rig->connection;
    // Removes the log-in traffic, which makes the listing request below the message at index 0.
    m_rig->server.clearReceived();
    vutest::LogCapture log;
    // The order matters to the server too: the rename creates /n2.txt, the copy needs it to make
    // /n3.txt, and the delete needs /n3.txt. In another order some of these would fail, and the
    // final check for errors with them.
    connection.fileReqInfoData(&worker, QVariant(), QString(), false, QString());
    connection.fileReqDownload(&worker, QVariant(), QStringLiteral("/notes.txt"));
    connection.fileReqPrint(&worker, QVariant(), QStringLiteral("/notes.txt"), QStringLiteral("laser1"),
                            QStringLiteral("WIDE"));
    connection.fileReqPrint(&worker, QVariant(), QStringLiteral("/notes.txt"), QString(), QString());
    connection.fileReqUpload(&worker, QVariant(), QStringLiteral("/up1"), QByteArray(), false, false);
    connection.fileReqUpload(&worker, QVariant(), QStringLiteral("/up2"), QByteArray("x"), true, false);
    connection.fileReqUpload(&worker, QVariant(), QStringLiteral("/.up3"), QByteArray("y"), false, true);
    connection.fileReqRename(&worker, QVariant(), QStringLiteral("/notes.txt"), QStringLiteral("/n2.txt"));
    connection.fileReqCopy(&worker, QVariant(), QStringLiteral("/n2.txt"), QStringLiteral("/n3.txt"));
    connection.fileReqDelete(&worker, QVariant(), QStringLiteral("/n3.txt"));
    QVERIFY(m_rig->waitForReceived(10));
    QTRY_COMPARE(worker.answers.size(), 10);

    const QList<Menu::Envelope> sent = m_rig->server.received();
    // One process-wide counter: consecutive ids across every kind of request.
    const quint32 first = sent.at(0).fileinfodatarequest().request_id();
    // If the listing had id 40, the download would have 41 and the delete, nine requests later,
    // 49. A counter per kind would break this.
    QCOMPARE(sent.at(1).filerequest().request_id(), first + 1);
    QCOMPARE(sent.at(9).deletefile().request_id(), first + 9);

    const Menu::FileInfoDataRequest& listing = sent.at(0).fileinfodatarequest();
    // The has_ functions tell whether a field was sent at all. The directory and filter were empty
    // and the hidden flag false, yet all three have to be present.
    QVERIFY(listing.has_directory() && listing.has_include_hidden() && listing.has_filter());
    QVERIFY(!sent.at(1).filerequest().has_for_display());
    QCOMPARE(sent.at(2).printfile().formtype(), std::string("WIDE"));
    // The two optional texts of a print differ: an empty form type is left out, while an empty
    // printer name is still sent.
    QVERIFY(!sent.at(3).printfile().has_formtype());
    QVERIFY(sent.at(3).printfile().has_printer());
    // The upload of /up1 has no bytes, but the field must be there so that the server creates an
    // empty file.
    QVERIFY(sent.at(4).file().has_file());
    // Each flag is sent only when it is true: /up1 carries neither, /up2 only the overwrite flag
    // and /.up3 only the hidden flag. A false value must be absent and not sent as false.
    QVERIFY(!sent.at(4).file().has_allow_overwrite());
    QVERIFY(!sent.at(4).file().has_allow_hidden());
    QVERIFY(sent.at(5).file().allow_overwrite());
    QVERIFY(!sent.at(5).file().has_allow_hidden());
    QVERIFY(!sent.at(6).file().has_allow_overwrite());
    QVERIFY(sent.at(6).file().allow_hidden());
    QVERIFY(!sent.at(7).renamefile().has_allow_hidden() && !sent.at(7).renamefile().has_allow_overwrite());
    QVERIFY(!sent.at(8).copyfile().has_allow_hidden() && !sent.at(8).copyfile().has_allow_overwrite());

    // The quotation marks inside the expected texts come from QDebug, which puts them around each
    // QString it prints.
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("RENAME: \"/notes.txt\" \"/n2.txt\"")));
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("COPY: \"/n2.txt\" \"/n3.txt\"")));
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("DELETE: \"/n3.txt\"")));
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("PRINT: \"/notes.txt\" \"laser1\" \"WIDE\"")));
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("UPLOAD: \"/up2\"")));
    // The size is that of /notes.txt, which init() filled with the single byte "n".
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("-=> -=> -=> download completed. size: 1")));
    for (const Recorder::Answer& answer : qAsConst(worker.answers))
        QVERIFY2(answer.error.isEmpty(), qPrintable(answer.operation + QLatin1String(": ") + answer.error));
    QVERIFY(m_rig->server.violations().isEmpty());
}

// Each row gives the reason and success flag of the server's reply, then the error the requester
// should see. A reason counts as failure whatever the flag says; without one, the outcome depends
// on the flag and on the kind of request.
void TestMenuFiles::failures_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("failDesc");
    QTest::addColumn<int>("success");
    QTest::addColumn<QString>("expectedError");

    // Expected where a request failed but the server gave no reason. A requester recognises
    // failure by a text that is not empty, so an empty one would look like success.
    const QString generic = QStringLiteral("The server reported a failure.");
    QTest::newRow("a refused listing gives no listing and the reason")
        << int(Kind::Listing) << QStringLiteral("Permission denied") << int(Success::False)
        << QStringLiteral("Permission denied");
    QTest::newRow("a listing answered without a reason is still a failure")
        << int(Kind::Listing) << QString() << int(Success::Absent) << generic;
    // A download or listing succeeds only by delivering its data. A plain operation response
    // brings none, so even success true has to be reported as a failure.
    QTest::newRow("a download answered by a bare success flag is a failure")
        << int(Kind::Download) << QString() << int(Success::True) << generic;
    QTest::newRow("a refused download gives empty data and the reason")
        << int(Kind::Download) << QStringLiteral("No such file") << int(Success::False)
        << QStringLiteral("No such file");
    QTest::newRow("a rename refused with a reason")
        << int(Kind::Rename) << QStringLiteral("File exists") << int(Success::False) << QStringLiteral("File exists");
    QTest::newRow("a copy refused without a reason") << int(Kind::Copy) << QString() << int(Success::False) << generic;
    // The reason wins over the flag: with "Busy" and success true, the requester still gets
    // "Busy".
    QTest::newRow("a delete with a reason despite success true")
        << int(Kind::Delete) << QStringLiteral("Busy") << int(Success::True) << QStringLiteral("Busy");
    // For operations that return no data, a missing flag is not a refusal. Only an explicit false
    // or a reason makes them fail, which is why the expected error is empty here.
    QTest::newRow("a print answered with no success field and no reason succeeds")
        << int(Kind::Print) << QString() << int(Success::Absent) << QString();
    QTest::newRow("an upload refused without a reason")
        << int(Kind::Upload) << QString() << int(Success::False) << generic;
}

void TestMenuFiles::failures()
{
    QFETCH(int, kind);
    QFETCH(QString, failDesc);
    QFETCH(int, success);
    QFETCH(QString, expectedError);

    Recorder worker;
    // Has to be set before the request goes out, because it applies to the next request of that
    // kind.
    m_rig->server.failNext(Kind(kind), failDesc, Success(success));
    request(m_rig->connection, &worker, Kind(kind), QStringLiteral("cookie"));
    QTRY_COMPARE(worker.answers.size(), 1);
    const Recorder::Answer answer = worker.answers.at(0);
    QCOMPARE(answer.cookie.toString(), QStringLiteral("cookie"));
    QCOMPARE(answer.error, expectedError);
    // A refused listing arrives as a null pointer, which is not the same as an empty folder. For
    // the other kinds this holds anyway.
    QVERIFY(!answer.hasListing);
    QVERIFY(answer.data.isEmpty());
    // A failed request is finished as well. If it stayed pending, it could keep the wait cursor
    // on.
    QVERIFY(m_rig->connection.pendingRequests().isEmpty());
    // Nothing changed on the server.
    QVERIFY(m_rig->server.hasFile(QStringLiteral("/docs/report.txt")));
}

// Answers have to be matched by id and not by arrival. Each request gets its own number as cookie,
// so a mix-up shows as a wrong number.
void TestMenuFiles::answersOutOfOrder()
{
    Recorder worker;
    PeerMenuServer& server = m_rig->server;
    server.setHoldFileAnswers(true);
    request(m_rig->connection, &worker, Kind::Listing, 1, QStringLiteral("/docs"));
    request(m_rig->connection, &worker, Kind::Download, 2, QStringLiteral("/notes.txt"));
    request(m_rig->connection, &worker, Kind::Delete, 3, QStringLiteral("/docs/report.txt"));
    request(m_rig->connection, &worker, Kind::Rename, 4, QStringLiteral("/missing"));
    // All four answers must be waiting on the server before the release, or there would be nothing
    // to reorder.
    QTRY_COMPARE(server.heldCount(), 4);
    QCOMPARE(m_rig->connection.pendingRequests().size(), 4);
    // With true, the held answers go out last first: the requests 1, 2, 3, 4 are answered as 4, 3,
    // 2, 1.
    server.releaseHeld(true);
    QTRY_COMPARE(worker.answers.size(), 4);

    QCOMPARE(worker.answers.at(0).operation, QStringLiteral("rename"));
    QCOMPARE(worker.answers.at(0).cookie.toInt(), 4);
    // One refused request among the others must keep its error to itself; the delete answered next
    // has none.
    QCOMPARE(worker.answers.at(0).error, QStringLiteral("No such file: /missing"));
    QCOMPARE(worker.answers.at(1).operation, QStringLiteral("delete"));
    QCOMPARE(worker.answers.at(1).cookie.toInt(), 3);
    QCOMPARE(worker.answers.at(1).error, QString());
    QCOMPARE(worker.answers.at(2).operation, QStringLiteral("download"));
    QCOMPARE(worker.answers.at(2).cookie.toInt(), 2);
    QCOMPARE(worker.answers.at(2).data, QByteArray("n"));
    QCOMPARE(worker.answers.at(3).operation, QStringLiteral("list"));
    QCOMPARE(worker.answers.at(3).cookie.toInt(), 1);
    // The listing was made before the delete ran on the server.
    QVERIFY(worker.answers.at(3).names.contains(QStringLiteral("report.txt")));
    QVERIFY(m_rig->connection.pendingRequests().isEmpty());
}

void TestMenuFiles::unknownRequestIds()
{
    Recorder worker;
    // An ordinary request, answered in full, supplies an id that was valid once and is used again
    // further down.
    request(m_rig->connection, &worker, Kind::Delete, 1, QStringLiteral("/notes.txt"));
    QTRY_COMPARE(worker.answers.size(), 1);
    vutest::LogCapture log;

    Menu::Envelope envelope;
    // One envelope carries three answers, and each part is handled and dropped on its own. The id
    // is far above what the counter reaches in these tests.
    envelope.mutable_fileinfodata()->set_request_id(999999);
    envelope.mutable_file()->set_request_id(999999);
    envelope.mutable_fileoperationresponse()->set_request_id(999999);
    m_rig->server.sendEnvelope(envelope);
    // A second answer to a request already answered is just as unknown.
    const quint32 answeredId = m_rig->server.receivedWith(3003).last().deletefile().request_id();
    // The request was removed from the pending ones when its first answer came, so this repeat
    // must not reach the requester a second time.
    m_rig->server.sendFileOperationResponse(answeredId, QString(), Success::True);
    // Three warnings come from the envelope and one from the repeated answer. Both the envelope
    // and the repeat contain an operation response, which is why that handler is counted twice
    // below.
    QTRY_COMPARE(log.countContaining(QStringLiteral("unknown request ID")), 4);
    QVERIFY(
        log.contains(QtWarningMsg, QStringLiteral("MainConnection::mh_fileinfodata() - unknown request ID. dropping")));
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("MainConnection::mh_file() - unknown request ID. dropping")));
    QCOMPARE(log.countContaining(
                 QStringLiteral("MainConnection::mh_fileoperationresponse() - unknown request ID. dropping")),
             2);
    // Still only the answer to the first delete: none of the four dropped answers led to a
    // callback.
    QCOMPARE(worker.answers.size(), 1);
}

// A requester may be deleted while its requests are open. The connection then has to notice this
// by itself, because the answers still arrive and their ids are still known.
void TestMenuFiles::answersForADeletedRequester()
{
    auto* worker = new Recorder;
    m_rig->server.setHoldFileAnswers(true);
    request(m_rig->connection, worker, Kind::Listing, 1, QStringLiteral("/docs"));
    request(m_rig->connection, worker, Kind::Download, 2, QStringLiteral("/notes.txt"));
    request(m_rig->connection, worker, Kind::Rename, 3, QStringLiteral("/notes.txt"));
    // The answers exist on the server but have not been sent, so the requester is deleted between
    // request and answer and not after delivery.
    QTRY_COMPARE(m_rig->server.heldCount(), 3);
    delete worker;

    vutest::LogCapture log;
    m_rig->server.releaseHeld(false);
    // The entries must go even though there is no one left to call, or they would stay for as long
    // as the connection lives.
    QTRY_VERIFY(m_rig->connection.pendingRequests().isEmpty());
    QVERIFY(
        log.contains(QtWarningMsg, QStringLiteral("MainConnection::mh_fileinfodata() - Requestor has been destroyed")));
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("MainConnection::mh_file() - Requestor has been destroyed")));
    // For a rename the missing requester is passed over without a message, unlike for the listing
    // and the download.
    QCOMPARE(log.countContaining(QStringLiteral("mh_fileoperationresponse")), 0);
    QVERIFY(!BusyMouse::instance()->isBusy(FileBusy));
}

void TestMenuFiles::dataAnswerForAnotherKind()
{
    // Listing and file answers go to their own callbacks whatever was asked.
    Recorder worker;
    // The server swallows the download, so the request stays open and its id can be used in an
    // answer made by hand.
    m_rig->server.dropNext(Kind::Download);
    request(m_rig->connection, &worker, Kind::Download, 7, QStringLiteral("/notes.txt"));
    QTRY_COMPARE(m_rig->server.countReceived(2011), 1);
    Menu::Envelope envelope;
    // A listing is sent under the id of the download. The id only finds the requester and the
    // cookie; the type of the message picks the callback.
    envelope.mutable_fileinfodata()->set_request_id(m_rig->server.receivedWith(2011).at(0).filerequest().request_id());
    envelope.mutable_fileinfodata()->add_fileinfo()->set_name("x");
    m_rig->server.sendEnvelope(envelope);
    QTRY_COMPARE(worker.answers.size(), 1);
    QCOMPARE(worker.answers.at(0).operation, QStringLiteral("list"));
    QVERIFY(worker.answers.at(0).hasListing);
    // The cookie is the one given to the download, so the requester can still tell which request
    // was meant.
    QCOMPARE(worker.answers.at(0).cookie.toInt(), 7);
}

// A callback may start a new request on the same connection while the answer is still being
// handled. The set of pending requests then changes during that handling, so no reference into it
// may be relied on after the callback.
void TestMenuFiles::requestFromInsideACallback()
{
    Recorder worker;
    worker.onAnswer = [this, &worker] {
        // Only the first answer starts another request. Without this condition each answer would
        // cause the next, and the chain would not end.
        if (worker.answers.size() == 1)
            m_rig->connection.fileReqDownload(&worker, QStringLiteral("second"), QStringLiteral("/notes.txt"));
    };
    request(m_rig->connection, &worker, Kind::Listing, QStringLiteral("first"), QStringLiteral("/"));
    QTRY_COMPARE(worker.answers.size(), 2);
    QCOMPARE(worker.answers.at(1).cookie.toString(), QStringLiteral("second"));
    QCOMPARE(worker.answers.at(1).data, QByteArray("n"));
}

// A requester can do without the wait cursor, but only through a map that holds busyMouse as
// false. Any other cookie in these rows leaves the cursor on.
void TestMenuFiles::busyCursor_data()
{
    QTest::addColumn<QVariant>("cookie");
    QTest::addColumn<bool>("busy");
    QTest::newRow("a map with busyMouse false shows no wait cursor")
        << QVariant(QVariantMap { { QStringLiteral("busyMouse"), false } }) << false;
    QTest::newRow("a map with busyMouse true shows it")
        << QVariant(QVariantMap { { QStringLiteral("busyMouse"), true } }) << true;
    QTest::newRow("a map without the key shows it") << QVariant(QVariantMap { { QStringLiteral("x"), 1 } }) << true;
    // The text equals the name of the key but is not a map, so it must not be taken for the
    // setting.
    QTest::newRow("a plain string shows it") << QVariant(QStringLiteral("busyMouse")) << true;
    QTest::newRow("an invalid cookie shows it") << QVariant() << true;
}

void TestMenuFiles::busyCursor()
{
    QFETCH(QVariant, cookie);
    QFETCH(bool, busy);
    Recorder worker;
    request(m_rig->connection, &worker, Kind::Download, cookie, QStringLiteral("/notes.txt"));
    // Checked before the event loop runs again, so the answer cannot have switched the cursor off
    // yet.
    QCOMPARE(BusyMouse::instance()->isBusy(FileBusy), busy);
    // There is just one request open, so the first entry is the one made above. It keeps its own
    // flag, from which the connection can tell which open requests still need the cursor.
    QCOMPARE(m_rig->connection.pendingRequests().begin()->busy, busy);
    QTRY_COMPARE(worker.answers.size(), 1);
    QVERIFY(!BusyMouse::instance()->isBusy(FileBusy));
}

// The cursor stays on until the last open request is answered, not just the first.
void TestMenuFiles::busyCursorWithTwoRequests()
{
    Recorder worker;
    m_rig->server.setHoldFileAnswers(true);
    request(m_rig->connection, &worker, Kind::Download, 1, QStringLiteral("/notes.txt"));
    request(m_rig->connection, &worker, Kind::Download, 2, QStringLiteral("/notes.txt"));
    QTRY_COMPARE(m_rig->server.heldCount(), 2);
    m_rig->server.setHoldFileAnswers(false);
    m_rig->server.releaseHeld(false);
    QTRY_COMPARE(worker.answers.size(), 2);
    // At the first answer the second request is still open, so the cursor is on. At the second it
    // is already off, which means a request stops counting before its own callback runs.
    QCOMPARE(worker.busyAtAnswer, (QList<bool> { true, false }));
}

void TestMenuFiles::unansweredRequestDoesNotHoldTheCursor()
{
    // A request whose answer never comes shows the wait cursor only for its own limit;
    // afterwards it must not keep the cursor on when a later request is answered.
    Recorder worker;
    MainConnection& connection = m_rig->connection;
    m_rig->server.dropNext(Kind::Download);
    // A very short limit, so that the test does not have to wait long for the cursor to run out.
    connection.setFileBusyLimit(30);
    request(connection, &worker, Kind::Download, QStringLiteral("lost"), QStringLiteral("/notes.txt"));
    QVERIFY(BusyMouse::instance()->isBusy(FileBusy));
    QTRY_VERIFY(!BusyMouse::instance()->isBusy(FileBusy));
    // Makes sure the server has taken in the lost request and dropped it before new requests
    // follow.
    QTRY_COMPARE(m_rig->server.countReceived(2011), 1);

    // A long limit again, so that the cursor cannot end by timeout in the rest of the test. When
    // it goes off now, an answer has caused it.
    connection.setFileBusyLimit(8000);
    m_rig->server.setHoldFileAnswers(true);
    request(connection, &worker, Kind::Delete, QStringLiteral("later"), QStringLiteral("/notes.txt"));
    QVERIFY(BusyMouse::instance()->isBusy(FileBusy));
    QTRY_COMPARE(m_rig->server.heldCount(), 1);
    m_rig->server.releaseHeld(false);
    QTRY_COMPARE(worker.answers.size(), 1);
    QCOMPARE(worker.answers.at(0).cookie.toString(), QStringLiteral("later"));
    // The lost request is still pending: only its hold on the cursor has expired, and a late
    // answer could still find it.
    QCOMPARE(connection.pendingRequests().size(), 1);
    // The cursor was off when the later answer came, although the lost request was still in the
    // list. An expired entry must not count as a reason to keep it on.
    QCOMPARE(worker.busyAtAnswer, (QList<bool> { false }));

    // A request still within its limit does hold it.
    m_rig->server.setHoldFileAnswers(true);
    request(connection, &worker, Kind::Download, QStringLiteral("a"), QStringLiteral("/docs/report.txt"));
    request(connection, &worker, Kind::Download, QStringLiteral("b"), QStringLiteral("/docs/report.txt"));
    QTRY_COMPARE(m_rig->server.heldCount(), 2);
    m_rig->server.setHoldFileAnswers(false);
    m_rig->server.releaseHeld(false);
    QTRY_COMPARE(worker.answers.size(), 3);
    // The first false belongs to the delete. Of the two downloads, the first is answered while the
    // other is within its limit, hence true. At the last only the expired request remains, hence
    // false.
    QCOMPARE(worker.busyAtAnswer, (QList<bool> { false, true, false }));
}

void TestMenuFiles::laterAnswerLeavesOnlyTheUnansweredTime()
{
    // A request still waiting keeps the cursor for what is left of its own limit, not
    // for the fresh limit of a later request that has been answered meanwhile.
    Recorder worker;
    MainConnection& connection = m_rig->connection;
    m_rig->server.dropNext(Kind::Download);
    connection.setFileBusyLimit(2000);
    request(connection, &worker, Kind::Download, QStringLiteral("lost"), QStringLiteral("/notes.txt"));
    QCOMPARE(connection.pendingRequests().size(), 1);
    // The time at which the lost request gives up the cursor. It is kept now because another entry
    // joins the pending ones below.
    const qint64 lostUntil = connection.pendingRequests().begin()->busyUntil;

    connection.setFileBusyLimit(8000);
    m_rig->server.setHoldFileAnswers(true);
    request(connection, &worker, Kind::Delete, QStringLiteral("later"), QStringLiteral("/notes.txt"));
    // The later request has a limit 6000 larger and starts no earlier, so its end lies at least
    // 6000 after the lost one. Asking for more than 5000 leaves room and shows that the cursor
    // follows the longer wait.
    QVERIFY(BusyMouse::instance()->deadline(FileBusy) > lostUntil + 5000);
    QTRY_COMPARE(m_rig->server.heldCount(), 1);
    // The answer removes the request with the long limit, so the deadline has to be worked out
    // again from the one that remains.
    m_rig->server.releaseHeld(false);
    QTRY_COMPARE(worker.answers.size(), 1);
    QCOMPARE(worker.answers.at(0).cookie.toString(), QStringLiteral("later"));

    // Either the lost request's time has run out, or the cursor ends with it.
    const qint64 deadline = BusyMouse::instance()->deadline(FileBusy);
    // A deadline of -1 means the cursor is not on. Otherwise it may differ from the stored time by
    // less than 100; had the later request's limit stayed in force, the difference would be about
    // 6000.
    QVERIFY2(deadline == -1 || qAbs(deadline - lostUntil) < 100, qPrintable(QString::number(deadline - lostUntil)));
    // The lost request must still be open. If it had been removed as well, a deadline of -1 would
    // say nothing about its remaining time.
    QCOMPARE(connection.pendingRequests().size(), 1);
}

// As in any source file that declares its own Q_OBJECT class, the moc output has to be included
// after the class for the program to link.
VU_TEST_MAIN(TestMenuFiles)
#include "tst_menufiles.moc"

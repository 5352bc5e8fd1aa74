#include "ModalScript.h"

#include "connection/HostInfo.h"
#include "connection/HubConnection.h"
#include "connection/MainConnection.h"
#include "connection/MenuItem.h"
#include "files/FileBrowser.h"
#include "peer/PeerCertificates.h"
#include "peer/PeerMenuServer.h"
#include "settings/SettingsManager.h"
#include "support/TestMain.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int LargeSize = 200 * 1024 * 1024;

QByteArray sha256OfFile(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QByteArray();
    return hash.result();
}

} // namespace

// A large file saved from the scripted server running as a process of its own, so that
// the client's side of the transfer is all this process does.
class TestLargeSave : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(PeerCertificates::ensure()); }
    void cleanup();
    void saveAsFromAnotherProcessIsByteIdentical();

private:
    std::unique_ptr<QProcess> server;
};

void TestLargeSave::cleanup()
{
    if (server) {
        server->kill();
        server->waitForFinished(10000);
        server.reset();
    }
    PeerCertificates::untrustAuthority();
}

void TestLargeSave::saveAsFromAnotherProcessIsByteIdentical()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    server = std::make_unique<QProcess>();
    server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server->start(QStringLiteral(VU_STANDALONE_PEER),
                  { "--port", "0", "--ca-signed", "--files", dir.filePath("store.dat"), "--large-file",
                    QStringLiteral("big.bin:%1").arg(LargeSize) });
    QVERIFY(server->waitForStarted(10000));
    quint16 port = 0;
    QByteArray said;
    const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1 port (\\d+)"));
    // The server makes its 200 MiB file before it listens: a minute or more under the
    // sanitizers on a busy machine.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            said += server->readAllStandardOutput();
            const QRegularExpressionMatch match = listening.match(QString::fromLatin1(said));
            port = match.hasMatch() ? match.captured(1).toUShort() : 0;
            return port != 0;
        }(),
        240000);

    PeerCertificates::trustAuthority();
    SettingsManager::instance()->setMainConnection(nullptr);
    HubConnection hub;
    // The scripted server, under the sanitizers, readies the 200 MiB answer in one step and
    // sends nothing meanwhile: on a busy machine that took longer than the client waits for
    // a hub that sends nothing. The limit itself is tested with the link.
    hub.setSilenceLimit(300000);
    HostInfo host;
    host.name = QStringLiteral("standalone");
    host.host = QStringLiteral("localhost");
    host.port = port;
    hub.m_hostInfo = &host;
    MainConnection* menu = hub.mainConnection();
    QList<MenuItem*> menus;
    connect(menu, &MainConnection::menuReceived, this, [&menus](MenuItem* root) { menus.append(root); });
    connect(menu, &MainConnection::releaseListRcvd, this,
            [menu](const MainConnection::ReleaseList& list) { menu->setRelease(list.value(0)); });
    SettingsManager::instance()->setMainConnection(nullptr);
    menu->setCredentials(QStringLiteral("tester"), QStringLiteral("secret"));
    hub.startConnection(true);
    QTRY_VERIFY_WITH_TIMEOUT(menu->state() == MainConnection::Connected && !menus.isEmpty(), 30000);

    auto browser = std::make_unique<FileBrowser>(menu, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!browser->findChild<QLineEdit*>(QStringLiteral("editPath"))->text().isEmpty(), 30000);
    const QString target = dir.filePath(QStringLiteral("saved.bin"));
    ModalScript script({ ModalScript::choose(target) });
    browser->downloadPrompt(QStringLiteral("/"), QStringLiteral("big.bin"));
    QVERIFY(script.finished());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(target).size() == LargeSize, 240000);

    const QByteArray expected
        = QCryptographicHash::hash(PeerMenuServer::patternBytes(LargeSize), QCryptographicHash::Sha256);
    QCOMPARE(sha256OfFile(target).toHex(), expected.toHex());
    qDeleteAll(menus);
}

VU_TEST_MAIN(TestLargeSave)
#include "tst_largesave.moc"

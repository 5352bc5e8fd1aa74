// A 200 MiB save as through the client's real road: the standalone scripted server runs
// as a process of its own, the client's hub link reads the frame from its TLS socket, the
// menu session parses it and the file browser writes it through its save path. Beside it,
// the bare copy of the same bytes: one TLS socket on loopback from a child process, read
// and written to a file. Prints MB/s of both, their ratio, and the peak resident memory
// the save as added to the client (VmHWM, reset through /proc/self/clear_refs) over the
// file's size. Which of the two goes first alternates run by run; the minimum, median and
// maximum of each figure are printed. Both write into the temporary folder (TMPDIR). Run
// by hand in a build without the sanitizers:
//   QT_QPA_PLATFORM=offscreen bench_saveas [runs]

#include "bench/support/MenuLogIn.h"
#include "bench/support/ProcessMemory.h"
#include "connection/HostInfo.h"
#include "connection/HubConnection.h"
#include "connection/MainConnection.h"
#include "files/FileBrowser.h"
#include "peer/PeerCertificates.h"
#include "peer/PeerMenuServer.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <vector>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using vubench::statusKiB;
// Short slices: a save's time is measured up to the moment its end is seen.
bool waitFor(const std::function<bool()>& condition, int ms)
{
    return vubench::waitFor(condition, ms, 20);
}

constexpr int FileSize = 200 * 1024 * 1024;
constexpr double MB = 1000.0 * 1000.0;

// The bare copy's sender: accepts one TLS connection, sends the bytes, closes.
class BareSender : public QTcpServer
{
public:
    QByteArray bytes;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        socket->setLocalCertificateChain(PeerCertificates::presentedChain(PeerCertificates::CaSigned));
        socket->setPrivateKey(PeerCertificates::privateKey(PeerCertificates::CaSigned));
        connect(socket, &QSslSocket::encrypted, socket, [this, socket] {
            socket->write(bytes);
            connect(socket, &QSslSocket::encryptedBytesWritten, socket, [socket] {
                if (socket->encryptedBytesToWrite() == 0 && socket->bytesToWrite() == 0)
                    socket->disconnectFromHost();
            });
        });
        socket->startServerEncryption();
    }
};

int runBareSender(int portPipe, int argc, char** argv)
{
    vutest::TestEnvironment environment;
    QCoreApplication app(argc, argv);
    BareSender sender;
    sender.bytes = PeerMenuServer::patternBytes(FileSize);
    if (!sender.listen(QHostAddress::LocalHost))
        return 1;
    const quint16 port = sender.serverPort();
    if (write(portPipe, &port, sizeof port) != sizeof port)
        return 1;
    close(portPipe);
    return app.exec();
}

// One bare copy: connect, read everything into a file as it comes.
double bareCopySeconds(quint16 port, const QString& path)
{
    QSslSocket socket;
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return -1;
    qint64 received = 0;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&socket, &QSslSocket::readyRead, &socket, [&] {
        const QByteArray chunk = socket.readAll();
        received += chunk.size();
        out.write(chunk);
    });
    socket.connectToHostEncrypted(QStringLiteral("localhost"), port);
    if (!waitFor([&] { return received >= FileSize; }, 120000))
        return -1;
    out.close();
    return clock.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    int portPipe[2];
    if (pipe(portPipe) != 0)
        return 1;
    const pid_t child = fork();
    if (child < 0)
        return 1;
    if (child == 0) {
        close(portPipe[0]);
        _exit(runBareSender(portPipe[1], argc, argv));
    }
    close(portPipe[1]);

    vutest::TestEnvironment environment;
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    int result = 1;
    [&] {
        quint16 barePort = 0;
        if (read(portPipe[0], &barePort, sizeof barePort) != sizeof barePort || !PeerCertificates::ensure()) {
            std::fprintf(stderr, "the bare sender did not start\n");
            return;
        }
        PeerCertificates::trustAuthority();
        QTemporaryDir dir;

        QProcess server;
        server.start(QStringLiteral(VU_STANDALONE_PEER),
                     { "--port", "0", "--ca-signed", "--files", dir.filePath("store.dat"), "--large-file",
                       QStringLiteral("big.bin:%1").arg(FileSize) });
        QByteArray said;
        quint16 port = 0;
        const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1 port (\\d+)"));
        if (!waitFor(
                [&] {
                    said += server.readAllStandardOutput();
                    const QRegularExpressionMatch match = listening.match(QString::fromLatin1(said));
                    port = match.hasMatch() ? match.captured(1).toUShort() : 0;
                    return port != 0;
                },
                60000)) {
            std::fprintf(stderr, "the standalone server did not start (%s)\n", qPrintable(server.program()));
            return;
        }

        HostInfo host;
        HubConnection hub;
        MainConnection* menu = vubench::logInToMenu(hub, host, port);
        if (!menu)
            return;
        FileBrowser browser(menu, nullptr);
        if (!waitFor([&] { return !browser.findChild<QLineEdit*>(QStringLiteral("editPath"))->text().isEmpty(); },
                     30000))
            return;

        // The save dialog is answered with the target as soon as it shows.
        const QString target = dir.filePath(QStringLiteral("saved.bin"));
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, &answer, [&target] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                dialog->selectFile(target);
                static_cast<QDialog*>(dialog)->accept();
            }
        });
        answer.start(5);

        std::vector<double> client;
        std::vector<double> bare;
        std::vector<double> peaks;
        auto saveAs = [&]() -> bool {
            QFile::remove(target);
            const bool reset = vubench::resetPeak();
            const qint64 before = statusKiB("VmRSS:");
            QElapsedTimer clock;
            clock.start();
            browser.downloadPrompt(QStringLiteral("/"), QStringLiteral("big.bin"));
            if (!waitFor([&] { return QFileInfo(target).size() == FileSize; }, 120000)) {
                std::fprintf(stderr, "the file did not come\n");
                return false;
            }
            client.push_back(clock.nsecsElapsed() / 1e9);
            peaks.push_back((statusKiB("VmHWM:") - before) * 1024.0 / FileSize);
            if (!reset)
                std::printf("(the peak could not be reset)\n");
            return true;
        };
        auto bareCopy = [&]() -> bool {
            const double seconds = bareCopySeconds(barePort, dir.filePath(QStringLiteral("bare.bin")));
            QFile::remove(dir.filePath(QStringLiteral("bare.bin")));
            if (seconds < 0) {
                std::fprintf(stderr, "the bare copy failed\n");
                return false;
            }
            bare.push_back(seconds);
            return true;
        };
        for (int run = 0; run < runs; ++run) {
            // Which of the two goes first alternates run by run.
            const bool ok = run % 2 == 0 ? saveAs() && bareCopy() : bareCopy() && saveAs();
            if (!ok)
                return;
            std::printf("run %d (%s first): save as %.1f MB/s, bare TLS copy %.1f MB/s, peak memory +%.2f x the file\n",
                        run + 1, run % 2 == 0 ? "save as" : "bare copy", FileSize / MB / client.back(),
                        FileSize / MB / bare.back(), peaks.back());
        }
        std::vector<double> ratios;
        std::vector<double> clientRates;
        std::vector<double> bareRates;
        for (size_t i = 0; i < client.size(); ++i) {
            ratios.push_back(client[i] / bare[i]);
            clientRates.push_back(FileSize / MB / client[i]);
            bareRates.push_back(FileSize / MB / bare[i]);
        }
        auto spread = [](std::vector<double> values) {
            std::sort(values.begin(), values.end());
            const size_t n = values.size();
            const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
            return QStringLiteral("%1 / %2 / %3")
                .arg(values.front(), 0, 'f', 2)
                .arg(median, 0, 'f', 2)
                .arg(values.back(), 0, 'f', 2);
        };
        std::printf("%d runs, min / median / max:\n", runs);
        std::printf("  save as:   %s MB/s\n", qPrintable(spread(clientRates)));
        std::printf("  bare copy: %s MB/s\n", qPrintable(spread(bareRates)));
        std::printf("  time ratio save as / bare copy, run by run: %s (goal <= 1.10)\n", qPrintable(spread(ratios)));
        std::printf("  peak memory over the file: +%s x (goal < 2.50)\n", qPrintable(spread(peaks)));
        server.kill();
        server.waitForFinished(10000);
        result = 0;
    }();
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    return result;
}

// One file answer of 255 MiB through the whole client road: the scripted hub and menu
// server run in a child process (so that their copies are not counted), the client's hub
// link reads the frame from its TLS socket, inflates it when the hub compressed it, the
// menu session parses it and hands the bytes to the requester. Prints the peak resident
// memory the answer added to the client (VmHWM, reset through /proc/self/clear_refs) in
// payloads. Argument "compressed" lets the hub compress the frame.

#include "bench/support/MenuLogIn.h"
#include "bench/support/ProcessMemory.h"
#include "connection/AbstractRemoteFileWorker.h"
#include "connection/HostInfo.h"
#include "connection/HubConnection.h"
#include "connection/MainConnection.h"
#include "peer/PeerCertificates.h"
#include "peer/PeerHub.h"
#include "peer/PeerMenuServer.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using vubench::statusKiB;
using vubench::waitFor;

constexpr int FileSize = 255 * 1024 * 1024;
constexpr double MiB = 1024.0 * 1024.0;

int runServer(int portPipe, bool compressed, int argc, char** argv)
{
    vutest::TestEnvironment environment;
    QApplication app(argc, argv);
    if (!PeerCertificates::ensure())
        return 1;
    PeerHub hub(PeerCertificates::CaSigned);
    PeerMenuServer server;
    hub.setCompressAtLeast(compressed ? 2000 : 0);
    QObject::connect(&hub, &PeerHub::menuPayloadReceived, &server, &PeerMenuServer::receivePayload);
    QObject::connect(&server, &PeerMenuServer::payloadReady, &hub, &PeerHub::sendMenuPayload);
    server.setReleases({ { QStringLiteral("r1"), QStringLiteral("Live") } });
    // Compressible or not, as the hub is told to compress or not.
    QByteArray contents(FileSize, 'x');
    if (!compressed) {
        quint32 state = 12345;
        for (char& c : contents) {
            state = state * 1103515245u + 12345u;
            c = char(state >> 24);
        }
    }
    server.addFile(QStringLiteral("/big"), contents);
    contents.clear();
    if (!hub.start())
        return 1;
    const quint16 port = hub.port();
    if (write(portPipe, &port, sizeof port) != sizeof port)
        return 1;
    close(portPipe);
    return app.exec();
}

class Requester : public QObject, public AbstractRemoteFileWorker
{
public:
    int size = -1;
    qint64 sum = 0;
    void fileRespDownload(const QVariant&, const QByteArray& data, const QString&) override
    {
        size = data.size();
        for (char c : data)
            sum += c;
    }
};

int runClient(int portPipe, bool compressed, int argc, char** argv)
{
    vutest::TestEnvironment environment;
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    quint16 port = 0;
    if (read(portPipe, &port, sizeof port) != sizeof port) {
        std::fprintf(stderr, "the scripted server did not start\n");
        return 1;
    }
    PeerCertificates::trustAuthority();
    HostInfo host;
    HubConnection hub;
    MainConnection* menu = vubench::logInToMenu(hub, host, port);
    if (!menu)
        return 1;

    Requester requester;
    const bool reset = vubench::resetPeak();
    const qint64 before = statusKiB("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    menu->fileReqDownload(&requester, QVariant(), QStringLiteral("/big"));
    if (!waitFor([&] { return requester.size >= 0; }, 120000)) {
        std::fprintf(stderr, "no answer\n");
        return 1;
    }
    const double added = (statusKiB("VmHWM:") - before) / 1024.0;
    std::printf("255 MiB file answer, %s: %lld ms, peak +%.1f MiB = %.2f payloads%s; %d bytes received\n",
                compressed ? "compressed" : "plain", static_cast<long long>(clock.elapsed()), added,
                added / (FileSize / MiB), reset ? "" : " (peak not reset)", requester.size);
    return requester.size == FileSize ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const bool compressed = argc > 1 && std::strcmp(argv[1], "compressed") == 0;
    int portPipe[2];
    if (pipe(portPipe) != 0)
        return 1;
    const pid_t child = fork();
    if (child < 0)
        return 1;
    if (child == 0) {
        close(portPipe[0]);
        _exit(runServer(portPipe[1], compressed, argc, argv));
    }
    close(portPipe[1]);
    const int result = runClient(portPipe[0], compressed, argc, argv);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    return result;
}

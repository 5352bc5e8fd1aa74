// Pushes 256 MiB of channel messages of 1 KiB, 16 KiB and 1 MiB through the hub link over
// loopback TLS, in both directions (the hub connection's writer into a bare reading
// socket, and a bare writing socket into the hub connection's reader), and the same bytes
// in the same pieces through a bare TLS socket pair, in the same run. Prints MB/s and the
// ratio framed/bare for each.

#include "bench/support/ProcessMemory.h"
#include "connection/HostInfo.h"
#include "connection/HubConnection.h"

#include "peer/PeerCertificates.h"
#include "peer/PeerHub.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSslCipher>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTimer>
#include <QtEndian>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

namespace {

using vubench::waitFor;

constexpr qint64 TotalBytes = 256ll * 1024 * 1024;
constexpr qint64 QueueHigh = 8ll * 1024 * 1024;

// A TLS server that hands out its server-side socket.
class BareServer : public QTcpServer
{
public:
    QSslSocket* accepted = nullptr;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        socket->setLocalCertificateChain(PeerCertificates::presentedChain(PeerCertificates::CaSigned));
        socket->setPrivateKey(PeerCertificates::privateKey(PeerCertificates::CaSigned));
        socket->startServerEncryption();
        accepted = socket;
    }
};

double cpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Sends count messages through send() while keeping at most QueueHigh bytes queued on
// the writing socket, until the receiving side has counted expected bytes. Returns the
// wall-clock seconds; cpu receives the process's CPU seconds (both ends run here).
double pump(QSslSocket* writer, const std::function<void()>& send, int count, const qint64& received, qint64 expected,
            double* cpu)
{
    QEventLoop loop;
    int sent = 0;
    auto topUp = [&] {
        while (sent < count && writer->bytesToWrite() < QueueHigh) {
            send();
            ++sent;
        }
    };
    QMetaObject::Connection c1 = QObject::connect(writer, &QSslSocket::encryptedBytesWritten, &loop, topUp);
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        topUp();
        if (received >= expected)
            loop.quit();
    });
    check.start(1);
    QElapsedTimer clock;
    clock.start();
    const double cpuStart = cpuSeconds();
    topUp();
    loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    *cpu = cpuSeconds() - cpuStart;
    QObject::disconnect(c1);
    return seconds;
}

struct Result
{
    double framedSeconds = 1e9;
    double bareSeconds = 1e9;
    double framedCpu = 1e9;
    double bareCpu = 1e9;
    // The bare pair carrying exactly the framed link's bytes (frames read as a plain stream).
    double wireSeconds = 1e9;
    double wireCpu = 1e9;

    void framed(double wall, double cpu)
    {
        framedSeconds = qMin(framedSeconds, wall);
        framedCpu = qMin(framedCpu, cpu);
    }
    void bare(double wall, double cpu)
    {
        bareSeconds = qMin(bareSeconds, wall);
        bareCpu = qMin(bareCpu, cpu);
    }
    void wire(double wall, double cpu)
    {
        wireSeconds = qMin(wireSeconds, wall);
        wireCpu = qMin(wireCpu, cpu);
    }
};

// Runs framed and bare alternately and keeps the best time of each: the machine's other
// work only ever makes a run slower.
constexpr int Rounds = 5;

void print(const char* direction, int size, const Result& r)
{
    const double mb = TotalBytes / 1e6;
    const double framed = mb / r.framedSeconds;
    const double bare = mb / r.bareSeconds;
    const double wire = mb / r.wireSeconds;
    std::printf("%-20s %7d B | MB/s framed %6.1f bare %6.1f ratio %.3f | CPU s framed %.3f bare %.3f ratio %.3f"
                " | same wire bytes: MB/s %6.1f ratio %.3f, CPU s %.3f ratio %.3f\n",
                direction, size, framed, bare, framed / bare, r.framedCpu, r.bareCpu, r.bareCpu / r.framedCpu, wire,
                framed / wire, r.wireCpu, r.wireCpu / r.framedCpu);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    // As the client's log does at its default level: debug lines are composed, then dropped.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });

    if (!PeerCertificates::ensure()) {
        std::fprintf(stderr, "could not make the test certificates\n");
        return 1;
    }
    PeerCertificates::trustAuthority();

    // The framed link: the hub connection against the scripted hub, which is then set
    // aside so that its socket is a bare reader and writer.
    PeerHub peer;
    peer.helloAck().set_supports_compression(false); // framing alone, not compression
    if (!peer.start())
        return 1;
    HostInfo host;
    host.host = QStringLiteral("localhost");
    host.port = peer.port();
    auto hub = std::make_unique<HubConnection>();
    hub->m_hostInfo = &host;
    hub->startConnection(false);
    if (!waitFor([&] { return hub->state() == HubConnection::Connected; }, 10000)) {
        std::fprintf(stderr, "hub link did not connect\n");
        return 1;
    }
    QSslSocket* hubSide = peer.connection();
    QSslSocket* clientSide = hub->findChild<QSslSocket*>();
    QObject::disconnect(hubSide, &QSslSocket::readyRead, &peer, nullptr);

    // The bare pair.
    BareServer bareServer;
    bareServer.listen(QHostAddress::LocalHost, 0);
    QSslSocket bareClient;
    bareClient.connectToHostEncrypted(QStringLiteral("localhost"), bareServer.serverPort());
    if (!waitFor([&] { return bareClient.isEncrypted() && bareServer.accepted && bareServer.accepted->isEncrypted(); },
                 10000)) {
        std::fprintf(stderr, "bare pair did not connect\n");
        return 1;
    }
    QSslSocket* bareServerSide = bareServer.accepted;

    qint64 received = 0;
    auto countAll = [&received](QSslSocket* socket) {
        return [&received, socket] { received += socket->read(socket->bytesAvailable()).size(); };
    };
    QObject::connect(hubSide, &QSslSocket::readyRead, hubSide, countAll(hubSide));
    QObject::connect(bareServerSide, &QSslSocket::readyRead, bareServerSide, countAll(bareServerSide));
    QObject::connect(&bareClient, &QSslSocket::readyRead, &bareClient, countAll(&bareClient));
    QObject::connect(hub.get(), &HubConnection::channelMessageRcvd, hub.get(),
                     [&received](ushort, const char*, int length) { received += length; });

    std::printf("%lld MiB per run, loopback TLS (%s)\n", TotalBytes / (1024 * 1024),
                qPrintable(clientSide->sessionCipher().name()));
    // HUBLINK_SIZES="1024,16384" runs only those message sizes (for profiling).
    QList<int> sizes { 1024, 16 * 1024, 1024 * 1024 };
    if (!qEnvironmentVariableIsEmpty("HUBLINK_SIZES")) {
        sizes.clear();
        for (const QString& part : QString::fromLocal8Bit(qgetenv("HUBLINK_SIZES")).split(QLatin1Char(',')))
            sizes << part.toInt();
    }
    for (const int size : qAsConst(sizes)) {
        const int count = static_cast<int>(TotalBytes / size);
        const QByteArray message(size, 'm');
        const qint64 frameOverhead = 4 + 2 + 2;

        // Hub connection's writer -> bare reader, against bare writer -> bare reader.
        QByteArray frame(8, '\0');
        qToBigEndian<quint32>(static_cast<quint32>(size + 4), frame.data());
        qToBigEndian<quint16>(2, frame.data() + 4);
        qToBigEndian<quint16>(7, frame.data() + 6);
        frame += message;
        const qint64 wireTotal = static_cast<qint64>(count) * frame.size();

        const QByteArray only = qgetenv("HUBLINK_ONLY"); // "writer" or "reader", for profiling
        Result out;
        for (int round = 0; round < Rounds && only != "reader"; ++round) {
            double cpu = 0;
            received = 0;
            double wall = pump(
                clientSide, [&] { hub->channelMessageSend(7, message); }, count, received,
                static_cast<qint64>(count) * (size + frameOverhead), &cpu);
            out.framed(wall, cpu);
            received = 0;
            wall = pump(
                &bareClient, [&] { bareClient.write(message); }, count, received, TotalBytes, &cpu);
            out.bare(wall, cpu);
            received = 0;
            wall = pump(
                &bareClient, [&] { bareClient.write(frame); }, count, received, wireTotal, &cpu);
            out.wire(wall, cpu);
        }
        if (only != "reader")
            print("writer (client->hub)", size, out);

        // Bare writer of ready-made frames -> hub connection's reader, against bare -> bare.
        Result in;
        for (int round = 0; round < Rounds && only != "writer"; ++round) {
            double cpu = 0;
            received = 0;
            double wall = pump(
                hubSide, [&] { hubSide->write(frame); }, count, received, TotalBytes, &cpu);
            in.framed(wall, cpu);
            received = 0;
            wall = pump(
                bareServerSide, [&] { bareServerSide->write(message); }, count, received, TotalBytes, &cpu);
            in.bare(wall, cpu);
            received = 0;
            wall = pump(
                bareServerSide, [&] { bareServerSide->write(frame); }, count, received, wireTotal, &cpu);
            in.wire(wall, cpu);
        }
        if (only != "writer")
            print("reader (hub->client)", size, in);
    }
    hub.reset();
    return 0;
}

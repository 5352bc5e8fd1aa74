// Serves the scripted hub and menu server on loopback for trying the client by hand:
//
//   vupeer_standalone [--port N] [--files FILE] [--open-after-login MENUPATH]
//   vuclient --host 127.0.0.1 --port N
//
// Any user name and password is accepted, and two releases are offered. The menu offers
// a demo of each kind of application; launching one opens a hub channel on which a
// scripted application runs, and --open-after-login opens one right after each log-in.
// Below the demos the menu is three levels deep, with two locked menus whose access codes
// are printed at start, and the user has three scheduled processes, removed on request.
// Each user name has
// a directory of its own, which starts with the demo files; every user's files (the
// client's settings file among them) are kept in one file beside the certificates, so they
// are still there when the client or the server is started again. The hub presents
// a self-signed certificate, made with the openssl command on the first run, which the
// client asks the user to accept.

#include "peer/PeerCertificates.h"
#include "peer/PeerDemoFiles.h"
#include "peer/PeerHttpServer.h"
#include "peer/PeerDemoMenu.h"
#include "peer/PeerDemoLauncher.h"
#include "peer/PeerHub.h"
#include "peer/PeerMenuServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSslSocket>
#include <QTextStream>

#include <cstdio>

namespace {

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

void say(const QString& line)
{
    out() << line << Qt::endl;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vupeer_standalone"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Scripted hub and menu server on 127.0.0.1 for trying the client by hand."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port to listen on (default: any free port)."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    parser.addOption(portOption);
    const QCommandLineOption filesOption(
        QStringLiteral("files"), QStringLiteral("File that keeps every user's files between runs."),
        QStringLiteral("file"),
        QFileInfo(PeerCertificates::directory() + QStringLiteral("/../peer-files.dat")).absoluteFilePath());
    parser.addOption(filesOption);
    const QCommandLineOption openOption(QStringLiteral("open-after-login"),
                                        QStringLiteral("Menu path of a demo to open right after each log-in."),
                                        QStringLiteral("menupath"));
    parser.addOption(openOption);
    const QCommandLineOption largeFileOption(
        QStringLiteral("large-file"),
        QStringLiteral("Adds a file of this many pattern bytes (PeerMenuServer::patternBytes) as /name."),
        QStringLiteral("name:bytes"));
    parser.addOption(largeFileOption);
    const QCommandLineOption caSignedOption(
        QStringLiteral("ca-signed"),
        QStringLiteral("Presents the certificate signed by the test authority instead of the self-signed one."));
    parser.addOption(caSignedOption);
    parser.process(app);

    bool portOk = false;
    const quint16 port = parser.value(portOption).toUShort(&portOk);
    if (!portOk) {
        std::fprintf(stderr, "Not a port: %s\n", qPrintable(parser.value(portOption)));
        return 2;
    }
    if (!QSslSocket::supportsSsl()) {
        std::fprintf(stderr, "TLS is not available to Qt on this machine.\n");
        return 1;
    }
    if (!PeerCertificates::ensure()) {
        std::fprintf(stderr, "Could not make the certificates in %s (is the openssl command installed?)\n",
                     qPrintable(PeerCertificates::directory()));
        return 1;
    }

    PeerHub hub(parser.isSet(caSignedOption) ? PeerCertificates::CaSigned : PeerCertificates::SelfSigned);
    PeerMenuServer menu;
    menu.setReleases({ { QStringLiteral("PROD"), QStringLiteral("Production") },
                       { QStringLiteral("TEST"), QStringLiteral("Test system") } });
    const QString filesPath = parser.value(filesOption);
    if (QFileInfo::exists(filesPath) && !menu.loadFiles(filesPath))
        std::fprintf(stderr, "Could not read the files kept in %s; starting without them.\n", qPrintable(filesPath));
    vupeer::PeerHttpServer web;
    web.serveWebPages();
    if (!web.listen()) {
        std::fprintf(stderr, "Cannot serve the demo web page on 127.0.0.1.\n");
        return 1;
    }
    PeerDemoFiles::setUp(menu, web.url("/page"));
    if (parser.isSet(largeFileOption)) {
        const QString spec = parser.value(largeFileOption);
        const int colon = spec.lastIndexOf(QLatin1Char(':'));
        bool sizeOk = false;
        const int size = spec.mid(colon + 1).toInt(&sizeOk);
        if (colon <= 0 || !sizeOk || size < 0) {
            std::fprintf(stderr, "Not name:bytes: %s\n", qPrintable(spec));
            return 2;
        }
        menu.addFile(QLatin1Char('/') + spec.left(colon), PeerMenuServer::patternBytes(size));
    }
    QObject::connect(&menu, &PeerMenuServer::filesChanged, &app, [&menu, filesPath] {
        if (!menu.saveFiles(filesPath))
            std::fprintf(stderr, "Could not keep the files in %s\n", qPrintable(filesPath));
    });
    QObject::connect(&hub, &PeerHub::menuPayloadReceived, &menu, &PeerMenuServer::receivePayload);
    QObject::connect(&menu, &PeerMenuServer::payloadReady, &hub, &PeerHub::sendMenuPayload);
    QObject::connect(&hub, &PeerHub::menuControlReceived, &menu, [&menu](bool open) {
        if (open)
            menu.resetSession();
        say(open ? QStringLiteral("menu connection opened") : QStringLiteral("menu connection closed"));
    });
    PeerDemoLauncher demos(&hub, &menu);
    PeerDemoMenu::addDemos(demos);
    PeerDemoMenu::setUp(menu, demos.menu());
    demos.setOpenAfterLogin(parser.value(openOption));
    QObject::connect(&demos, &PeerDemoLauncher::launched, &app,
                     [](const QString& path) { say(QStringLiteral("demo started: %1").arg(path)); });

    QObject::connect(&hub, &PeerHub::clientEncrypted, &app, [] { say(QStringLiteral("client connected")); });
    QObject::connect(&hub, &PeerHub::clientDisconnected, &app, [] { say(QStringLiteral("client disconnected")); });
    QObject::connect(&hub, &PeerHub::usernameUpdateReceived, &app,
                     [](const QString& user) { say(QStringLiteral("logged in: %1").arg(user)); });

    if (!hub.listen(QHostAddress::LocalHost, port)) {
        std::fprintf(stderr, "Cannot listen on 127.0.0.1 port %u: %s\n", unsigned(port), qPrintable(hub.errorString()));
        return 1;
    }
    say(QStringLiteral("Scripted hub listening on 127.0.0.1 port %1").arg(hub.serverPort()));
    say(QStringLiteral("Certificate: %1/self.pem").arg(PeerCertificates::directory()));
    say(QStringLiteral("Users' files kept in: %1").arg(filesPath));
    say(QStringLiteral("Demo web page: %1").arg(web.url("/page").toString()));
    for (const QString& line : PeerDemoMenu::accessCodeLines())
        say(QStringLiteral("Access code of %1").arg(line));
    say(QStringLiteral("Start the client with: vuclient --host 127.0.0.1 --port %1").arg(hub.serverPort()));
    return app.exec();
}

#include "app/Runner.h"
#include "connection/Global.h"
#include "connection/LogFile.h"
#include "connection/SslLibraryLoader.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QStandardPaths>

// Qt's switch for showing mnemonics only while Alt is held; it has no public header.
Q_GUI_EXPORT void qt_set_sequence_auto_mnemonic(bool on);

int main(int argc, char** argv)
{
    // Asked before the application object exists, so no organisation or application
    // name is part of the path: the logs live in the data folder's "Quenmark/logs".
    if (!LogFile::open(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)))
        return -1;
    // The SSL library loads while the rest starts; it is there by the time the start-up
    // controller logs its version. Started once the log is open, which keeps what the
    // loading says for that point of the log.
    SslLibraryLoader::start();

    // No shared OpenGL contexts are asked for here: the application would make one at once,
    // which every start would pay for. The web pages' library, the one user of them, has
    // its context made when the first web page opens (WebPagesLoader).
    auto* app = new QApplication(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quenmark"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("quenmark.com"));
    QCoreApplication::setApplicationName(QStringLiteral("Quenmark VU"));
    QCoreApplication::setAttribute(Qt::AA_DisableWindowContextHelpButton, true);

    Global::g_global_struct = new Global;
    qInfo() << "systemUUID:" << Global::g_global_struct->systemUuid.toString();
    qInfo() << "  userUUID:" << Global::g_global_struct->userUuid.toString();

    qt_set_sequence_auto_mnemonic(true);
    QApplication::setStyle(QStringLiteral("fusion"));
    QDir::setCurrent(QCoreApplication::applicationDirPath());

    // ---- Start-up controller -------------------------------------------------------
    // The one place where the start-up controller is created (with no parent) and the
    // event loop runs.
    Runner* runner = new Runner;
    const int exitCode = app->exec();
    // ---- End of start-up controller ------------------------------------------------

    qInfo() << "Client exiting event loop. destructing objects...";
    delete runner;
    delete app;
    delete Global::g_global_struct;
    Global::g_global_struct = nullptr;
    // Nothing is left running, whatever ended the start-up early.
    SslLibraryLoader::finish();

    LogFile::close();
    return exitCode;
}

#include "FuzzSupport.h"

#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMetaObject>
#include <QObject>

#include <cstdio>
#include <cstdlib>

namespace {

// Rejects each dialog as soon as it shows; its exec() returns on the next loop turn.
class DialogCloser : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<QDialog*>(watched))
                QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        }
        return false;
    }
};

void quiet(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "fatal: %s\n", qPrintable(message));
        std::abort();
    }
}

} // namespace

namespace vufuzz {

void startApplication()
{
    if (QApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    // A web page brings up the web engine, which needs these as root and without an X
    // server, as in the tests; and, as in the client, shared OpenGL contexts.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QT_QUICK_BACKEND", "software");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Kept for the life of the process, as the application is.
    static vutest::TestEnvironment* environment = new vutest::TestEnvironment;
    static int argc = 1;
    static char name[] = "fuzzer";
    static char* argv[] = { name, nullptr };
    static QApplication* app = new QApplication(argc, argv);
    app->setOrganizationName(QStringLiteral("Quenmark"));
    app->setApplicationName(QStringLiteral("Quenmark VU"));
    app->installEventFilter(new DialogCloser(app));
    qInstallMessageHandler(quiet);
    Q_UNUSED(environment);
}

unsigned touch(const char* data, int size)
{
    unsigned sum = 0;
    for (int i = 0; i < size; ++i)
        sum = sum * 31u + static_cast<unsigned char>(data[i]);
    return sum;
}

void fail(const char* what)
{
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

} // namespace vufuzz

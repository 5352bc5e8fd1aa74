#include "FuzzSupport.h"

#include "base/StyleManager.h"
#include "resources/VuResources.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QEvent>
#include <QFileInfo>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QAbstractEventDispatcher>

#include <cstdio>
#include <cstdlib>

namespace {

vufuzz::DialogAnswer& currentAnswer()
{
    static vufuzz::DialogAnswer answer;
    return answer;
}

// Answers each modal dialog as soon as it shows; its exec() returns on a later loop turn.
// A window that asks nothing (a viewer, a box that only tells) stays open.
class DialogAnswerer : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<QDialog*>(watched)) {
                QPointer<QDialog> guard(dialog);
                QMetaObject::invokeMethod(
                    this,
                    [guard] {
                        if (!guard || !guard->isVisible() || !guard->isModal())
                            return;
                        if (currentAnswer())
                            currentAnswer()(guard);
                        else
                            guard->reject();
                    },
                    Qt::QueuedConnection);
            }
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
    // Settings are written thousands of times a minute: in memory, each write is not a
    // wait for the disk.
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        qputenv("TMPDIR", "/dev/shm");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Kept for the life of the process, as the application is; its folder goes at exit.
    static vutest::TestEnvironment environment;
    static int argc = 1;
    static char name[] = "fuzzer";
    static char* argv[] = { name, nullptr };
    static QApplication* app = new QApplication(argc, argv);
    app->setOrganizationName(QStringLiteral("Quenmark"));
    app->setApplicationName(QStringLiteral("Quenmark VU"));
    app->installEventFilter(new DialogAnswerer(app));
    qInstallMessageHandler(quiet);
    // The client's resources and style, as the start-up controller sets them up: themed
    // icons are looked up through them, and every widget is polished by the style sheet.
    vuInitResources();
    StyleManager::init();
    const int slowSeconds = qEnvironmentVariableIntValue("VU_FUZZ_CHECK_SLOW_SETUP");
    if (slowSeconds > 0) {
        std::fprintf(stderr, "set-up slowed by %d s for the fuzz step's check\n", slowSeconds);
        QThread::sleep(static_cast<unsigned long>(slowSeconds));
    }
}

void hangIfCheckAsks()
{
    const QString fuzzer = qEnvironmentVariable("VU_FUZZ_CHECK_HANG");
    if (fuzzer.isEmpty() || fuzzer != QFileInfo(QCoreApplication::applicationFilePath()).fileName())
        return;
    std::fprintf(stderr, "an input hangs for the fuzz step's check\n");
    for (;;)
        QThread::sleep(1);
}

void setDialogAnswer(DialogAnswer answer)
{
    currentAnswer() = std::move(answer);
}

void settle()
{
    for (int round = 0; round < 20; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!QCoreApplication::instance()->thread()->eventDispatcher()->hasPendingEvents())
            return;
    }
}

bool waitFor(const std::function<bool()>& done, int boundMs)
{
    QElapsedTimer clock;
    clock.start();
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(boundMs);
    while (!done()) {
        if (clock.elapsed() >= boundMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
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

WindowSweep::WindowSweep()
{
    hangIfCheckAsks();
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows)
        m_before.append(window);
}

QList<QWidget*> WindowSweep::newWindows() const
{
    QList<QWidget*> found;
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        // A window never shown nor hidden is not one the input opened but a helper that
        // something holds for itself (hidden widgets that stand in for others while they
        // paint): its holder deletes it.
        if (!window->testAttribute(Qt::WA_WState_ExplicitShowHide))
            continue;
        if (!window->parentWidget() && !m_before.contains(window))
            found.append(window);
    }
    return found;
}

WindowSweep::~WindowSweep()
{
    settle();
    // Closed first, so that each window's own close handling runs as the user's would;
    // then whatever is left is deleted.
    for (QWidget* window : newWindows()) {
        QPointer<QWidget> guard(window);
        window->close();
        if (guard && !guard->testAttribute(Qt::WA_DeleteOnClose))
            delete guard.data();
    }
    settle();
    for (QWidget* window : newWindows())
        delete window;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace vufuzz

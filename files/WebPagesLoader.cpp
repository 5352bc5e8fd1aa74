#include "files/WebPagesLoader.h"
#include "files/WebPages.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QOpenGLContext>

// Qt's global share context: its functions have no public header.
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

QOpenGLContext* g_shareContext = nullptr;

void deleteShareContext()
{
    qt_gl_set_global_share_context(nullptr);
    delete g_shareContext;
    g_shareContext = nullptr;
}

// The web engine draws with OpenGL contexts shared with the application's. Loaded after
// the application object exists, it finds no shared context (the application makes one
// only when asked before it is constructed, which would cost every start), so one is made
// here, before the engine's library runs its start-up code. Where no OpenGL context can be
// made (no GPU, no GL on the platform) the engine draws in software.
void provideShareContext()
{
    if (qt_gl_global_share_context())
        return;
    auto* context = new QOpenGLContext;
    if (!context->create()) {
        qInfo() << "No OpenGL context for the web engine to share: web pages are drawn in software";
        delete context;
        return;
    }
    g_shareContext = context;
    qt_gl_set_global_share_context(context);
    qAddPostRoutine(deleteShareContext);
}

} // namespace

WebPagesLoader::WebPagesLoader(const QString& libraryPath)
    : m_libraryPath(libraryPath)
{
}

QString WebPagesLoader::defaultLibraryPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/libvuweb.so");
}

WebPages* WebPagesLoader::pages()
{
    if (m_tried)
        return m_pages;
    m_tried = true;
    provideShareContext();
    QLibrary library(m_libraryPath);
    // Every symbol now: a library that does not fit fails here, not in the middle of a page.
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    QString error;
    if (!QFileInfo::exists(m_libraryPath)) {
        // Asked for a missing file, the loader tries other names and reports the last.
        error = QStringLiteral("There is no file %1.").arg(QDir::toNativeSeparators(m_libraryPath));
    } else if (!library.load()) {
        error = library.errorString();
    } else if (auto entry = reinterpret_cast<WebPagesEntry>(library.resolve(VU_WEB_PAGES_ENTRY))) {
        m_pages = entry();
        qInfo() << "Loaded the web pages from" << m_libraryPath;
        return m_pages;
    } else {
        // The loader names no reason when a symbol is missing.
        error = QStringLiteral("The library %1 does not hold the client's web pages (it has no %2).")
                    .arg(QDir::toNativeSeparators(m_libraryPath), QStringLiteral(VU_WEB_PAGES_ENTRY));
    }
    qWarning() << "WebPagesLoader::pages() - the web pages cannot be loaded:" << error;
    m_unavailable = QStringLiteral("The part of the client that shows web pages could not be loaded:\n\n%1\n\n"
                                   "Web pages need the library %2 next to the client's program, and the Qt web engine "
                                   "installed on this computer. Everything else in the client works as usual.")
                        .arg(error, QDir::toNativeSeparators(m_libraryPath));
    return nullptr;
}

#include "files/web/WebBrowserWidget.h"
#include "base/ModalDialog.h"
#include "files/web/DownloadGuard.h"
#include "files/web/PageDownloads.h"
#include "files/web/PageFamily.h"
#include "files/web/WebContext.h"
#include "files/web/WebNotice.h"
#include "files/web/WebView.h"
#include "platform/Desktop.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <QWebEngineDownloadItem>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

WebBrowserWidget::WebBrowserWidget(const QString& menuTitle, QSharedPointer<WebContext> context, QWidget* parent)
    : BrowserWidget(menuTitle, parent)
    , context(std::move(context))
{
    QWebEngineProfile* profile = this->context->profile();
    if (!profile) {
        showUnavailable(this->context->missingRequirement());
        return;
    }
    family.reset(new PageFamily(this->context->familyLimits()));
    downloads = new PageDownloads(this->context->downloadLimits(), family, this);
    webView = new WebView(profile, contentArea());
    qDebug() << "webengine cachePath:" << profile->cachePath()
             << " persistent storage:" << profile->persistentStoragePath();

    QWebEnginePage* page = webView->page();
    connect(webView, &QWebEngineView::titleChanged, this, &BrowserWidget::setTitle);
    connect(webView, &QWebEngineView::iconChanged, this, &TaskPageWidget::iconChanged);
    connect(page, &QWebEnginePage::windowCloseRequested, this, [this] {
        qDebug() << "Window close requested by page.";
        closePage();
    });
    connect(webView, &QWebEngineView::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                renderProcessEnded(status, exitCode);
            });
    connect(webView, &WebView::needNew, this, &WebBrowserWidget::openPage);
    connect(profile, &QWebEngineProfile::downloadRequested, this, &WebBrowserWidget::downloadRequested);

    setContent(webView);
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, true);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
}

WebBrowserWidget::~WebBrowserWidget()
{
    releaseChildren();
    // Its downloads still running go with the page, which is whole meanwhile.
    delete downloads;
    delete webView;
}

QObject* WebBrowserWidget::familyAnchor()
{
    // Where the engine cannot start the page opens nothing: it is its own family.
    return family ? family->anchor() : this;
}

bool WebBrowserWidget::loadPage(const QUrl& url)
{
    if (!webView)
        return false;
    webView->load(url);
    return true;
}

WebView* WebBrowserWidget::openPage()
{
    // A page's script may open pages without end, each a task page with a web page of its
    // own: only so many at a time.
    if (!context->mayOpenPage()) {
        qWarning() << "BrowserWidget::openPage() - refused a page opened by a page:" << WebContext::MaxOpenedPages
                   << "such pages are open";
        return nullptr;
    }
    // Nor without end over time: each page closes after its download, and its place among
    // those open is free again.
    if (!family->admitPage())
        return nullptr;
    auto* opened = qobject_cast<WebBrowserWidget*>(emit needNew(menuTitle()));
    if (!opened || !opened->webView)
        return nullptr;
    // The new page has loaded nothing yet.
    opened->family = family;
    opened->downloads->setFamily(family);
    context->addOpenedPage(opened);
    return opened->webView;
}

void WebBrowserWidget::downloadRequested(QWebEngineDownloadItem* download)
{
    qDebug() << "downloadRequested:" << download->url() << " |name:" << download->downloadFileName() << " | "
             << download->downloadDirectory();
    // Every page on the profile hears every download; only the page that started it takes it.
    if (download->page() != webView->page()) {
        qDebug() << "Download from different page";
        return;
    }
    if (download->state() == QWebEngineDownloadItem::DownloadInProgress) {
        qWarning() << "Download already in progress";
        return;
    }
    if (!downloads->admit(download))
        return;
    const QString folder = reportsFolder();
    if (!QDir().mkpath(folder)) {
        qCritical() << "Could not create download path" << QFileInfo(folder).absoluteFilePath();
        return;
    }
    download->setDownloadDirectory(folder);
    connect(download, &QWebEngineDownloadItem::finished, this, &WebBrowserWidget::downloadFinished);
    downloads->track(download);
    download->accept();
}

void WebBrowserWidget::downloadFinished()
{
    auto* download = qobject_cast<QWebEngineDownloadItem*>(sender());
    if (!download)
        return;
    qDebug() << "Download finished:" << download->downloadFileName();
    const QString file = download->downloadDirectory() + QLatin1Char('/') + download->downloadFileName();
    // A download past the page's bounds or its family's has been told and goes no further.
    if (!downloads->keep(download)) {
        closePage();
        return;
    }
    if (download->state() == QWebEngineDownloadItem::DownloadCompleted) {
        const QString why = DownloadGuard::whyNotOpened(file, download->mimeType());
        if (!why.isEmpty()) {
            qWarning() << "BrowserWidget::downloadFinished() - not handed to the desktop:" << file << "-" << why;
            tellSavedNotOpened(file);
        } else if (!family->admitReport(file)) {
            // Past the family's budget the file stays saved, and the family has told so.
        } else if (!Desktop::startDetached(file)) {
            qDebug() << "Failed to open with native application. Open file browser.";
            Desktop::openUrl(QUrl::fromLocalFile(download->downloadDirectory()));
            tellWhereSaved(file);
        }
    } else {
        // What is on disk is not the document: never hand it on as if it were.
        qWarning() << "BrowserWidget::downloadFinished() - download did not complete:" << file
                   << download->interruptReasonString();
        WebNotice::open(QStringLiteral("Download failed"),
                        QStringLiteral("The download of '%1' did not complete.").arg(download->downloadFileName()),
                        download->interruptReasonString());
    }
    closePage();
}

void WebBrowserWidget::tellSavedNotOpened(const QString& file)
{
    const QFileInfo saved(file);
    QMessageBox* box = WebNotice::open(
        QStringLiteral("Download saved"),
        QStringLiteral("The downloaded file '%1' was saved, but not opened: it is a web page, a script or a "
                       "program, which could act on this computer. It is in the folder:\n\n%2")
            .arg(saved.fileName(), QDir::toNativeSeparators(saved.absolutePath())));
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void WebBrowserWidget::renderProcessEnded(int status, int exitCode)
{
    QString title;
    switch (status) {
    case QWebEnginePage::NormalTerminationStatus:
        title = QStringLiteral("Render process normal exit");
        break;
    case QWebEnginePage::AbnormalTerminationStatus:
        title = QStringLiteral("Render process abnormal exit");
        break;
    case QWebEnginePage::CrashedTerminationStatus:
        title = QStringLiteral("Render process crashed");
        break;
    case QWebEnginePage::KilledTerminationStatus:
        title = QStringLiteral("Render process killed");
        break;
    }
    // The page (a detached one is its own window) may be closed while the question waits.
    ModalDialog<QMessageBox> box(
        this, QMessageBox::Question, title,
        QStringLiteral("Render process exited with code: %1\nDo you want to reload the page ?").arg(exitCode),
        QMessageBox::Yes | QMessageBox::No, window());
    if (box.exec() == QMessageBox::Yes && box.ownerAlive())
        QTimer::singleShot(0, webView, &QWebEngineView::reload);
}

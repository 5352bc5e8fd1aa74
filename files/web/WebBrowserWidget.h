#pragma once

#include "files/BrowserWidget.h"

#include <QSharedPointer>
#include <QUrl>

class PageDownloads;
class PageFamily;
class QWebEngineDownloadItem;
class WebContext;
class WebView;

// The browser page with its web page on the web engine. Pages that the web page opens as
// tabs or dialogs become pages of their own (through needNew, with this page's menu
// title). Documents the engine does not show inline are downloaded into the reports folder
// and handed to the desktop, after which the page leaves the task bar; a web page, script
// or program is saved there but not opened (DownloadGuard), and a page's downloads are
// bounded (PageDownloads). A page opened by no page starts a family of its own, which the
// pages it opens join (PageFamily): what they start in all is bounded too. Where the web
// engine cannot start, the page says what is missing instead.
class WebBrowserWidget : public BrowserWidget
{
    Q_OBJECT
public:
    // Every page of the user shares the context, and with it the web profile, which the
    // first page makes.
    WebBrowserWidget(const QString& menuTitle, QSharedPointer<WebContext> context, QWidget* parent);
    ~WebBrowserWidget() override;

    QObject* familyAnchor() override;

protected:
    bool loadPage(const QUrl& url) override;

private slots:
    void downloadRequested(QWebEngineDownloadItem* download);
    void downloadFinished();

private:
    void renderProcessEnded(int status, int exitCode);
    WebView* openPage();
    // Says that the file was saved but not opened, and names its folder.
    static void tellSavedNotOpened(const QString& file);

    // Null where the web engine cannot start.
    WebView* webView = nullptr;
    PageDownloads* downloads = nullptr;
    // Shared with the page that opened this one, and with those this one opens.
    QSharedPointer<PageFamily> family;
    // Held until the web view has gone: the profile goes after the last page.
    QSharedPointer<WebContext> context;
};

#pragma once

#include "shell/TaskPageWidget.h"

#include <QSharedPointer>
#include <QString>
#include <QUrl>

class QLabel;
class QWebEngineDownloadItem;
class WebContext;
class WebView;
namespace Ui {
class BrowserWidget;
}

// A task page showing a web page of the menu server inside the client. Pages that the web
// page opens as tabs or dialogs become pages of their own (through needNew, with this
// page's menu title). Documents the engine does not show inline are downloaded into the
// reports folder and handed to the desktop, after which the page leaves the task bar.
// Where the web engine cannot start, the page says what is missing instead.
class BrowserWidget : public TaskPageWidget
{
    Q_OBJECT
public:
    // Every page of the user shares the context, and with it the web profile, which the
    // first page makes.
    BrowserWidget(const QString& menuTitle, QSharedPointer<WebContext> context, QWidget* parent);
    ~BrowserWidget() override;

    QString title() const override;
    QString acronym() const override;

    // Documents + "/vu_reports".
    static QString reportsFolder();

public slots:
    void setAttached(bool attached) override;
    void setTitle(QString title);
    void setUrl(QUrl url);

signals:
    // Emitted just before the page deletes itself later.
    void removeFromTaskbar();
    BrowserWidget* needNew(QString menuPath);

private slots:
    void downloadRequested(QWebEngineDownloadItem* download);
    void downloadFinished();

private:
    void closePage();
    void renderProcessEnded(int status, int exitCode);
    WebView* openPage();
    // Shows, in place of the web view, why web pages cannot be shown here.
    void showEngineMissing(const QString& missing);
    static void tellWhereSaved(const QString& file);

    Ui::BrowserWidget* ui;
    // Null where the web engine cannot start.
    WebView* webView;
    QString menuTitle;
    // Held until the web view has gone: the profile goes after the last page.
    QSharedPointer<WebContext> context;
    // The address asked for, below the message, where the engine cannot start.
    QLabel* missingAddress = nullptr;
};

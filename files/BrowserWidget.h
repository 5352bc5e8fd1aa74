#pragma once

#include "shell/TaskPageWidget.h"

#include <QString>
#include <QUrl>

class QWebEngineDownloadItem;
class QWebEngineProfile;
class WebView;
namespace Ui {
class BrowserWidget;
}

// A task page showing a web page of the menu server inside the client. Pages that the web
// page opens as tabs or dialogs become pages of their own (through needNew, with this
// page's menu title). Documents the engine does not show inline are downloaded into the
// reports folder and handed to the desktop, after which the page leaves the task bar.
class BrowserWidget : public TaskPageWidget
{
    Q_OBJECT
public:
    BrowserWidget(const QString& menuTitle, QWebEngineProfile* profile, QWidget* parent);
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

    Ui::BrowserWidget* ui;
    WebView* webView;
    QString menuTitle;
};

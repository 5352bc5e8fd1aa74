#pragma once

#include <QWebEnginePage>
#include <QWebEngineView>

class QWebEngineProfile;

// A web view whose page (a WebPage, which goes to web addresses only) lives on a given
// profile, and which asks its owner for a new view when the page opens a tab or a
// dialog-style window.
class WebView : public QWebEngineView
{
    Q_OBJECT
public:
    WebView(QWebEngineProfile* profile, QWidget* parent);

    // Browser tabs and dialogs come from needNew(); a new window or a background tab is
    // refused (no view), so the engine opens nothing.
    QWebEngineView* createWindow(QWebEnginePage::WebWindowType type) override;

signals:
    WebView* needNew();
};

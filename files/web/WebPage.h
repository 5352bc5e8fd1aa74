#pragma once

#include <QWebEnginePage>

class QWebEngineProfile;

// A web page that goes to web addresses only, in its own frame and in every frame it
// holds: what it is asked to show is checked before (BrowserWidget::setUrl), and this holds
// for what the page does by itself (a link, a script, a form, a server's redirect). No
// page goes to a local file, the engine's own pages or a scheme of a local program.
class WebPage : public QWebEnginePage
{
    Q_OBJECT
public:
    WebPage(QWebEngineProfile* profile, QObject* parent);

    // Whether a page or frame may go to the address: a web address (Desktop::isWebAddress),
    // an empty frame or one whose markup the page gave (about:blank, about:srcdoc), or
    // bytes the page made itself under its own web origin (blob:).
    static bool mayGoTo(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
};

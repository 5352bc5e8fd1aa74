#pragma once

#include <QWebEngineUrlRequestInterceptor>

// Stops every request of the web profile's pages that does not go to the network or stay
// within the page's own bytes: a page, frame, picture, script or download from a local
// file, the client's resources or any other scheme. The pages themselves go to web
// addresses only (WebPage); this holds for each part of a page as well.
class WebRequestFilter : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
public:
    explicit WebRequestFilter(QObject* parent);

    // Whether a request for the address may go: http, https, their web sockets (ws, wss),
    // or the page's own bytes (data:, blob:).
    static bool mayRequest(const QUrl& url);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};

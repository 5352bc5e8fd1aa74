/*
 * Checks each request against a fixed list of schemes and blocks what is not on it, so a further
 * scheme is stopped until mayRequest() names it.
 */
#include "files/web/WebRequestFilter.h"

#include <QDebug>
#include <QStringList>

WebRequestFilter::WebRequestFilter(QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent)
{
}

bool WebRequestFilter::mayRequest(const QUrl& url)
{
    static const QStringList schemes { QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ws"),
                                       QStringLiteral("wss"),  QStringLiteral("data"),  QStringLiteral("blob") };
    return schemes.contains(url.scheme());
}

void WebRequestFilter::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    // Returning with info untouched lets the request go on.
    if (mayRequest(info.requestUrl()))
        return;
    qWarning() << "WebRequestFilter::interceptRequest() - stopped a request that does not go to the network:"
               << info.requestUrl().toString().left(200);
    info.block(true);
}

/*
 * Puts each navigation the engine asks about to one address rule, mayGoTo(), and logs a refusal
 * with at most 200 characters of the address.
 */
#include "files/web/WebPage.h"
#include "platform/Desktop.h"

#include <QDebug>
#include <QMetaEnum>

WebPage::WebPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent)
{
}

bool WebPage::mayGoTo(const QUrl& url)
{
    if (Desktop::isWebAddress(url))
        return true;
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("about"))
        return url.path() == QLatin1String("blank") || url.path() == QLatin1String("srcdoc");
    // A blob: address names its maker's origin, "blob:https://host/uuid".
    if (scheme == QLatin1String("blob"))
        return Desktop::isWebAddress(QUrl(url.path()));
    return false;
}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (mayGoTo(url))
        return true;
    qWarning() << "WebPage::acceptNavigationRequest() - refused to go to an address that is not a web page's:"
               << url.toString().left(200) << QMetaEnum::fromType<NavigationType>().valueToKey(type)
               << (isMainFrame ? "in the page" : "in a frame");
    return false;
}

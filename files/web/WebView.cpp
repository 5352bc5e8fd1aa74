/*
 * Shows a WebPage on the given profile and passes the engine's call for a new window to the view's
 * owner through needNew().
 */
#include "files/web/WebView.h"
#include "files/web/WebPage.h"

#include <QDebug>
#include <QMetaEnum>
#include <QWebEngineProfile>

WebView::WebView(QWebEngineProfile* profile, QWidget* parent)
    : QWebEngineView(parent)
{
    setPage(new WebPage(profile, this));
}

QWebEngineView* WebView::createWindow(QWebEnginePage::WebWindowType type)
{
    qDebug() << "createWindow! type:" << QMetaEnum::fromType<QWebEnginePage::WebWindowType>().valueToKey(type);
    switch (type) {
    case QWebEnginePage::WebBrowserTab:
    case QWebEnginePage::WebDialog:
        // The signal returns what the connected slot returns, or null when none is connected; null
        // opens no window.
        return emit needNew();
    case QWebEnginePage::WebBrowserWindow:
    case QWebEnginePage::WebBrowserBackgroundTab:
        break;
    }
    qWarning() << "New browser type not supported!!!";
    return nullptr;
}

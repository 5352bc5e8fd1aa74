/*
 * Makes the web contexts and the pages that share them, reached from outside through one exported
 * C function.
 */
#include "files/web/WebPagesLibrary.h"
#include "files/web/WebBrowserWidget.h"
#include "files/web/WebContext.h"

QSharedPointer<WebContext> WebPagesLibrary::newContext(const QString& storageName)
{
    return QSharedPointer<WebContext>(new WebContext(storageName));
}

BrowserWidget* WebPagesLibrary::newPage(const QString& menuTitle, const QSharedPointer<WebContext>& context,
                                        QWidget* parent)
{
    return new WebBrowserWidget(menuTitle, context, parent);
}

WebPages* vuWebPages()
{
    // Made on the first call and returned by each later one; callers must not delete it.
    static WebPagesLibrary pages;
    return &pages;
}

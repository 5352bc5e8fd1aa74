#pragma once

#include "files/WebPages.h"

// The library's web pages: browser pages on the web engine, sharing a web context per user.
class WebPagesLibrary : public WebPages
{
public:
    QSharedPointer<WebContext> newContext(const QString& storageName) override;
    BrowserWidget* newPage(const QString& menuTitle, const QSharedPointer<WebContext>& context,
                           QWidget* parent) override;
};

extern "C" Q_DECL_EXPORT WebPages* vuWebPages();

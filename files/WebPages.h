#pragma once

#include <QSharedPointer>
#include <QString>

class BrowserWidget;
class QWidget;
class WebContext;

// What the library of the web pages offers the client. The web engine is a large part of
// the client that most runs never use: linked into the program, it starts with the
// application object and slows every start. So the pages on the engine live in a library
// of their own, which WebPagesLoader loads when the first web page opens, and the client
// reaches them only through this interface.
class WebPages
{
public:
    virtual ~WebPages() = default;

    // The context that a user's pages share (their web profile, made with the first page);
    // its storage name is the user's name.
    virtual QSharedPointer<WebContext> newContext(const QString& storageName) = 0;
    // A browser page on the context; owned by parent.
    virtual BrowserWidget* newPage(const QString& menuTitle, const QSharedPointer<WebContext>& context, QWidget* parent)
        = 0;
};

// The library's one entry point: its WebPages, which live as long as the process.
#define VU_WEB_PAGES_ENTRY "vuWebPages"
using WebPagesEntry = WebPages* (*)();

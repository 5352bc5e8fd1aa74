#pragma once

#include <QString>

class WebPages;

// Loads the library of the web pages (WebPages) the first time it is asked for them; the
// library stays loaded for the rest of the process. When it cannot be loaded (the file is
// missing, or the web engine it needs is not installed) the loader says so once in the log
// and keeps the message for the page that shows it.
class WebPagesLoader
{
public:
    // The library's file, named by its whole path.
    explicit WebPagesLoader(const QString& libraryPath = defaultLibraryPath());

    // The pages, the library loaded on the first call; null when it cannot be loaded, and
    // then unavailable() says why.
    WebPages* pages();
    QString unavailable() const { return m_unavailable; }

    // The library next to the client's program.
    static QString defaultLibraryPath();

private:
    QString m_libraryPath;
    bool m_tried = false;
    WebPages* m_pages = nullptr;
    QString m_unavailable;
};

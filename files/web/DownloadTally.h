#pragma once

#include "files/web/WebContext.h"

#include <QList>
#include <QPointer>

class QWebEngineDownloadItem;

// What a set of downloads has taken against its bounds (DownloadLimits): how many were
// started, and the bytes each has received. A download's share stays taken after it has
// ended or gone. The set is one page's downloads, or those of every page of a family.
class DownloadTally
{
public:
    explicit DownloadTally(const DownloadLimits& limits);

    DownloadLimits limits() const { return m_limits; }
    int started() const { return m_downloads.size(); }
    // The bytes received by all the downloads together.
    qint64 taken();

    // Whether another download may start: fewer than the files allowed have, and no
    // download has been stopped for the bytes.
    bool mayStart() const;
    // Counts a download that starts.
    void add(QWebEngineDownloadItem* download);
    // Whether the downloads together would pass the bytes allowed once this one, of which
    // received bytes have come, has the size its server announced (total, when known).
    bool wouldPass(QWebEngineDownloadItem* download, qint64 received, qint64 total);
    // Whether the downloads together have passed the bytes allowed.
    bool passed() { return taken() > m_limits.bytes; }
    // The bytes are spent (a download had to be stopped for them): no more downloads start.
    void setFull() { m_full = true; }

private:
    struct Share
    {
        QPointer<QWebEngineDownloadItem> download;
        qint64 received = 0;
    };

    DownloadLimits m_limits;
    QList<Share> m_downloads;
    bool m_full = false;
};

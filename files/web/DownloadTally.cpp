/*
 * Sums the bytes of a set of downloads, remembering each one's last reading for when its object is
 * gone.
 */
#include "files/web/DownloadTally.h"

#include <QWebEngineDownloadItem>

DownloadTally::DownloadTally(const DownloadLimits& limits)
    : m_limits(limits)
{
}

qint64 DownloadTally::taken()
{
    qint64 taken = 0;
    for (Share& share : m_downloads) {
        if (share.download)
            share.received = share.download->receivedBytes();
        taken += share.received;
    }
    return taken;
}

bool DownloadTally::mayStart() const
{
    return !m_full && m_downloads.size() < m_limits.files;
}

void DownloadTally::add(QWebEngineDownloadItem* download)
{
    m_downloads.append(Share { download, 0 });
}

bool DownloadTally::wouldPass(QWebEngineDownloadItem* download, qint64 received, qint64 total)
{
    // This download's received bytes are swapped for its expected size: with 70 taken, 10 of them
    // its own, and 50 announced, 110 is compared. An unknown total of -1 leaves received to count.
    return taken() - download->receivedBytes() + qMax(received, total) > m_limits.bytes;
}

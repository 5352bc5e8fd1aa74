/*
 * Holds a page's downloads to two byte and file bounds at once, the page's own tally and the one
 * its family shares. A download passes through admit, then track once accepted, then keep when it
 * has ended. track and keep record what they stopped in m_stopped, so that a download is stopped
 * and reported once. The page's bound is tested before the family's throughout, which decides who
 * tells the user.
 */
#include "files/web/PageDownloads.h"
#include "files/web/PageFamily.h"
#include "files/web/WebNotice.h"

#include <QDebug>
#include <QFile>
#include <QMessageBox>
#include <QWebEngineDownloadItem>

PageDownloads::PageDownloads(const DownloadLimits& limits, QSharedPointer<PageFamily> family, QObject* parent)
    : QObject(parent)
    , m_tally(limits)
    , m_family(std::move(family))
{
}

PageDownloads::~PageDownloads()
{
    // The list also holds downloads that ended long ago; those already deleted read as null.
    for (const QPointer<QWebEngineDownloadItem>& download : qAsConst(m_downloads)) {
        if (!download)
            continue;
        // Cancelling ends the download at once: neither the page nor this hears of it.
        disconnect(download, nullptr, parent(), nullptr);
        disconnect(download, nullptr, this, nullptr);
        if (download->state() == QWebEngineDownloadItem::DownloadInProgress) {
            qInfo() << "PageDownloads - the page has gone; cancelled its download" << download->downloadFileName();
            download->cancel();
        }
    }
}

bool PageDownloads::admit(QWebEngineDownloadItem* download)
{
    // The engine knows no size yet: the bytes are bounded as they come (track).
    const QString name = download->downloadFileName();
    // Only tests: nothing is counted until track, so a download that is admitted but never
    // accepted uses up no place.
    if (!m_tally.mayStart()) {
        const int files = m_tally.limits().files;
        qWarning() << "PageDownloads::admit() - refused a download:" << name << "the page has started" << files
                   << "downloads";
        tell(tr("Download refused"),
             tr("The page asked to download '%1', but it has started %2 downloads already, which is as many as a "
                "page may.")
                 .arg(name)
                 .arg(files));
        return false;
    }
    // Asked last, so a download the page itself refuses never reaches the family, which tells the
    // user of its own refusals.
    return m_family->admitDownload(name);
}

void PageDownloads::track(QWebEngineDownloadItem* download)
{
    m_downloads.append(download);
    m_tally.add(download);
    // Counted in the family's tally too, which other pages add to: a download here can be stopped
    // for bytes that another page took.
    m_family->downloads().add(download);
    connect(download, &QWebEngineDownloadItem::downloadProgress, this, [this, download](qint64 received, qint64 total) {
        // Progress can still be reported for a download that has ended or been stopped; without
        // this test it would be cancelled and reported again.
        if (download->state() != QWebEngineDownloadItem::DownloadInProgress || m_stopped.contains(download))
            return;
        // Stopped as soon as the size the server announces would pass a bound.
        const bool pastPage = m_tally.wouldPass(download, received, total);
        // When both bounds would be passed, the page's is the one reported, and the family is not
        // marked full.
        if (!pastPage && !m_family->downloads().wouldPass(download, received, total))
            return;
        // Recorded before cancel(), which ends the download at once: a call of keep made during
        // the cancelling must already find it here.
        m_stopped.append(download);
        download->cancel();
        if (pastPage) {
            qWarning() << "PageDownloads - stopped a download:" << download->downloadFileName()
                       << "the page's downloads would pass" << m_tally.limits().bytes << "bytes";
            tellTooLarge(download);
        } else {
            qWarning() << "PageDownloads - stopped a download:" << download->downloadFileName()
                       << "the downloads of the page and the pages opened from it would pass"
                       << m_family->downloads().limits().bytes << "bytes";
            m_family->downloadStopped(download->downloadFileName());
        }
    });
}

bool PageDownloads::keep(QWebEngineDownloadItem* download)
{
    if (m_stopped.contains(download))
        return false;
    // The engine reports progress now and then: a fast download may end before a bound
    // was seen.
    const bool pastPage = m_tally.passed();
    // Judged by the sum of all the downloads, not by this one's size: once the sum is past a
    // bound, even a small file that ends is removed. Its bytes stay counted after the removal.
    if (!pastPage && !m_family->downloads().passed())
        return true;
    const QString file = download->downloadDirectory() + QLatin1Char('/') + download->downloadFileName();
    QFile::remove(file);
    // A second call of keep for this download then returns false at the top, without another
    // removal or message.
    m_stopped.append(download);
    if (pastPage) {
        qWarning() << "PageDownloads - removed a download:" << file << "the page's downloads passed"
                   << m_tally.limits().bytes << "bytes";
        tellTooLarge(download);
    } else {
        qWarning() << "PageDownloads - removed a download:" << file
                   << "the downloads of the page and the pages opened from it passed"
                   << m_family->downloads().limits().bytes << "bytes";
        m_family->downloadStopped(download->downloadFileName());
    }
    return false;
}

void PageDownloads::tellTooLarge(QWebEngineDownloadItem* download)
{
    tell(tr("Download stopped"),
         tr("The download of '%1' was stopped: it is larger than a page may download (%2 MiB in all).")
             .arg(download->downloadFileName())
             .arg(m_tally.limits().bytes / (1024 * 1024)));
}

void PageDownloads::tell(const QString& title, const QString& text)
{
    // m_box becomes null only when the box is deleted; until then further texts are dropped, not
    // queued.
    if (m_box)
        return;
    m_box = WebNotice::open(title, text);
}

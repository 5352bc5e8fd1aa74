#include "files/web/PageDownloads.h"

#include "base/MessageBoxTexts.h"

#include <QDebug>
#include <QFile>
#include <QMessageBox>
#include <QWebEngineDownloadItem>

PageDownloads::PageDownloads(const DownloadLimits& limits, QObject* parent)
    : QObject(parent)
    , m_limits(limits)
{
}

PageDownloads::~PageDownloads()
{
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
    if (m_downloads.size() < m_limits.files)
        return true;
    // The engine knows no size yet: the bytes are bounded as they come (track).
    const QString name = download->downloadFileName();
    qWarning() << "PageDownloads::admit() - refused a download:" << name << "the page has started" << m_limits.files
               << "downloads";
    tell(tr("Download refused"),
         tr("The page asked to download '%1', but it has started %2 downloads already, which is as many as a page "
            "may.")
             .arg(name)
             .arg(m_limits.files));
    return false;
}

void PageDownloads::track(QWebEngineDownloadItem* download)
{
    m_downloads.append(download);
    connect(download, &QWebEngineDownloadItem::downloadProgress, this, [this, download](qint64 received, qint64 total) {
        // Stopped as soon as the size the server announces would pass the bound.
        const qint64 expected = bytesTaken() - received + qMax(received, total);
        if (expected > m_limits.bytes && download->state() == QWebEngineDownloadItem::DownloadInProgress
            && !m_stopped.contains(download)) {
            qWarning() << "PageDownloads - stopped a download:" << download->downloadFileName()
                       << "the page's downloads would pass" << m_limits.bytes << "bytes";
            m_stopped.append(download);
            download->cancel();
            tellTooLarge(download);
        }
    });
}

bool PageDownloads::keep(QWebEngineDownloadItem* download)
{
    if (m_stopped.contains(download))
        return false;
    if (bytesTaken() <= m_limits.bytes)
        return true;
    // The engine reports progress now and then: a fast download may end before the
    // bound was seen.
    const QString file = download->downloadDirectory() + QLatin1Char('/') + download->downloadFileName();
    qWarning() << "PageDownloads - removed a download:" << file << "the page's downloads passed" << m_limits.bytes
               << "bytes";
    QFile::remove(file);
    m_stopped.append(download);
    tellTooLarge(download);
    return false;
}

qint64 PageDownloads::bytesTaken() const
{
    qint64 taken = 0;
    for (const QPointer<QWebEngineDownloadItem>& download : m_downloads) {
        if (download)
            taken += download->receivedBytes();
    }
    return taken;
}

void PageDownloads::tellTooLarge(QWebEngineDownloadItem* download)
{
    tell(tr("Download stopped"),
         tr("The download of '%1' was stopped: it is larger than a page may download (%2 MiB in all).")
             .arg(download->downloadFileName())
             .arg(m_limits.bytes / (1024 * 1024)));
}

void PageDownloads::tell(const QString& title, const QString& text)
{
    if (m_box)
        return;
    // The page may close at once (after a download has ended): the box stands on its own.
    m_box = new QMessageBox(QMessageBox::Warning, title, QString(), QMessageBox::Ok);
    MessageBoxTexts::set(m_box, text);
    m_box->setAttribute(Qt::WA_DeleteOnClose);
    m_box->open();
}

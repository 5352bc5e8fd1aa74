#pragma once

#include "files/web/WebContext.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QMessageBox;
class QWebEngineDownloadItem;

// The downloads of one browser page, within the page's bounds (DownloadLimits): so many
// files, so many bytes in all. A download past the number is refused before it starts; one
// whose announced size or whose bytes pass what is left is stopped, and one that ended
// before that was seen is removed. Each is logged, and the user is told in a box (one at a
// time: refusals while it is shown are only logged). Downloads still running
// when the page goes are cancelled with it; the page (the parent) deletes this before it is
// taken apart, and hears no more of its downloads.
class PageDownloads : public QObject
{
    Q_OBJECT
public:
    PageDownloads(const DownloadLimits& limits, QObject* parent);
    ~PageDownloads() override;

    // Whether the page may take the download (not yet accepted) within its bounds.
    bool admit(QWebEngineDownloadItem* download);
    // Counts an accepted download against the bounds, and stops it once the page's
    // downloads together would pass the bytes allowed.
    void track(QWebEngineDownloadItem* download);
    // Whether the page may go on with a download that has ended: false when the bound
    // stopped it, or when it completed past the bound (its file is then removed). Either
    // way the user has been told.
    bool keep(QWebEngineDownloadItem* download);

private:
    qint64 bytesTaken() const;
    void tellTooLarge(QWebEngineDownloadItem* download);
    void tell(const QString& title, const QString& text);

    DownloadLimits m_limits;
    QList<QPointer<QWebEngineDownloadItem>> m_downloads;
    QList<QPointer<QWebEngineDownloadItem>> m_stopped;
    QPointer<QMessageBox> m_box;
};

#pragma once

#include "files/web/DownloadTally.h"
#include "files/web/WebContext.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

class PageFamily;
class QMessageBox;
class QWebEngineDownloadItem;

// The downloads of one browser page, within the page's bounds (DownloadLimits: so many
// files, so many bytes in all) and within its family's (PageFamily), which the page shares
// with the pages it was opened from and those opened from it. A download past either number
// is refused before it starts; one whose announced size or whose bytes pass what is left is
// stopped, and one that ended before that was seen is removed. Each is logged; the user is
// told of the page's own bounds in a box (one at a time: refusals while it is shown are only
// logged), and of the family's once for the family. Downloads still running when the page
// goes are cancelled with it; the page (the parent) deletes this before it is taken apart,
// and hears no more of its downloads.
class PageDownloads : public QObject
{
    Q_OBJECT
public:
    PageDownloads(const DownloadLimits& limits, QSharedPointer<PageFamily> family, QObject* parent);
    ~PageDownloads() override;

    // The page joins another family (that of the page that opened it) before it downloads.
    void setFamily(QSharedPointer<PageFamily> family) { m_family = std::move(family); }

    // Whether the page may take the download (not yet accepted) within its bounds.
    bool admit(QWebEngineDownloadItem* download);
    // Counts an accepted download against the bounds, and stops it once the page's
    // downloads, or its family's, together would pass the bytes allowed.
    void track(QWebEngineDownloadItem* download);
    // Whether the page may go on with a download that has ended: false when a bound
    // stopped it, or when it completed past a bound (its file is then removed). Either
    // way the user has been told.
    bool keep(QWebEngineDownloadItem* download);

private:
    void tellTooLarge(QWebEngineDownloadItem* download);
    void tell(const QString& title, const QString& text);

    DownloadTally m_tally;
    QSharedPointer<PageFamily> m_family;
    QList<QPointer<QWebEngineDownloadItem>> m_downloads;
    QList<QPointer<QWebEngineDownloadItem>> m_stopped;
    QPointer<QMessageBox> m_box;
};

/*
 * Keeps the limits that a page shares with the pages opened from it: pages, downloads with their
 * bytes, and files handed to the desktop. admitPage and admitReport test and count in one step,
 * while admitDownload only tests; PageDownloads::track does the counting through the shared tally.
 * Nothing here lowers a count, so closing a page or deleting a file gives no room back. Refusals
 * end in tell, which shows one box for the whole family.
 */
#include "files/web/PageFamily.h"
#include "files/BrowserWidget.h"
#include "files/web/WebNotice.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace {

qint64 mebibytes(qint64 bytes)
{
    // Rounds down: 1,572,864 bytes, one and a half MiB, are shown as 1.
    return bytes / (1024 * 1024);
}

} // namespace

PageFamily::PageFamily(const FamilyLimits& limits)
    : m_limits(limits)
    , m_downloads(limits.downloads)
{
}

bool PageFamily::admitPage()
{
    // Counted on admission, so the caller should ask once for each page it is about to open.
    if (m_pages < m_limits.pages) {
        ++m_pages;
        return true;
    }
    qWarning() << "PageFamily::admitPage() - refused a page: the page and the pages opened from it have opened"
               << m_pages << "pages";
    tell(QStringLiteral("The web page asked to open another page, but it and the pages opened from it have opened "
                        "%1 pages, which is as many as they may.")
             .arg(m_pages));
    return false;
}

bool PageFamily::admitDownload(const QString& fileName)
{
    // Once the files for the desktop are used up, downloads are refused as well, even with files
    // and bytes left in the tally. This reads the count that admitReport raises and does not
    // change it.
    if (m_reports >= m_limits.reports) {
        qWarning() << "PageFamily::admitDownload() - refused a download:" << fileName
                   << "the page and the pages opened from it have handed" << m_reports << "files to the desktop";
        tell(QStringLiteral("The web page asked to download '%1', but it and the pages opened from it have had %2 "
                            "files opened on this computer, which is as many as they may.")
                 .arg(fileName)
                 .arg(m_reports));
        return false;
    }
    if (m_downloads.mayStart())
        return true;
    // mayStart() fails for one of two reasons, too many files or a tally marked full. With the
    // file count still below its limit, only the bytes remain as the cause. When both hold, the
    // file count is reported.
    if (m_downloads.started() >= m_limits.downloads.files) {
        qWarning() << "PageFamily::admitDownload() - refused a download:" << fileName
                   << "the page and the pages opened from it have started" << m_downloads.started() << "downloads";
        tell(QStringLiteral("The web page asked to download '%1', but it and the pages opened from it have started %2 "
                            "downloads, which is as many as they may.")
                 .arg(fileName)
                 .arg(m_downloads.started()));
    } else {
        qWarning() << "PageFamily::admitDownload() - refused a download:" << fileName
                   << "the downloads of the page and the pages opened from it reached" << m_downloads.limits().bytes
                   << "bytes";
        tell(QStringLiteral("The web page asked to download '%1', but it and the pages opened from it have downloaded "
                            "%2 MiB, which is as much as they may.")
                 .arg(fileName)
                 .arg(mebibytes(m_downloads.limits().bytes)));
    }
    return false;
}

bool PageFamily::admitReport(const QString& file)
{
    // A refusal here concerns only the opening; the saved file stays where it is.
    if (m_reports < m_limits.reports) {
        ++m_reports;
        return true;
    }
    qWarning() << "PageFamily::admitReport() - not handed to the desktop:" << file
               << "the page and the pages opened from it have handed" << m_reports << "files to the desktop";
    tell(QStringLiteral("The downloaded file '%1' was saved, but not opened: the web page and the pages opened from "
                        "it have had %2 files opened on this computer, which is as many as they may.")
             .arg(QFileInfo(file).fileName())
             .arg(m_reports));
    return false;
}

void PageFamily::downloadStopped(const QString& fileName)
{
    // The sum alone would not block later downloads: with a bound of 100 MiB and 60 taken, a file
    // announced at 50 is stopped while the tally still reads about 60. The flag makes mayStart()
    // refuse from now on. The log entry is left to the caller.
    m_downloads.setFull();
    tell(QStringLiteral("The download of '%1' was stopped: the web page and the pages opened from it may download "
                        "%2 MiB in all.")
             .arg(fileName)
             .arg(mebibytes(m_downloads.limits().bytes)));
}

void PageFamily::tell(const QString& text)
{
    // One flag serves all kinds of refusal: after a box about pages, a later refusal of a download
    // or report shows none and is only logged.
    if (m_told)
        return;
    m_told = true;
    WebNotice::open(QStringLiteral("Web page limit reached"), text,
                    QStringLiteral("Further requests of this kind from these pages are refused. What they saved "
                                   "stays in the folder:\n\n%1")
                        .arg(QDir::toNativeSeparators(BrowserWidget::reportsFolder())));
}

#pragma once

#include "files/web/DownloadTally.h"
#include "files/web/WebContext.h"

#include <QObject>
#include <QString>

// A page the server asked for and every page opened from it, directly or through its
// children: what they start shares one budget (FamilyLimits) of pages opened, downloads,
// bytes and files handed to the desktop. Each page of the family holds it, so the budget
// lasts while any of them is open (the first page closes after its own download, while the
// pages it opened may go on), and a page that closes gives nothing back. Past the budget a
// page or download is refused before it starts and a line is logged; the user is told of
// the first refusal only, once for the family. What was saved before stays saved.
class PageFamily
{
public:
    explicit PageFamily(const FamilyLimits& limits);
    PageFamily(const PageFamily&) = delete;
    PageFamily& operator=(const PageFamily&) = delete;

    // Whether a page of the family may open another page; counts it when it may.
    bool admitPage();
    // Whether a page of the family may start the download; the caller counts it in
    // downloads() when it starts.
    bool admitDownload(const QString& fileName);
    // Whether the saved file may go to the desktop; counts it when it may.
    bool admitReport(const QString& file);
    // The downloads of all the family's pages.
    DownloadTally& downloads() { return m_downloads; }
    // An object that lives exactly as long as the family: whoever counts families (the
    // main window, of the pages the server asked for) holds it in a QPointer.
    QObject* anchor() { return &m_anchor; }

    // A download was stopped, or its file removed, for the family's bytes: the family starts
    // no more downloads, and says so.
    void downloadStopped(const QString& fileName);

private:
    // Tells the user of a refusal (text), the first time only.
    void tell(const QString& text);

    FamilyLimits m_limits;
    int m_pages = 0;
    int m_reports = 0;
    DownloadTally m_downloads;
    bool m_told = false;
    QObject m_anchor;
};

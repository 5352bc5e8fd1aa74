#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <QtGlobal>

class QObject;
class QWebEngineProfile;

// What one page may download before the client refuses more. A report is one file of a
// few MiB, after which its page closes; a page that goes on downloading, or sends without
// end, would fill the user's disk.
struct DownloadLimits
{
    // Downloads one page may start.
    int files = 10;
    // Bytes all downloads of one page may take together: 256 MiB.
    qint64 bytes = qint64(256) * 1024 * 1024;
};

// What a page the server asked for and every page opened from it, directly or through its
// children (its family, PageFamily), may start in all, however many of them have closed
// meanwhile. A user opens a few reports from a page, on purpose; a script that opens a page
// after page, each downloading a report, would otherwise start programs and fill the disk
// without end, since each page has bounds of its own and closes after its download.
struct FamilyLimits
{
    // Pages the family's pages may open (the first page not counted).
    int pages = 20;
    // Downloads of all the family's pages, and their bytes together.
    DownloadLimits downloads { 20, qint64(256) * 1024 * 1024 };
    // Downloaded files handed to the desktop, which starts a program for each.
    int reports = 10;
};

// What the client's web pages share: the user's web profile, and the pages that pages
// opened. The web engine, with its helper processes, starts with the first profile, so the
// profile is made when the first page asks for it, and only when the engine can start
// here (WebEngineRequirements). Pages hold the context shared: the profile is deleted
// after the last page that uses it. No page of the profile reads local files: pages go to
// web addresses only (WebPage), every part of a page comes from the network or from the
// page itself (WebRequestFilter), local content may reach neither files nor the network,
// and a link to a scheme the engine does not know is not handed to the desktop.
class WebContext
{
public:
    // How many pages that pages opened (a script's window.open, a link to a new tab) may
    // be open at a time, of all families together.
    static constexpr int MaxOpenedPages = 10;

    // The profile's storage name is the user's name: one profile per user.
    explicit WebContext(const QString& storageName);
    // Deletes the profile, its downloads first: a download that outlives its profile's
    // own destructor reads the freed profile as it cancels.
    ~WebContext();
    WebContext(const WebContext&) = delete;
    WebContext& operator=(const WebContext&) = delete;

    // The profile, made on the first call; null while the engine cannot start here, and
    // then missingRequirement() says what is missing.
    QWebEngineProfile* profile();
    // The profile if it has been made; never makes it.
    QWebEngineProfile* madeProfile() const { return m_profile; }
    QString missingRequirement() const { return m_missing; }

    // What each page may download; tests lower it.
    DownloadLimits downloadLimits() const { return m_downloadLimits; }
    void setDownloadLimits(const DownloadLimits& limits) { m_downloadLimits = limits; }
    // What each family of pages may start; tests lower it. A family takes the limits when
    // its first page opens.
    FamilyLimits familyLimits() const { return m_familyLimits; }
    void setFamilyLimits(const FamilyLimits& limits) { m_familyLimits = limits; }

    // Whether another page opened by a page may open now.
    bool mayOpenPage() const;
    // Counts a page opened by a page until it is deleted.
    void addOpenedPage(QObject* page);

private:
    QString m_storageName;
    QWebEngineProfile* m_profile = nullptr;
    QString m_missing;
    QList<QPointer<QObject>> m_openedPages;
    DownloadLimits m_downloadLimits;
    FamilyLimits m_familyLimits;
};

#include "files/web/WebContext.h"
#include "files/web/WebEngineRequirements.h"
#include "files/web/WebRequestFilter.h"

#include <QDebug>
#include <QUrl>
#include <QWebEngineDownloadItem>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <algorithm>

namespace {

// The profile keeps its cookies and storage in a folder of this name: one path component
// whatever the user name holds ("/", "..", a leading dot), and a name of its own for each
// user name (every "%" of a name is encoded too). Names of letters, digits and ".-_~"
// keep their own spelling, and with it the folder of an earlier run.
QString storageFolder(const QString& userName)
{
    QString folder = QString::fromLatin1(QUrl::toPercentEncoding(userName));
    if (folder.startsWith(QLatin1Char('.')))
        folder.replace(0, 1, QStringLiteral("%2E"));
    // No name encodes to a lone "%".
    return folder.isEmpty() ? QStringLiteral("%") : folder;
}

} // namespace

WebContext::WebContext(const QString& storageName)
    : m_storageName(storageFolder(storageName))
{
}

WebContext::~WebContext()
{
    if (!m_profile)
        return;
    qDeleteAll(m_profile->findChildren<QWebEngineDownloadItem*>(QString(), Qt::FindDirectChildrenOnly));
    delete m_profile;
}

QWebEngineProfile* WebContext::profile()
{
    if (m_profile)
        return m_profile;
    m_missing = WebEngineRequirements::missing();
    if (!m_missing.isEmpty()) {
        qWarning() << "WebContext::profile() - the web engine cannot start here:" << m_missing;
        return nullptr;
    }
    qInfo() << "Starting the web engine";
    m_profile = new QWebEngineProfile(m_storageName);
    // Every page's settings start from the profile's.
    QWebEngineSettings* settings = m_profile->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    m_profile->setUrlRequestInterceptor(new WebRequestFilter(m_profile));
    return m_profile;
}

bool WebContext::mayOpenPage() const
{
    return std::count_if(m_openedPages.cbegin(), m_openedPages.cend(),
                         [](const QPointer<QObject>& page) { return !page.isNull(); })
        < MaxOpenedPages;
}

void WebContext::addOpenedPage(QObject* page)
{
    m_openedPages.removeAll(QPointer<QObject>());
    m_openedPages.append(page);
}

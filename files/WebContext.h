#pragma once

#include <QString>

class QWebEngineProfile;

// What the client's web pages share: the user's web profile. The web engine, with its
// helper processes, starts with the first profile, so the profile is made when the first
// page asks for it, and only when the engine can start here (WebEngineRequirements).
// Pages hold the context shared: the profile is deleted after the last page that uses it.
class WebContext
{
public:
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

private:
    QString m_storageName;
    QWebEngineProfile* m_profile = nullptr;
    QString m_missing;
};

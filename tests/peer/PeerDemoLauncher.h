#pragma once

#include "menu.pb.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class PeerHub;
class PeerMenuServer;

// The standalone server's demos behind its menu: each demo is an entry of the menu tree
// with a starter. When the client launches an entry, the hub opens a new channel and the
// entry's starter runs its scripted application on it. One entry can also be opened right
// after each log-in, for a client without a home page to launch from.
class PeerDemoLauncher : public QObject
{
    Q_OBJECT
public:
    // Starts a scripted application on a channel the hub has just opened; the application
    // is a child of parent.
    using Starter = std::function<QObject*(PeerHub* hub, quint16 channelId, QObject* parent)>;

    PeerDemoLauncher(PeerHub* hub, PeerMenuServer* menu, QObject* parent = nullptr);

    // Adds an entry to the demo folder and gives the menu server the new tree.
    void addDemo(const QString& menuPath, const QString& title, Starter starter);
    // The entry opened when the client asks for its menu after logging in; empty for none.
    void setOpenAfterLogin(const QString& menuPath) { m_openAfterLogin = menuPath; }

    Menu::MenuData menu() const;
    // Opens a channel and starts the entry's application; null for an unknown path.
    QObject* launch(const QString& menuPath);

signals:
    void launched(QString menuPath, QObject* application);

private:
    struct Demo
    {
        QString menuPath;
        QString title;
        Starter starter;
    };

    void menuEnvelope(int fieldNumber);

    QPointer<PeerHub> m_hub;
    QPointer<PeerMenuServer> m_menu;
    QList<Demo> m_demos;
    QString m_openAfterLogin;
    bool m_openPending = false;
    quint16 m_nextChannel = 100;
};

#pragma once

#include "connection/HostInfo.h"
#include "connection/HubConnection.h"
#include "connection/MainConnection.h"
#include "connection/MenuItem.h"
#include "files/FileBrowser.h"
#include "peer/PeerCertificates.h"
#include "peer/PeerHub.h"
#include "peer/PeerMenuServer.h"
#include "settings/SettingsManager.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTableView>
#include <QtTest>

#include <memory>

// The file browser end to end: the client's hub connection over TLS on loopback to the
// scripted hub, the scripted menu server behind it, and a browser on the menu session.
struct BrowserRig
{
    // Menu envelope fields of the browser's requests.
    enum Field : int
    {
        Listing = 2010,
        Download = 2011,
        Rename = 3001,
        Copy = 3002,
        Delete = 3003,
        Print = 3004,
    };

    BrowserRig()
        : peer(std::make_unique<PeerHub>(PeerCertificates::CaSigned))
        , server(std::make_unique<PeerMenuServer>())
        , hub(std::make_unique<HubConnection>())
    {
        QObject::connect(peer.get(), &PeerHub::menuPayloadReceived, server.get(), &PeerMenuServer::receivePayload);
        QObject::connect(server.get(), &PeerMenuServer::payloadReady, peer.get(), &PeerHub::sendMenuPayload);
        QObject::connect(peer.get(), &PeerHub::menuControlReceived, peer.get(), [this](bool connect) {
            if (!connect)
                peer->sendMenuStatus(false, QStringLiteral("Menu connection closed by the client"));
        });
        server->setReleases({ { QStringLiteral("r1"), QStringLiteral("Live") } });
        QObject::connect(menu(), &MainConnection::menuReceived, menu(), [this](MenuItem* root) { menus.append(root); });
        QObject::connect(menu(), &MainConnection::releaseListRcvd, menu(),
                         [this](const MainConnection::ReleaseList& list) { menu()->setRelease(list.value(0)); });
        // The settings file's own requests stay out of these records.
        SettingsManager::instance()->setMainConnection(nullptr);
    }

    ~BrowserRig()
    {
        delete browser.data();
        hub.reset();
        server.reset();
        peer.reset();
        qDeleteAll(menus);
        PeerCertificates::untrustAuthority();
    }

    MainConnection* menu() const { return hub->mainConnection(); }

    bool logIn()
    {
        if (!peer->start())
            return false;
        PeerCertificates::trustAuthority();
        host.name = QStringLiteral("test");
        host.host = QStringLiteral("localhost");
        host.port = peer->port();
        hub->m_hostInfo = &host;
        menu()->setCredentials(QStringLiteral("tester"), QStringLiteral("secret"));
        hub->startConnection(true);
        return QTest::qWaitFor([this] { return menu()->state() == MainConnection::Connected && !menus.isEmpty(); },
                               15000);
    }

    // A shown browser whose first listing has arrived.
    bool openBrowser()
    {
        server->clearReceived();
        browser = new FileBrowser(menu(), nullptr);
        browser->show();
        if (!QTest::qWaitForWindowExposed(browser))
            return false;
        return QTest::qWaitFor([this] { return !path().isEmpty(); }, 10000);
    }

    // ---- The browser's widgets ----
    QTableView* table() const { return browser->findChild<QTableView*>(QStringLiteral("fileTable")); }
    int rowCount() const { return table()->model()->rowCount(); }
    // The value a cell shows, of the given role; invalid where the row has no value there.
    QVariant value(int row, int column, int role = Qt::DisplayRole) const
    {
        return table()->model()->index(row, column).data(role);
    }
    QString path() const { return browser->findChild<QLineEdit*>(QStringLiteral("editPath"))->text(); }
    QAbstractButton* button(const char* name) const
    {
        return browser->findChild<QAbstractButton*>(QLatin1String(name));
    }

    int rowOf(const QString& name) const
    {
        for (int row = 0; row < rowCount(); ++row) {
            if (value(row, 0).toString() == name)
                return row;
        }
        return -1;
    }
    QString cell(const QString& name, int column) const { return value(rowOf(name), column).toString(); }
    // The names in the table, in table order.
    QStringList names() const
    {
        QStringList result;
        for (int row = 0; row < rowCount(); ++row)
            result.append(value(row, 0).toString());
        return result;
    }
    QStringList sortedNames() const
    {
        QStringList result = names();
        result.sort();
        return result;
    }

    // Selects exactly these rows; the first becomes the current row.
    void select(const QStringList& rows)
    {
        table()->clearSelection();
        for (const QString& name : rows) {
            const QModelIndex index = table()->model()->index(rowOf(name), 0);
            const auto flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
            if (name == rows.first())
                table()->selectionModel()->setCurrentIndex(index, flags);
            else
                table()->selectionModel()->select(index, flags);
        }
    }

    // Double-clicks the row's name, as the user opens a folder.
    void doubleClick(const QString& name)
    {
        const QRect rect = table()->visualRect(table()->model()->index(rowOf(name), 0));
        // A widget's double-click event in QtTest comes alone; the press before it is the user's first click.
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        QTest::mouseDClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }

    // Waits until the table lists exactly these names of the folder shown in the path.
    bool waitForListing(const QString& folder, QStringList expected)
    {
        expected.sort();
        return QTest::qWaitFor([&] { return path() == folder && sortedNames() == expected; }, 10000);
    }

    bool waitForRequests(int field, int count)
    {
        return QTest::qWaitFor([&] { return server->countReceived(field) >= count; }, 10000);
    }
    QString listedDirectory(int index) const
    {
        return QString::fromStdString(server->receivedWith(Listing).value(index).fileinfodatarequest().directory());
    }

    // The browser's non-modal failure boxes, oldest first.
    // A visible parentless box of that title, such as a report that outlives the browser.
    static QMessageBox* shownBox(const QString& title)
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box && box->isVisible() && box->windowTitle() == title)
                return box;
        }
        return nullptr;
    }

    QList<QMessageBox*> failureBoxes() const
    {
        return browser ? browser->findChildren<QMessageBox*>(QString(), Qt::FindDirectChildrenOnly)
                       : QList<QMessageBox*>();
    }

    std::unique_ptr<PeerHub> peer;
    std::unique_ptr<PeerMenuServer> server;
    std::unique_ptr<HubConnection> hub;
    HostInfo host;
    QList<MenuItem*> menus;
    QPointer<FileBrowser> browser;
};

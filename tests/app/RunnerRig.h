#pragma once

// The start-up controller driven end to end, for the tests of the log-in road and the
// update download: the real controller, its dialogs and the real hub and menu
// connections, against the scripted hub and menu server on loopback, with a host list of
// two hosts of which the second ("campus") is the scripted hub. A test class derives from
// it and calls initRig() and cleanupRig() from its own init() and cleanup().

#include "app/Runner.h"
#include "connection/LoginDialog.h"
#include "connection/MainConnection.h"

#include "peer/PeerCertificates.h"
#include "peer/PeerHub.h"
#include "peer/PeerMenuServer.h"
#include "resources/VuResources.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTest>

class RunnerRig : public QObject
{
protected:
    static constexpr int SetReleaseField = 2008;

    static void initRigCase()
    {
        vuInitResources();
        PeerCertificates::trustAuthority();
    }

    static void cleanupRigCase() { PeerCertificates::untrustAuthority(); }

    void initRig()
    {
        m_quits = 0;
        m_menu = new PeerMenuServer;
        startHub(PeerCertificates::CaSigned);

        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        QSettings().clear();
        QSettings config(QSettings::IniFormat, QSettings::UserScope, "Quenmark", "vu_config");
        config.clear();
        config.setValue("annex/host", "127.0.0.1");
        config.setValue("annex/port", closed.serverPort());
        config.setValue("campus/host", "127.0.0.1");
        config.setValue("campus/port", m_hub->port());
        QSettings().setValue("lastHostGroup", "campus");
    }

    // Replaces the scripted hub by one that presents this certificate; the host list's
    // "campus" entry names it.
    void useHub(PeerCertificates::Kind certificate)
    {
        delete m_hub;
        startHub(certificate);
        QSettings config(QSettings::IniFormat, QSettings::UserScope, "Quenmark", "vu_config");
        config.setValue("campus/port", m_hub->port());
    }

    void startHub(PeerCertificates::Kind certificate)
    {
        m_hub = new PeerHub(certificate);
        QVERIFY(m_hub->start());
        connect(m_hub, &PeerHub::menuPayloadReceived, m_menu, &PeerMenuServer::receivePayload);
        connect(m_menu, &PeerMenuServer::payloadReady, m_hub, &PeerHub::sendMenuPayload);
        connect(m_hub, &PeerHub::menuControlReceived, m_menu, [this](bool open) {
            if (open)
                m_menu->resetSession();
        });
    }

    void cleanupRig()
    {
        delete m_runner;
        m_runner = nullptr;
        delete m_menu;
        m_menu = nullptr;
        delete m_hub;
        m_hub = nullptr;
        QTRY_VERIFY(!QApplication::activeModalWidget());
    }

    // The controller with a command line that names no host, its log-in dialog up with the
    // scripted hub chosen. Its ways of ending the process are only counted.
    void startRunner()
    {
        m_runner = new Runner;
        m_runner->setQuitFunction([this] { ++m_quits; });
        m_runner->setArguments({ "vuclient" });
        QTRY_VERIFY(m_runner->loginDialog() && m_runner->loginDialog()->isVisible());
        QCOMPARE(m_runner->loginDialog()->selectedHost().name, QStringLiteral("campus"));
    }

    void logIn(const QString& user = QStringLiteral("alice"), const QString& password = QStringLiteral("secret"))
    {
        LoginDialog* dialog = m_runner->loginDialog();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->findChild<QPushButton*>("connectButton")->isEnabled());
        QLineEdit* userEdit = dialog->findChild<QLineEdit*>("usernameEdit");
        userEdit->clear();
        QTest::keyClicks(userEdit, user);
        QLineEdit* passwordEdit = dialog->findChild<QLineEdit*>("passwordEdit");
        passwordEdit->clear();
        QTest::keyClicks(passwordEdit, password);
        QTest::mouseClick(dialog->findChild<QPushButton*>("connectButton"), Qt::LeftButton);
    }

    bool waitForMainWindow()
    {
        return QTest::qWaitFor([this] { return m_runner->mainWindow() && m_runner->mainWindow()->isVisible(); }, 10000);
    }

    QString hostKey() const { return QStringLiteral("defaultReleases/127.0.0.1:%1").arg(m_hub->port()); }

    // The error line of the log-in dialog, when that is what its status area shows.
    QString errorText() const
    {
        LoginDialog* dialog = m_runner->loginDialog();
        if (!dialog || dialog->findChild<QStackedWidget*>("statusStack")->currentIndex() != 0)
            return QString();
        return dialog->findChild<QLabel*>("errorLabelLogin")->text();
    }

    bool fieldsEnabled() const
    {
        LoginDialog* dialog = m_runner->loginDialog();
        return dialog && dialog->isVisible() && dialog->findChild<QPushButton*>("connectButton")->isEnabled();
    }

    QStringList setReleaseKeys() const
    {
        QStringList keys;
        for (const Menu::Envelope& envelope : m_menu->receivedWith(SetReleaseField))
            keys << QString::fromStdString(envelope.setrelease().release());
        return keys;
    }

    PeerHub* m_hub = nullptr;
    PeerMenuServer* m_menu = nullptr;
    Runner* m_runner = nullptr;
    int m_quits = 0;
};

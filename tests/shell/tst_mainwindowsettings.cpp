#include "classic/SessionRig.h"

#include "resources/VuResources.h"
#include "classic/ApplicationConnection.h"
#include "settings/SettingsDialog.h"
#include "shell/HomePageWidget.h"
#include "shell/TaskManager.h"
#include "support/ModalAnswerer.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QSignalSpy>

using vutest::ModalAnswerer;
using vutest::SessionRig;

namespace {

QList<SettingsDialog*> settingsDialogs()
{
    QList<SettingsDialog*> dialogs;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<SettingsDialog*>(widget))
            dialogs << dialog;
    }
    return dialogs;
}

} // namespace

// The settings dialog as the main window opens it from the home page's user menu.
class TestMainWindowSettings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { vuInitResources(); }

    void openedOnceFromTheUserMenu()
    {
        SessionRig rig;
        QMenu* userMenu = rig.window->homePage()->findChild<QPushButton*>("userMenuButton")->menu();
        QAction* settings = userMenu->actions().value(0);
        QVERIFY(settings);
        QCOMPARE(settings->text(), QStringLiteral("Settings..."));
        settings->trigger();
        settings->trigger();
        QCOMPARE(settingsDialogs().size(), 1);
        QPointer<SettingsDialog> dialog = settingsDialogs().first();
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->parent());

        // The window goes with the dialog it opened.
        rig.window.reset();
        QVERIFY(!dialog);
    }

    void passwordChangeGoesThroughTheWindowAndAnswersOverTheDialog()
    {
        SessionRig rig;
        emit rig.window->homePage()->userSettingsActivated();
        QPointer<SettingsDialog> dialog = settingsDialogs().first();
        QSignalSpy requests(rig.window.get(), &MainWindow::requestChangePassword);
        emit dialog->passwordChangeRequested(QStringLiteral("old"), QStringLiteral("new"));
        QCOMPARE(requests.count(), 1);
        QCOMPARE(requests.first().at(1).toString(), QStringLiteral("old"));
        QCOMPARE(requests.first().at(2).toString(), QStringLiteral("new"));

        QWidget* boxParent = nullptr;
        ModalAnswerer answer([&boxParent](QWidget* modal) {
            boxParent = modal->parentWidget();
            ModalAnswerer::pressButton(modal, QStringLiteral("OK"));
        });
        rig.window->changePasswordResult(true, QString());
        // Not inside the hub message's handling: the box opens from the event loop.
        QVERIFY(!answer.answered());
        QTRY_VERIFY(answer.answered());
        QCOMPARE(answer.seenTitle(), QStringLiteral("Password Change Successful"));
        QCOMPARE(boxParent, dialog.data());
        delete dialog;
    }

    void classicSessionsViewThroughTheWindow()
    {
        // Not the settings dialog, but the window's other service a session reaches: data
        // a classic application sends for viewing opens the window's viewer.
        SessionRig rig;
        ApplicationConnection* session = rig.open(5);
        QVERIFY(session);
        emit session->viewData(QStringLiteral("notes.txt"), QByteArray("term grades"));
        // The viewer, and any box it may need, come once the session's message is handled.
        const auto shownViewer = [] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (widget->inherits("FileViewer") && widget->isVisible())
                    return widget;
            }
            return static_cast<QWidget*>(nullptr);
        };
        QVERIFY(!shownViewer());
        QTRY_VERIFY(shownViewer());
        QWidget* viewer = shownViewer();
        delete viewer;
    }

    void aModalTaskBarClosesTheDialog()
    {
        SessionRig rig;
        emit rig.window->homePage()->userSettingsActivated();
        QPointer<SettingsDialog> dialog = settingsDialogs().first();
        emit rig.window->taskManager()->isModalRequiredChanged(true);
        QTRY_VERIFY(!dialog);
        // Opened again afterwards, it is a new one.
        emit rig.window->homePage()->userSettingsActivated();
        QCOMPARE(settingsDialogs().size(), 1);
        delete settingsDialogs().first();
    }
};

VU_TEST_MAIN(TestMainWindowSettings)
#include "tst_mainwindowsettings.moc"

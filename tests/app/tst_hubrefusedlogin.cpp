// A log-in to a host where nothing listens, through the start-up controller: the log-in
// dialog comes back with the reason the connection failed, not with a blank status.
#include "connection/HubRig.h"

#include "app/Runner.h"
#include "connection/HubConnection.h"
#include "connection/LoginDialog.h"
#include "resources/VuResources.h"

#include "support/TestMain.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

class TestHubRefusedLogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusedConnectionShowsItsReason();
};

void TestHubRefusedLogin::initTestCase()
{
    vuInitResources();
}

void TestHubRefusedLogin::refusedConnectionShowsItsReason()
{
    const quint16 port = unusedLoopbackPort();
    QVERIFY(port != 0);
    Runner runner;
    int quits = 0;
    runner.setQuitFunction([&quits] { ++quits; });
    runner.setArguments({ "vuclient", "--host", "127.0.0.1", "--port", QString::number(port) });
    QTRY_VERIFY(runner.loginDialog() && runner.loginDialog()->isVisible());
    LoginDialog* dialog = runner.loginDialog();
    auto* status = dialog->findChild<QStackedWidget*>("statusStack");
    auto* error = dialog->findChild<QLabel*>("errorLabelLogin");
    QVERIFY(status && error);

    QSignalSpy lost(runner.hubConnection(), &HubConnection::disconnected);
    QTest::keyClicks(dialog->findChild<QLineEdit*>("usernameEdit"), "alice");
    QTest::keyClicks(dialog->findChild<QLineEdit*>("passwordEdit"), "secret");
    QTest::mouseClick(dialog->findChild<QPushButton*>("connectButton"), Qt::LeftButton);
    QVERIFY(lost.wait(10000) || lost.count() == 1);

    // The dialog is back at once with the reason on its error page.
    QTRY_VERIFY(runner.loginDialog() && runner.loginDialog()->isVisible());
    dialog = runner.loginDialog();
    status = dialog->findChild<QStackedWidget*>("statusStack");
    error = dialog->findChild<QLabel*>("errorLabelLogin");
    QCOMPARE(status->currentWidget(), error->parentWidget());
    QCOMPARE(error->text(), QStringLiteral("Connection refused"));
    QCOMPARE(quits, 0);
}

VU_TEST_MAIN(TestHubRefusedLogin)
#include "tst_hubrefusedlogin.moc"

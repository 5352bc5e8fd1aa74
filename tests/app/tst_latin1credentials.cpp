// Credentials that the server's protocols cannot carry (characters outside Latin-1) are
// refused where they are typed, against the scripted hub and menu server: at log-in, in
// the expired-password dialog and in the settings dialog. Nothing of them reaches the hub;
// the user is told why, and a password's characters are never shown in the telling.

#include "RunnerRig.h"

#include "settings/SettingsDialog.h"
#include "shell/HomePageWidget.h"
#include "support/ModalAnswerer.h"
#include "support/TestMain.h"

#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>

#include <memory>

namespace {

constexpr int AuthenticateField = 2001;
constexpr int HelloField = 1001;

PeerMenuServer::AuthAnswer auth(Menu::AuthStatus_Status status)
{
    PeerMenuServer::AuthAnswer answer;
    answer.status = status;
    return answer;
}

// What a refusal box told: its text and its explanation, one per line.
QString boxText(QWidget* modal)
{
    auto* box = qobject_cast<QMessageBox*>(modal);
    return box ? box->text() + QLatin1Char('\n') + box->informativeText() : QString();
}

// The characters of typed that Latin-1 lacks, and whether any of them shows in told.
bool namesAny(const QString& told, const QString& typed)
{
    for (const QChar c : typed) {
        if (c.unicode() > 0xff && told.contains(c))
            return true;
    }
    return false;
}

// Types text into a field, a key press for each character; one that no key of the test's
// keyboard makes comes as the text of a key press, as an input method gives it.
void type(QWidget* in, const char* field, const QString& text)
{
    auto* edit = in->findChild<QLineEdit*>(QLatin1String(field));
    QVERIFY(edit);
    edit->clear();
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(edit, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    QCOMPARE(edit->text(), text);
}

} // namespace

class TestLatin1Credentials : public RunnerRig
{
    Q_OBJECT
    void logInTyping(const QString& user, const QString& password)
    {
        LoginDialog* dialog = m_runner->loginDialog();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->findChild<QPushButton*>("connectButton")->isEnabled());
        type(dialog, "usernameEdit", user);
        type(dialog, "passwordEdit", password);
        QTest::mouseClick(dialog->findChild<QPushButton*>("connectButton"), Qt::LeftButton);
    }

private slots:
    void initTestCase() { initRigCase(); }
    void cleanupTestCase() { cleanupRigCase(); }
    void init() { initRig(); }
    void cleanup() { cleanupRig(); }

    void logInRefusesWhatCannotBeSent_data();
    void logInRefusesWhatCannotBeSent();
    void expiredPasswordRefusesWhatCannotBeSent_data();
    void expiredPasswordRefusesWhatCannotBeSent();
    void settingsRefuseWhatCannotBeSent_data();
    void settingsRefuseWhatCannotBeSent();
};

void TestLatin1Credentials::logInRefusesWhatCannotBeSent_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("told");
    QTest::newRow("user name") << QString::fromUtf8("Жанна") << "secret"
                               << QString::fromUtf8("The user name cannot be sent to the server. The server takes "
                                                    "Latin-1 characters only: 'Ж', 'а', 'н' cannot be sent.");
    QTest::newRow("password") << "alice" << QString::fromUtf8("Пароль")
                              << "The password cannot be sent to the server. The server takes Latin-1 characters "
                                 "only, and some of the characters typed are not among them.";
    QTest::newRow("password with one sign past Latin-1") << "alice" << QString::fromUtf8("café€")
                                                         << "The password cannot be sent to the server. The server "
                                                            "takes Latin-1 characters only, and some of the characters "
                                                            "typed are not among them.";
}

void TestLatin1Credentials::logInRefusesWhatCannotBeSent()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, told);
    m_menu->setReleases({ { "ONLY", "The only release" } });
    startRunner();
    logInTyping(user, password);
    QTRY_COMPARE(errorText(), told);
    QVERIFY(fieldsEnabled());
    if (user == QLatin1String("alice"))
        QVERIFY(!namesAny(errorText(), password));

    // The next log-in is the first the hub hears of: it says hello once, and the menu
    // server is asked once, with what could be sent.
    logIn(QStringLiteral("alice"), QStringLiteral("secret"));
    QVERIFY(waitForMainWindow());
    QCOMPARE(m_hub->controlsWith(HelloField).size(), 1);
    const QList<Menu::Envelope> asked = m_menu->receivedWith(AuthenticateField);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().authenticate().username(), std::string("alice"));
    QCOMPARE(asked.first().authenticate().password(), std::string("secret"));
}

void TestLatin1Credentials::expiredPasswordRefusesWhatCannotBeSent_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("fresh");
    QTest::addColumn<QString>("told");
    QTest::newRow("current password") << QString::fromUtf8("старый") << "fresh"
                                      << "The current password cannot be sent to the server.";
    QTest::newRow("new password") << "expired" << QString::fromUtf8("Пароль")
                                  << "The new password cannot be sent to the server.";
}

void TestLatin1Credentials::expiredPasswordRefusesWhatCannotBeSent()
{
    QFETCH(QString, current);
    QFETCH(QString, fresh);
    QFETCH(QString, told);
    // One release, taken without asking: whatever the road does, it asks nothing more.
    m_menu->setReleases({ { "ONLY", "The only release" } });
    m_menu->setAuthAnswers({ auth(Menu::AuthStatus_Status_NEED_PASSWORD_CHANGE) });
    QSignalSpy changes(m_hub, &PeerHub::passwordChangeReceived);
    QSignalSpy menuControl(m_hub, &PeerHub::menuControlReceived);
    startRunner();

    QString seen;
    bool stayed = false;
    std::unique_ptr<vutest::ModalAnswerer> refusal;
    vutest::ModalAnswerer dialog([&](QWidget* modal) {
        type(modal, "currentPassEdit", current);
        type(modal, "newPassEdit", fresh);
        type(modal, "confirmPassEdit", fresh);
        QPointer<QWidget> asked(modal);
        // The refusal over the dialog; the dialog then stays, and is left by Disconnect.
        refusal = std::make_unique<vutest::ModalAnswerer>([&, asked](QWidget* box) {
            seen = boxText(box);
            vutest::ModalAnswerer::pressButton(box, "OK");
            stayed = asked && asked->isVisible();
            if (asked)
                vutest::ModalAnswerer::pressButton(asked, "Disconnect");
        });
        vutest::ModalAnswerer::pressButton(modal, "Change Password");
    });
    logIn("alice", "expired");
    QTRY_VERIFY_WITH_TIMEOUT(dialog.answered(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(refusal && refusal->answered(), 10000);
    QVERIFY(stayed);
    QVERIFY2(seen.startsWith(told + QLatin1Char('\n')), qPrintable(seen));
    QVERIFY(seen.contains(QStringLiteral("Latin-1")));
    QVERIFY(!namesAny(seen, current + fresh));

    // The menu connection given up is the last the hub hears of this log-in: no password
    // change came before it.
    QTRY_COMPARE_WITH_TIMEOUT(menuControl.count(), 2, 10000);
    QCOMPARE(menuControl.at(1).at(0).toBool(), false);
    QCOMPARE(changes.count(), 0);
    QTRY_VERIFY(fieldsEnabled());
}

void TestLatin1Credentials::settingsRefuseWhatCannotBeSent_data()
{
    expiredPasswordRefusesWhatCannotBeSent_data();
}

void TestLatin1Credentials::settingsRefuseWhatCannotBeSent()
{
    QFETCH(QString, current);
    QFETCH(QString, fresh);
    QFETCH(QString, told);
    m_menu->setReleases({ { "ONLY", "The only release" } });
    m_hub->setPasswordChangeAnswer(true, "Changed.");
    QSignalSpy changes(m_hub, &PeerHub::passwordChangeReceived);
    startRunner();
    logIn();
    QVERIFY(waitForMainWindow());
    emit m_runner->mainWindow()->homePage()->userSettingsActivated();
    SettingsDialog* settings = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<SettingsDialog*>(widget))
            settings = found;
    }
    QVERIFY(settings);
    settings->findChild<QPushButton*>("passwordTabButton")->click();

    QString seen;
    vutest::ModalAnswerer refusal([&seen](QWidget* box) {
        seen = boxText(box);
        vutest::ModalAnswerer::pressButton(box, "OK");
    });
    type(settings, "currentPassEdit", current);
    type(settings, "newPassEdit", fresh);
    type(settings, "confirmPassEdit", fresh);
    settings->findChild<QPushButton*>("changePassButton")->click();
    QTRY_VERIFY(refusal.answered());
    QVERIFY2(seen.startsWith(told + QLatin1Char('\n')), qPrintable(seen));
    QVERIFY(seen.contains(QStringLiteral("Latin-1")));
    QVERIFY(!namesAny(seen, current + fresh));

    // The next change is the first the hub hears of.
    vutest::ModalAnswerer result(QStringLiteral("OK"));
    type(settings, "currentPassEdit", "secret");
    type(settings, "newPassEdit", "fresh");
    type(settings, "confirmPassEdit", "fresh");
    settings->findChild<QPushButton*>("changePassButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(result.answered(), 10000);
    QCOMPARE(result.seenTitle(), QStringLiteral("Password Change Successful"));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0), (QList<QVariant> { "alice", "secret", "fresh" }));
}

VU_TEST_MAIN(TestLatin1Credentials)
#include "tst_latin1credentials.moc"

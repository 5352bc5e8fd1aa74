/*
 * Checks the password dialog from the outside: widgets are found by object name, keys are
 * simulated, and the dialog's own accessors give the results. The tests for texts and for button
 * state never run the dialog; they inspect or type into a freshly built one. The tests for
 * accepting and rejecting call exec(), which blocks, so a ModalAnswerer has to exist before that
 * call to operate the dialog while it is open.
 */
#include "connection/PassChangeDialog.h"

#include "support/ModalAnswerer.h"
#include "support/TestMain.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class TestPassChangeDialog : public QObject
{
    Q_OBJECT
private slots:
    void formCarriesTheTexts();
    void changeIsOfferedOnlyForCompleteMatchingEntries_data();
    void changeIsOfferedOnlyForCompleteMatchingEntries();
    void changeAcceptsAndHandsOverThePasswords();
    void disconnectRejects();
};

void TestPassChangeDialog::formCarriesTheTexts()
{
    PassChangeDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Dialog"));
    // The object names are part of what is checked. findChild gives null for an unknown name, so a
    // widget renamed in the dialog must be renamed here too.
    QCOMPARE(dialog.findChild<QPushButton*>("cancelButton")->text(), QStringLiteral("Disconnect"));
    auto* confirm = dialog.findChild<QPushButton*>("confirmButton");
    QCOMPARE(confirm->text(), QStringLiteral("Change Password"));
    QVERIFY(confirm->isDefault());
    QVERIFY(!confirm->isEnabled());
    QCOMPARE(dialog.findChild<QLabel*>("label_4")->text(), QStringLiteral("Current Password"));
    QCOMPARE(dialog.findChild<QLabel*>("label_5")->text(), QStringLiteral("New Password"));
    QCOMPARE(dialog.findChild<QLabel*>("label_6")->text(), QStringLiteral("Confirm Password"));
    const QString intro = dialog.findChild<QLabel*>("label")->text();
    // Only the tail of the opening tag is matched, so other style properties may stand before the
    // font weight.
    QVERIFY(intro.contains("font-weight:600;\">Your password has expired.</span>"));
    QVERIFY(intro.contains("You must set a new password to proceed."));
    for (const char* name : { "currentPassEdit", "newPassEdit", "confirmPassEdit" })
        QCOMPARE(dialog.findChild<QLineEdit*>(name)->echoMode(), QLineEdit::Password);
}

void TestPassChangeDialog::changeIsOfferedOnlyForCompleteMatchingEntries_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<bool>("enabled");
    // A plain literal is stored as a QString, which is what the text columns expect. The values
    // must follow the order of the addColumn calls.
    QTest::newRow("all empty") << ""
                               << ""
                               << "" << false;
    QTest::newRow("complete and matching") << "old"
                                           << "n3w!"
                                           << "n3w!" << true;
    QTest::newRow("confirmation one character off") << "old"
                                                    << "n3w!"
                                                    << "n3w?" << false;
    QTest::newRow("confirmation differs only in case") << "old"
                                                       << "Secret"
                                                       << "secret" << false;
    // Reusing the current password does not disable the button: the dialog compares the new entry
    // only with its confirmation.
    QTest::newRow("new equal to the current one") << "same"
                                                  << "same"
                                                  << "same" << true;
    QTest::newRow("matching but no current password") << ""
                                                      << "n3w!"
                                                      << "n3w!" << false;
    QTest::newRow("current but no new password") << "old"
                                                 << ""
                                                 << "" << false;
    QTest::newRow("a single character is enough") << "o"
                                                  << "x"
                                                  << "x" << true;
}

void TestPassChangeDialog::changeIsOfferedOnlyForCompleteMatchingEntries()
{
    QFETCH(QString, current);
    QFETCH(QString, newPassword);
    QFETCH(QString, confirmation);
    QFETCH(bool, enabled);
    PassChangeDialog dialog;
    // Typing sends one key event per character, so the button state is updated as it would be for
    // a user. An empty string sends nothing, so the "all empty" row sees the initial state.
    QTest::keyClicks(dialog.findChild<QLineEdit*>("currentPassEdit"), current);
    QTest::keyClicks(dialog.findChild<QLineEdit*>("newPassEdit"), newPassword);
    QTest::keyClicks(dialog.findChild<QLineEdit*>("confirmPassEdit"), confirmation);
    QCOMPARE(dialog.findChild<QPushButton*>("confirmButton")->isEnabled(), enabled);
}

void TestPassChangeDialog::changeAcceptsAndHandsOverThePasswords()
{
    PassChangeDialog dialog;
    // Runs during exec() below. The button can be pressed only after all three entries are typed,
    // since it starts out disabled.
    vutest::ModalAnswerer answer([](QWidget* modal) {
        QTest::keyClicks(modal->findChild<QLineEdit*>("currentPassEdit"), "old");
        QTest::keyClicks(modal->findChild<QLineEdit*>("newPassEdit"), "fresh");
        QTest::keyClicks(modal->findChild<QLineEdit*>("confirmPassEdit"), "fresh");
        vutest::ModalAnswerer::pressButton(modal, "Change Password");
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    // Read after exec() has returned, so the entries must outlive the closing of the dialog.
    QCOMPARE(dialog.currentPassword(), QStringLiteral("old"));
    QCOMPARE(dialog.newPassword(), QStringLiteral("fresh"));
}

void TestPassChangeDialog::disconnectRejects()
{
    PassChangeDialog dialog;
    vutest::ModalAnswerer answer("Disconnect");
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    // Shows that the rejection came with the answerer having done its part, not from the dialog
    // closing by itself.
    QVERIFY(answer.answered());
}

VU_TEST_MAIN(TestPassChangeDialog)
#include "tst_passchangedialog.moc"

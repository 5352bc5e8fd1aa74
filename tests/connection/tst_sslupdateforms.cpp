// The certificate-error and update-prompt forms have no class of their own: the hub
// connection builds a plain QDialog with them. These tests build them the same way.
#include "ui_SslErrors.h"
#include "ui_UpdatePrompt.h"

#include "support/ModalAnswerer.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QKeySequence>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

// Each test sets up a form on a fresh QDialog, so no dialog state passes between them. The
// AsDesigned tests look at the form without showing it; the button and key tests run exec() and
// have a vutest::ModalAnswerer, created beforehand, act inside its event loop. What a press did is
// read from the value exec() returns: Accepted is 1 and Rejected is 0.
class TestSslUpdateForms : public QObject
{
    Q_OBJECT
private slots:
    void sslErrorsFormAsDesigned();
    void sslErrorsWarningText();
    void sslErrorsButtons_data();
    void sslErrorsButtons();
    void sslErrorsKeys_data();
    void sslErrorsKeys();
    void certificateButtonLeavesTheDialogOpen();
    void updatePromptFormAsDesigned();
    void updatePromptButtons_data();
    void updatePromptButtons();
};

void TestSslUpdateForms::sslErrorsFormAsDesigned()
{
    QDialog dialog;
    Ui_SslErrors ui;
    // setupUi makes the dialog the owner of the widgets; ui holds pointers to them, so nothing is
    // deleted by hand and ui is of no use once the dialog is gone.
    ui.setupUi(&dialog);

    QCOMPARE(dialog.objectName(), QStringLiteral("SslErrors"));
    // Read before the dialog is shown, as showing it lets the layout enlarge it.
    QCOMPARE(dialog.size(), QSize(371, 216));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Unable To Validate The Connection"));

    QCOMPARE(dialog.layout(), ui.vboxLayout);
    QCOMPARE(ui.vboxLayout->objectName(), QStringLiteral("vboxLayout"));
    QCOMPARE(ui.vboxLayout->count(), 3);
    QCOMPARE(ui.vboxLayout->itemAt(0)->widget(), ui.label);
    QCOMPARE(ui.vboxLayout->itemAt(1)->widget(), ui.sslErrorList);
    // The third item is a nested layout, so its widget() would be null and layout() is asked
    // instead.
    QCOMPARE(ui.vboxLayout->itemAt(2)->layout(), ui.hboxLayout);
    QCOMPARE(ui.label->objectName(), QStringLiteral("label"));
    QVERIFY(ui.label->wordWrap());
    QCOMPARE(ui.sslErrorList->objectName(), QStringLiteral("sslErrorList"));
    QVERIFY(ui.sslErrorList->wordWrap());
    // The form itself brings no entries; they have to be added after setupUi, as sslErrorsKeys
    // does.
    QCOMPARE(ui.sslErrorList->count(), 0);

    QCOMPARE(ui.hboxLayout->objectName(), QStringLiteral("hboxLayout"));
    QCOMPARE(ui.hboxLayout->count(), 4);
    QCOMPARE(ui.hboxLayout->itemAt(0)->widget(), ui.certificateChainButton);
    // The expanding spacer takes up the spare width, which keeps the certificate button at one end
    // and Ignore and Cancel together at the other. spacerItem() is null for an item of another
    // kind, hence the check before use.
    QSpacerItem* spacer = ui.hboxLayout->itemAt(1)->spacerItem();
    QVERIFY(spacer);
    QCOMPARE(spacer->sizeHint(), QSize(40, 20));
    QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(ui.hboxLayout->itemAt(2)->widget(), ui.pushButton);
    QCOMPARE(ui.hboxLayout->itemAt(3)->widget(), ui.pushButton_2);

    QCOMPARE(ui.certificateChainButton->objectName(), QStringLiteral("certificateChainButton"));
    QCOMPARE(ui.certificateChainButton->text(), QStringLiteral("View Certificate Chain"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and one with the focus
    // would then take Return in place of the default button, Cancel.
    QVERIFY(!ui.certificateChainButton->autoDefault());
    QCOMPARE(ui.pushButton->objectName(), QStringLiteral("pushButton"));
    // Shown as "Ignore"; ignoring takes a click or its mnemonic, never a stray Return.
    QCOMPARE(ui.pushButton->text(), QStringLiteral("&Ignore"));
    QCOMPARE(QKeySequence::mnemonic(ui.pushButton->text()), QKeySequence(Qt::ALT | Qt::Key_I));
    QVERIFY(!ui.pushButton->autoDefault());
    QVERIFY(ui.pushButton_2->isDefault());
    QCOMPARE(ui.pushButton_2->objectName(), QStringLiteral("pushButton_2"));
    QCOMPARE(ui.pushButton_2->text(), QStringLiteral("Cancel"));
}

void TestSslUpdateForms::sslErrorsWarningText()
{
    QDialog dialog;
    Ui_SslErrors ui;
    ui.setupUi(&dialog);

    QTextDocument doc;
    // The label's text is HTML, so a document parses it, and the visible words and their formats
    // can be checked apart from the markup.
    doc.setHtml(ui.label->text());
    // One block means that the walk over firstBlock() further down covers the whole text.
    QCOMPARE(doc.blockCount(), 1);
    QCOMPARE(doc.toPlainText(),
             QStringLiteral("Warning: One or more errors with this connection prevent validating the authenticity of "
                            "the host you are connecting to. Please review the following list of errors, and click "
                            "Ignore to continue, or Cancel to abort the connection."));

    // Every piece of the paragraph: 9-point "Sans Serif"; "Warning" bold red, ":" red, the rest black.
    QString bold;
    QString red;
    QString black;
    // A fragment is a run of characters with one format, so the bold "Warning" and the ":" after
    // it come as separate pieces.
    for (auto it = doc.firstBlock().begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        QCOMPARE(format.fontFamily(), QStringLiteral("Sans Serif"));
        QCOMPARE(format.fontPointSize(), 9.0);
        // Weight and colour are collected independently: "Warning" goes into both bold and red,
        // ":" into red alone, so red ends as "Warning:".
        if (format.fontWeight() > QFont::Normal)
            bold += fragment.text();
        const QColor colour = format.foreground().color();
        if (colour == QColor(0xff, 0, 0))
            red += fragment.text();
        else if (colour == QColor(0, 0, 0))
            black += fragment.text();
    }
    QCOMPARE(bold, QStringLiteral("Warning"));
    QCOMPARE(red, QStringLiteral("Warning:"));
    QVERIFY(black.startsWith(QStringLiteral(" One or more errors")));
    // A piece in a third colour lands in neither string, and the lengths would then no longer add
    // up to the full text.
    QCOMPARE(red.size() + black.size(), doc.toPlainText().size());
}

void TestSslUpdateForms::sslErrorsButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    // The button's text is "&Ignore"; the answerer is given the label as the user sees it, without
    // the ampersand.
    QTest::newRow("Ignore accepts the errors") << "Ignore" << int(QDialog::Accepted);
    QTest::newRow("Cancel rejects them") << "Cancel" << int(QDialog::Rejected);
    QTest::newRow("pushButton by name accepts") << "pushButton" << int(QDialog::Accepted);
    QTest::newRow("pushButton_2 by name rejects") << "pushButton_2" << int(QDialog::Rejected);
}

void TestSslUpdateForms::sslErrorsButtons()
{
    QFETCH(QString, button);
    QFETCH(int, result);

    QDialog dialog;
    Ui_SslErrors ui;
    ui.setupUi(&dialog);
    // Start from the other result, so that the one seen cannot be left over.
    dialog.setResult(result == QDialog::Accepted ? QDialog::Rejected : QDialog::Accepted);
    vutest::ModalAnswerer answerer(button);
    QCOMPARE(dialog.exec(), result);
    QVERIFY(answerer.answered());
    QCOMPARE(answerer.seenTitle(), QStringLiteral("Unable To Validate The Connection"));
}

void TestSslUpdateForms::sslErrorsKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("result");
    QTest::newRow("Return typed ahead cancels") << int(Qt::Key_Return) << int(Qt::NoModifier) << int(QDialog::Rejected);
    // Enter is the keypad key and comes with the keypad modifier, which QDialog lets through to
    // the default button just as it does Return without modifiers.
    QTest::newRow("Enter cancels") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << int(QDialog::Rejected);
    // Escape does not go through a button: QDialog itself calls reject().
    QTest::newRow("Escape cancels") << int(Qt::Key_Escape) << int(Qt::NoModifier) << int(QDialog::Rejected);
}

void TestSslUpdateForms::sslErrorsKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, result);

    QDialog dialog;
    Ui_SslErrors ui;
    ui.setupUi(&dialog);
    ui.sslErrorList->addItem(QStringLiteral("The certificate is self-signed, and untrusted"));
    dialog.setResult(result == QDialog::Accepted ? QDialog::Rejected : QDialog::Accepted);
    vutest::ModalAnswerer answerer([&](QWidget* modal) {
        // Without an active window the application has no focus widget, so the key is sent to the
        // dialog itself.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : modal;
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // A key that did nothing leaves the dialog open: it is closed with a third result.
        if (modal->isVisible())
            static_cast<QDialog*>(modal)->done(-1);
    });
    QCOMPARE(dialog.exec(), result);
    QVERIFY(answerer.answered());
}

void TestSslUpdateForms::certificateButtonLeavesTheDialogOpen()
{
    QDialog dialog;
    Ui_SslErrors ui;
    ui.setupUi(&dialog);
    int clicks = 0;
    // The test's own connection merely counts, so a dialog closed by this click would point to the
    // form's wiring.
    connect(ui.certificateChainButton, &QPushButton::clicked, &dialog, [&clicks] { ++clicks; });

    bool stillOpen = false;
    vutest::ModalAnswerer answerer([&](QWidget* modal) {
        ui.certificateChainButton->click();
        // Noted before Cancel is clicked, since by the time exec() returns the dialog is hidden in
        // any case.
        stillOpen = modal->isVisible();
        ui.pushButton_2->click();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QVERIFY(answerer.answered());
    QCOMPARE(clicks, 1);
    QVERIFY(stillOpen);
}

void TestSslUpdateForms::updatePromptFormAsDesigned()
{
    QDialog dialog;
    Ui_UpdatePrompt ui;
    ui.setupUi(&dialog);

    QCOMPARE(dialog.objectName(), QStringLiteral("UpdatePrompt"));
    QCOMPARE(dialog.size(), QSize(184, 77));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Dialog"));
    QCOMPARE(dialog.layout(), ui.verticalLayout);
    QCOMPARE(ui.verticalLayout->objectName(), QStringLiteral("verticalLayout"));
    QCOMPARE(ui.verticalLayout->count(), 3);
    QCOMPARE(ui.verticalLayout->itemAt(0)->widget(), ui.label1);
    QCOMPARE(ui.verticalLayout->itemAt(1)->widget(), ui.label2);
    QCOMPARE(ui.verticalLayout->itemAt(2)->widget(), ui.buttonBox);
    QCOMPARE(ui.label1->objectName(), QStringLiteral("label1"));
    QCOMPARE(ui.label1->text(), QStringLiteral("An update is available."));
    QCOMPARE(ui.label2->objectName(), QStringLiteral("label2"));
    QCOMPARE(ui.label2->text(), QStringLiteral("Do you want to install the update?"));
    QCOMPARE(ui.buttonBox->objectName(), QStringLiteral("buttonBox"));
    QCOMPARE(ui.buttonBox->orientation(), Qt::Horizontal);
    // Comparing the whole set of flags also fails on an extra standard button.
    QCOMPARE(ui.buttonBox->standardButtons(), QDialogButtonBox::Yes | QDialogButtonBox::No);
}

void TestSslUpdateForms::updatePromptButtons_data()
{
    // The hub connection replaces the form's buttons by text buttons with these roles, so
    // the box's accepted() and rejected() wiring has to serve those as well.
    QTest::addColumn<bool>("replaceButtons");
    // Left empty in the rows that keep the form's own buttons, where it is not used.
    QTest::addColumn<QString>("rejectText");
    QTest::addColumn<QString>("press");
    QTest::addColumn<int>("result");
    QTest::newRow("the form's Yes accepts") << false << QString() << "Yes" << int(QDialog::Accepted);
    QTest::newRow("the form's No rejects") << false << QString() << "No" << int(QDialog::Rejected);
    QTest::newRow("a Download button in the accept role accepts") << true << "Quit"
                                                                  << "Download" << int(QDialog::Accepted);
    // This row and the next differ in the label alone: the role, not the text, decides that the
    // dialog rejects.
    QTest::newRow("a Quit button in the reject role rejects") << true << "Quit"
                                                              << "Quit" << int(QDialog::Rejected);
    QTest::newRow("a Later button in the reject role rejects") << true << "Later"
                                                               << "Later" << int(QDialog::Rejected);
}

void TestSslUpdateForms::updatePromptButtons()
{
    QFETCH(bool, replaceButtons);
    QFETCH(QString, rejectText);
    QFETCH(QString, press);
    QFETCH(int, result);

    QDialog dialog;
    Ui_UpdatePrompt ui;
    ui.setupUi(&dialog);
    if (replaceButtons) {
        // clear() deletes Yes and No, but the form's connections are on the box's own accepted()
        // and rejected() signals, so they serve the new buttons too. The role decides which signal
        // a click sends: AcceptRole gives accepted(), RejectRole gives rejected().
        ui.buttonBox->clear();
        ui.buttonBox->addButton(QStringLiteral("Download"), QDialogButtonBox::AcceptRole);
        ui.buttonBox->addButton(rejectText, QDialogButtonBox::RejectRole);
        QCOMPARE(ui.buttonBox->buttons().size(), 2);
    }
    dialog.setResult(result == QDialog::Accepted ? QDialog::Rejected : QDialog::Accepted);
    vutest::ModalAnswerer answerer(press);
    QCOMPARE(dialog.exec(), result);
    QVERIFY(answerer.answered());
}

VU_TEST_MAIN(TestSslUpdateForms)
#include "tst_sslupdateforms.moc"

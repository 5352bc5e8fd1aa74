/*
 * Drives the release chooser dialog as a user would and checks which release it reports. A test
 * usually hands its chooser a list through setReleaseList, moves the choice by click, key or
 * setDefaultRelease, then reads getSelectedRelease. Where the dialog runs modally, a
 * vutest::ModalAnswerer is set up before exec(), since exec() does not return until something
 * inside its event loop closes the dialog. The choice is read after that, while the chooser still
 * lives on the stack.
 */
#include "connection/ReleaseChooser.h"

#include "base/StyleManager.h"
#include "connection/LoginDialog.h"
#include "support/FontScales.h"

#include "support/ModalAnswerer.h"
#include "support/TestMain.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {
MainConnection::ReleaseDescriptor release(const QString& key, const QString& title)
{
    MainConnection::ReleaseDescriptor descriptor;
    descriptor.key = key;
    descriptor.title = title;
    return descriptor;
}

const MainConnection::ReleaseList threeReleases { release("PROD", "Production"), release("TEST", "Test system"),
                                                  release("TRAIN", "Training") };

// Looks the buttons up afresh among the frame's children, so an index here is the position in the
// release list last set. Call it again after setReleaseList, as pointers fetched earlier belong to
// the earlier list. releaseFrame has to exist, since its pointer is used unchecked.
QList<QRadioButton*> buttons(const ReleaseChooser& chooser)
{
    return chooser.findChild<QFrame*>("releaseFrame")->findChildren<QRadioButton*>();
}

// Radio buttons and check boxes answer clicks on their mark and label only, not on the
// whole width the layout gives them.
void clickBox(QAbstractButton* box)
{
    // Four pixels in from the left edge and half way down falls on the mark, however wide the box
    // is.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
}
} // namespace

class TestReleaseChooser : public QObject
{
    Q_OBJECT
private slots:
    void formCarriesTheTexts();
    void oneButtonPerReleaseInListOrderFirstChecked();
    void defaultRelease_data();
    void defaultRelease();
    void selectWithoutTouchingReturnsTheFirst();
    void cancelRejects();
    void makeDefaultBoxIsRead();
    void releasesSharingAKeyAnswerForThemselves();
    void aSecondListReplacesTheFirst();
    void arrowKeysMoveTheChoiceAtOnce();
    void footerTextsAreWholeAtEveryFontScale_data();
    void footerTextsAreWholeAtEveryFontScale();
};

void TestReleaseChooser::formCarriesTheTexts()
{
    ReleaseChooser chooser;
    QCOMPARE(chooser.findChild<QLabel*>("releaseTitle")->text(), QStringLiteral("Select a Release"));
    QCOMPARE(chooser.findChild<QLabel*>("releaseBody")->text(),
             QStringLiteral("Check the box below in order to automatically connect to the selected release the next "
                            "time you log in."));
    QCOMPARE(chooser.findChild<QPushButton*>("cancelButton")->text(), QStringLiteral("Cancel"));
    QCOMPARE(chooser.findChild<QPushButton*>("selectButton")->text(), QStringLiteral("Select"));
    QVERIFY(chooser.findChild<QPushButton*>("selectButton")->isDefault());
    auto* box = chooser.findChild<QCheckBox*>("makeDefaultCB");
    QCOMPARE(box->text(), QStringLiteral("Make this my default release."));
    QVERIFY(!box->isChecked());
    // Equal minimum and maximum sizes fix the dialog at 552 by 376, so the user cannot resize it.
    QCOMPARE(chooser.minimumSize(), QSize(552, 376));
    QCOMPARE(chooser.maximumSize(), QSize(552, 376));
}

void TestReleaseChooser::oneButtonPerReleaseInListOrderFirstChecked()
{
    ReleaseChooser chooser;
    chooser.setReleaseList(threeReleases);
    const QList<QRadioButton*> shown = buttons(chooser);
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown.at(0)->text(), QStringLiteral("Production"));
    QCOMPARE(shown.at(1)->text(), QStringLiteral("Test system"));
    QCOMPARE(shown.at(2)->text(), QStringLiteral("Training"));
    QVERIFY(shown.at(0)->isChecked());
    QVERIFY(!shown.at(1)->isChecked());
    QVERIFY(!shown.at(2)->isChecked());
}

void TestReleaseChooser::defaultRelease_data()
{
    QTest::addColumn<QString>("defaultKey");
    QTest::addColumn<QString>("selectedKey");
    QTest::newRow("the third's key checks the third") << "TRAIN"
                                                      << "TRAIN";
    // No button matches GONE, so the check stays where setReleaseList put it, on PROD, rather than
    // being cleared.
    QTest::newRow("an unknown key leaves the first checked") << "GONE"
                                                             << "PROD";
    QTest::newRow("an empty key leaves the first checked") << QString() << "PROD";
}

void TestReleaseChooser::defaultRelease()
{
    QFETCH(QString, defaultKey);
    QFETCH(QString, selectedKey);
    ReleaseChooser chooser;
    chooser.setReleaseList(threeReleases);
    chooser.setDefaultRelease(defaultKey);
    QCOMPARE(chooser.getSelectedRelease().key, selectedKey);
    // getSelectedRelease alone would not show a second button left checked, so the checks are
    // counted: one button adds 1 and the other two add 0.
    int checked = 0;
    for (QRadioButton* button : buttons(chooser))
        checked += button->isChecked() ? 1 : 0;
    QCOMPARE(checked, 1);
}

void TestReleaseChooser::selectWithoutTouchingReturnsTheFirst()
{
    ReleaseChooser chooser;
    chooser.setReleaseList(threeReleases);
    vutest::ModalAnswerer answer("Select");
    QCOMPARE(chooser.exec(), int(QDialog::Accepted));
    QVERIFY(answer.answered());
    QCOMPARE(chooser.getSelectedRelease().key, QStringLiteral("PROD"));
    QCOMPARE(chooser.getSelectedRelease().title, QStringLiteral("Production"));
}

void TestReleaseChooser::cancelRejects()
{
    ReleaseChooser chooser;
    chooser.setReleaseList(threeReleases);
    vutest::ModalAnswerer answer("cancelButton");
    QCOMPARE(chooser.exec(), int(QDialog::Rejected));
    QVERIFY(answer.answered());
}

void TestReleaseChooser::makeDefaultBoxIsRead()
{
    ReleaseChooser chooser;
    chooser.setReleaseList(threeReleases);
    vutest::ModalAnswerer answer([](QWidget* modal) {
        const auto radios = modal->findChild<QFrame*>("releaseFrame")->findChildren<QRadioButton*>();
        // Index 1 is TEST, so the key checked below cannot come from the button that was checked
        // at the start.
        clickBox(radios.at(1));
        clickBox(modal->findChild<QCheckBox*>("makeDefaultCB"));
        vutest::ModalAnswerer::pressButton(modal, "Select");
    });
    QCOMPARE(chooser.exec(), int(QDialog::Accepted));
    QCOMPARE(chooser.getSelectedRelease().key, QStringLiteral("TEST"));
    QVERIFY(chooser.isMakeDefaultChecked());
}

void TestReleaseChooser::releasesSharingAKeyAnswerForThemselves()
{
    ReleaseChooser chooser;
    chooser.setReleaseList({ release("PROD", "Production (old)"), release("PROD", "Production (new)") });
    const QList<QRadioButton*> shown = buttons(chooser);
    QCOMPARE(shown.size(), 2);

    const MainConnection::ReleaseDescriptor first = chooser.getSelectedRelease();
    QCOMPARE(first.key, QStringLiteral("PROD"));
    QCOMPARE(first.title, QStringLiteral("Production (old)"));

    // A chooser that looked the selection up by key would find the first PROD entry again and
    // still return the old title.
    shown.at(1)->setChecked(true);
    QCOMPARE(chooser.getSelectedRelease().title, QStringLiteral("Production (new)"));

    // Setting the default by key takes the first match, so the choice moves back from the second
    // button to the first.
    chooser.setDefaultRelease("PROD");
    QCOMPARE(chooser.getSelectedRelease().title, QStringLiteral("Production (old)"));
}

void TestReleaseChooser::aSecondListReplacesTheFirst()
{
    ReleaseChooser chooser;
    chooser.setReleaseList(threeReleases);
    chooser.setReleaseList({ release("ONE", "Only one") });
    // No event loop has run since the second call, so the three old buttons must have left the
    // frame at once; ones merely queued with deleteLater() would still be found, and the count
    // would be 4.
    const QList<QRadioButton*> shown = buttons(chooser);
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown.at(0)->isChecked());
    QCOMPARE(chooser.getSelectedRelease().key, QStringLiteral("ONE"));
}

void TestReleaseChooser::arrowKeysMoveTheChoiceAtOnce()
{
    ReleaseChooser chooser;
    chooser.setReleaseList(threeReleases);
    // Starting in the middle leaves a button for the Down key to reach: TEST moves to TRAIN.
    chooser.setDefaultRelease("TEST");
    QString focusedAtOpening;
    // Noted inside the callback and checked after exec(): a failing QVERIFY in the lambda would
    // return from the lambda alone, before Select is pressed, and leave the dialog open.
    bool active = false;
    vutest::ModalAnswerer answer([&](QWidget* modal) {
        if (auto* focused = qobject_cast<QRadioButton*>(modal->focusWidget()))
            focusedAtOpening = focused->text();
        // An arrow key moves among the buttons from the application's focus, which is in the
        // chooser once the platform has activated it: on a busy machine, after it shows.
        active = QTest::qWaitForWindowActive(modal, 30000);
        QTest::keyClick(modal->focusWidget(), Qt::Key_Down);
        vutest::ModalAnswerer::pressButton(modal, "Select");
    });
    QCOMPARE(chooser.exec(), int(QDialog::Accepted));
    QVERIFY(active);
    QCOMPARE(focusedAtOpening, QStringLiteral("Test system"));
    QCOMPARE(chooser.getSelectedRelease().key, QStringLiteral("TRAIN"));
}

void TestReleaseChooser::footerTextsAreWholeAtEveryFontScale_data()
{
    vutest::addFontScaleRows();
}

// Under the application's style sheet and the log-in dialog's, its parent, at every font
// scale the settings offer, the footer's texts show whole: the dialog keeps its designed
// size where they fit in it, and is as wide as they need where they do not.
void TestReleaseChooser::footerTextsAreWholeAtEveryFontScale()
{
    QFETCH(int, scale);
    StyleManager::init();
    StyleManager::updateFontScale(scale);
    // The parent is declared first so that the chooser is destroyed before it; the other way
    // round, the parent would delete a chooser that lives on the stack.
    LoginDialog login;
    ReleaseChooser chooser(&login);
    chooser.setReleaseList({ { "PROD", "Production" }, { "TEST", "Test" } });
    chooser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chooser));
    QCOMPARE(chooser.height(), 376);
    // Up to 100 percent the texts fit the designed 552; above that the width may grow while the
    // height stays 376.
    if (scale <= 100)
        QCOMPARE(chooser.width(), 552);
    for (const char* name : { "cancelButton", "makeDefaultCB", "selectButton" }) {
        auto* widget = chooser.findChild<QWidget*>(name);
        // sizeHint() is the room the widget asks for with its current font and style, so a smaller
        // width means a cut text.
        QVERIFY2(widget->width() >= widget->sizeHint().width(),
                 qPrintable(QStringLiteral("%1 at %2 %: %3 wide, needs %4")
                                .arg(name)
                                .arg(scale)
                                .arg(widget->width())
                                .arg(widget->sizeHint().width())));
    }
    // The font scale is held by StyleManager, not by these dialogs, so it is put back for whatever
    // runs next.
    StyleManager::updateFontScale(100);
}

VU_TEST_MAIN(TestReleaseChooser)
#include "tst_releasechooser.moc"

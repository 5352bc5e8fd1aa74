/*
 * Drives the log-in dialog from outside and compares what a user would see: texts, host choice,
 * status page, focus, caps lock hint and geometry. Each test builds its own LoginDialog, feeds it
 * through its setters and reads the result from child widgets looked up by object name, so
 * renaming a widget breaks the tests. The functions ending in _data supply the rows, and the
 * function of the same name runs once per row. Tests on visibility, focus or size show the dialog
 * first, and those that depend on events wait with the QTRY macros. The caps lock override and the
 * font scale outlive a dialog, so they are put back after use.
 */
#include "connection/LoginDialog.h"

#include "base/StyleManager.h"
#include "platform/CapsLock.h"
#include "support/FontScales.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>

namespace {
// The release key defaults to a null string, so a test that passes three arguments gets a host
// with no stored release.
HostInfo host(const QString& name, const QString& address, quint16 port, const QString& releaseKey = QString())
{
    HostInfo info;
    info.name = name;
    info.host = address;
    info.port = port;
    info.releaseKey = releaseKey;
    return info;
}
} // namespace

// Qt Test runs the private slots in the order they are declared. The _data slots are not run as
// tests of their own, and cleanup is a reserved name that is called after every test and every
// data row.
class TestLoginDialog : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void formCarriesTheNamesAndTexts_data();
    void formCarriesTheNamesAndTexts();
    void hostChoice_data();
    void hostChoice();
    void hostChoiceFollowsTheCombo();
    void defaultReleaseBoxNamesTheStoredRelease_data();
    void defaultReleaseBoxNamesTheStoredRelease();
    void statusAreaShowsTheLastText_data();
    void statusAreaShowsTheLastText();
    void enablingPutsTheCursorWhereTypingGoesOn();
    void disablingCoversEveryField();
    void capsLockHintOnlyWhileThePasswordIsUsable();
    void connectButtonEmitsConnectClicked();
    void sizeLimitsAreSetOnceLaidOut();
    void nothingIsClipped_data();
    void nothingIsClipped();
    void textsAreWholeAtEveryFontScale_data();
    void textsAreWholeAtEveryFontScale();
};

// Runs even when a check has failed and returned early, so a forced caps lock state cannot leak
// into the next test.
void TestLoginDialog::cleanup()
{
    CapsLock::clearOverride();
}

// What the text column means depends on the class: the placeholder of a line edit, the caption of
// a button or check box, the text of a label. For other classes the value is not compared, and the
// rows leave it empty.
void TestLoginDialog::formCarriesTheNamesAndTexts_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("text");
    QTest::newRow("the user name field") << "usernameEdit"
                                         << "QLineEdit"
                                         << "Username";
    QTest::newRow("the password field") << "passwordEdit"
                                        << "QLineEdit"
                                        << "Password";
    QTest::newRow("the host label") << "label"
                                    << "QLabel"
                                    << "Host";
    QTest::newRow("the host choice") << "hostsCombo"
                                     << "QComboBox" << QString();
    QTest::newRow("the log-in button") << "connectButton"
                                       << "QPushButton"
                                       << "Login";
    QTest::newRow("the remember box") << "rememberUsername"
                                      << "QCheckBox"
                                      << "Remember Username";
    QTest::newRow("the default-release box") << "connectToDefault"
                                             << "QCheckBox"
                                             << "Connect to Default Release";
    QTest::newRow("the version label") << "versionLabel"
                                       << "QLabel"
                                       << "v1.9.0-285";
    QTest::newRow("the status stack") << "statusStack"
                                      << "QStackedWidget" << QString();
    QTest::newRow("the error panel") << "errorPanelLogin"
                                     << "QWidget" << QString();
    // The icons are push buttons, so their empty text is really compared: a caption on one of them
    // would fail the row.
    QTest::newRow("the error icon") << "errorIconLogin"
                                    << "QPushButton" << QString();
    QTest::newRow("the status panel") << "statusPanelLogin"
                                      << "QWidget" << QString();
    QTest::newRow("the status icon") << "statusIconLogin"
                                     << "QPushButton" << QString();
    QTest::newRow("the blank panel") << "blankStatusPanelLogin"
                                     << "QFrame" << QString();
    QTest::newRow("the logo") << "logo"
                              << "QLabel" << QString();
    QTest::newRow("the host row") << "hostWidget"
                                  << "QWidget" << QString();
    QTest::newRow("the fields") << "fields"
                                << "QWidget" << QString();
}

void TestLoginDialog::formCarriesTheNamesAndTexts()
{
    QFETCH(QString, objectName);
    QFETCH(QString, className);
    QFETCH(QString, text);
    LoginDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Quenmark VU"));
    // The lookup goes by name alone, so a widget of the wrong class is still found and then
    // reported by the class comparison instead of as missing.
    QObject* child = dialog.findChild<QObject*>(objectName);
    QVERIFY2(child, qPrintable(objectName));
    // This is an exact match on the class name. Replacing a widget by a subclass with its own
    // Q_OBJECT fails here, although findChild with the base type would still work.
    QCOMPARE(QString::fromLatin1(child->metaObject()->className()), className);
    // The button cast takes in both push buttons and check boxes. A combo box, frame or plain
    // widget matches none of the casts, so for it only the name and class count.
    if (auto* edit = qobject_cast<QLineEdit*>(child))
        QCOMPARE(edit->placeholderText(), text);
    else if (auto* button = qobject_cast<QAbstractButton*>(child))
        QCOMPARE(button->text(), text);
    else if (auto* label = qobject_cast<QLabel*>(child))
        QCOMPARE(label->text(), text);
}

void TestLoginDialog::hostChoice_data()
{
    // A list of hosts can be a column only because HostInfo is known to Qt's meta type system,
    // which QFETCH needs to copy the value back out.
    QTest::addColumn<QList<HostInfo>>("hosts");
    QTest::addColumn<QString>("currentName");
    QTest::addColumn<QString>("expectedName");
    QTest::addColumn<bool>("choiceShown");
    const HostInfo prod = host("prod", "prod.example", 4433);
    const HostInfo test = host("test", "test.example", 4434);
    // The name asked for is a preference, not a filter. With only "prod" in the list, asking for
    // "other" still yields "prod", and the host row stays hidden because there is nothing to
    // choose.
    QTest::newRow("one host is chosen whatever name is asked for") << QList<HostInfo> { prod } << "other"
                                                                   << "prod" << false;
    QTest::newRow("two hosts and the second asked for choose the second") << QList<HostInfo> { prod, test } << "test"
                                                                          << "test" << true;
    QTest::newRow("two hosts and an unknown name choose the first") << QList<HostInfo> { prod, test } << "gone"
                                                                    << "prod" << true;
    // Without hosts the expected name is a null string, which the test takes as the sign to check
    // for an empty address and port 0.
    QTest::newRow("no hosts choose nothing") << QList<HostInfo> {} << "prod" << QString() << false;
}

void TestLoginDialog::hostChoice()
{
    QFETCH(QList<HostInfo>, hosts);
    QFETCH(QString, currentName);
    QFETCH(QString, expectedName);
    QFETCH(bool, choiceShown);
    LoginDialog dialog;
    dialog.setHostData(hosts, currentName);
    // isVisible() is true only when the parents are visible too, so without show() the rows that
    // expect the host row would fail.
    dialog.show();
    QCOMPARE(dialog.findChild<QWidget*>("hostWidget")->isVisible(), choiceShown);
    const HostInfo chosen = dialog.selectedHost();
    QCOMPARE(chosen.name, expectedName);
    if (expectedName.isEmpty()) {
        QVERIFY(chosen.host.isEmpty());
        QCOMPARE(chosen.port, quint16(0));
    } else {
        // The rows name their addresses after the host, so the expected address is derived: "test"
        // gives "test.example".
        QCOMPARE(chosen.host, expectedName + ".example");
    }
}

void TestLoginDialog::hostChoiceFollowsTheCombo()
{
    LoginDialog dialog;
    dialog.setHostData({ host("prod", "prod.example", 4433), host("test", "test.example", 4434) }, "prod");
    // Index 1 is the second host because the combo keeps the order of the list. The choice is
    // changed after setHostData(), so a host remembered from that call would still give port 4433
    // instead of 4434.
    dialog.findChild<QComboBox*>("hostsCombo")->setCurrentIndex(1);
    QCOMPARE(dialog.selectedHost().host, QStringLiteral("test.example"));
    QCOMPARE(dialog.selectedHost().port, quint16(4434));
}

void TestLoginDialog::defaultReleaseBoxNamesTheStoredRelease_data()
{
    QTest::addColumn<QString>("releaseKey");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("text");
    QTest::newRow("no stored release hides the box") << QString() << false << QString();
    // The key is put in double quotes after a line break, so PROD becomes a second line reading
    // "PROD" with its quotes.
    QTest::newRow("a stored release is named on a second line")
        << "PROD" << true << QStringLiteral("Connect to Default Release\n\"PROD\"");
}

void TestLoginDialog::defaultReleaseBoxNamesTheStoredRelease()
{
    QFETCH(QString, releaseKey);
    QFETCH(bool, shown);
    QFETCH(QString, text);
    LoginDialog dialog;
    auto* box = dialog.findChild<QCheckBox*>("connectToDefault");
    // The state is set before the host data arrives, so the last check can tell whether filling in
    // or showing the box ticked it.
    box->setChecked(false);
    dialog.setHostData({ host("prod", "prod.example", 4433, releaseKey) }, "prod");
    dialog.show();
    QCOMPARE(box->isVisible(), shown);
    // A hidden box may hold whatever text it had, so the text counts only when the user can read
    // it.
    if (shown)
        QCOMPARE(box->text(), text);
    QVERIFY2(!box->isChecked(), "showing the box leaves its state alone");
}

void TestLoginDialog::statusAreaShowsTheLastText_data()
{
    QTest::addColumn<QStringList>("calls"); // "status:TEXT", "error:TEXT" or "clear"
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("shownText");
    // The page numbers are indexes in the status stack: 0 holds the error, 1 the progress text and
    // 2 the blank panel.
    QTest::newRow("a new dialog is blank") << QStringList {} << 2 << QString();
    QTest::newRow("a progress text shows the status page")
        << QStringList { "status:Connecting..." } << 1 << "Connecting...";
    // Blanks around an error are trimmed, so "  Connection refused " is shown as "Connection
    // refused". The page switches to 0, which takes the earlier progress text out of sight.
    QTest::newRow("an error after the progress text shows only the error")
        << QStringList { "status:Connecting...", "error:  Connection refused " } << 0 << "Connection refused";
    // An error of three blanks is empty once trimmed and counts as no error, so the blank page 2
    // is expected and not an empty error panel.
    QTest::newRow("an error of blanks blanks the area") << QStringList { "error:   " } << 2 << QString();
    QTest::newRow("an empty progress text blanks the area") << QStringList { "error:x", "status:" } << 2 << QString();
    QTest::newRow("clearing blanks the area") << QStringList { "error:x", "clear" } << 2 << QString();
}

void TestLoginDialog::statusAreaShowsTheLastText()
{
    QFETCH(QStringList, calls);
    QFETCH(int, page);
    QFETCH(QString, shownText);
    LoginDialog dialog;
    // Replays the calls in order. The prefix is cut off by its length, 7 for "status:" and 6 for
    // "error:", so "status:" alone passes an empty text, and the blanks in "error:   " reach the
    // dialog untouched.
    for (const QString& call : calls) {
        if (call.startsWith("status:"))
            dialog.setStatusText(call.mid(7));
        else if (call.startsWith("error:"))
            dialog.setErrorText(call.mid(6));
        else
            dialog.clearStatus();
    }
    auto* stack = dialog.findChild<QStackedWidget*>("statusStack");
    QCOMPARE(stack->currentIndex(), page);
    // Each text is read from the label on its own page. On page 2 there is no text to compare, so
    // the index alone decides.
    if (page == 0)
        QCOMPARE(dialog.findChild<QLabel*>("errorLabelLogin")->text(), shownText);
    if (page == 1)
        QCOMPARE(dialog.findChild<QLabel*>("statusLabelLogin")->text(), shownText);
}

void TestLoginDialog::enablingPutsTheCursorWhereTypingGoesOn()
{
    LoginDialog dialog;
    dialog.show();
    // QApplication::focusWidget() returns null while no window of the application is active, so
    // the focus checks below need an active dialog first.
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto* user = dialog.findChild<QLineEdit*>("usernameEdit");
    auto* password = dialog.findChild<QLineEdit*>("passwordEdit");

    dialog.setUsername("alice");
    dialog.setPassword("secret");
    // Disabling and enabling again takes the fields through the same change as a log-in attempt
    // that has ended.
    dialog.setFieldsEnabled(false);
    dialog.setFieldsEnabled(true);
    QTRY_COMPARE(QApplication::focusWidget(), password);
    // With a user name present the cursor goes to the password with all of its text selected, so
    // the next key typed replaces the old password.
    QCOMPARE(password->selectedText(), QStringLiteral("secret"));

    // The fields are already enabled here, so the call below must move the focus even without a
    // change of state. With no user name the cursor goes to that field, and the old password is
    // gone.
    dialog.setUsername(QString());
    dialog.setFieldsEnabled(true);
    QTRY_COMPARE(QApplication::focusWidget(), user);
    QVERIFY(password->text().isEmpty());
}

void TestLoginDialog::disablingCoversEveryField()
{
    LoginDialog dialog;
    dialog.setFieldsEnabled(false);
    // isEnabled() is also false when a parent is disabled, so the check holds whether the dialog
    // disables each field or a widget around them.
    for (const char* name :
         { "usernameEdit", "passwordEdit", "hostsCombo", "connectButton", "rememberUsername", "connectToDefault" })
        QVERIFY2(!dialog.findChild<QWidget*>(name)->isEnabled(), name);
    dialog.setFieldsEnabled(true);
    for (const char* name :
         { "usernameEdit", "passwordEdit", "hostsCombo", "connectButton", "rememberUsername", "connectToDefault" })
        QVERIFY2(dialog.findChild<QWidget*>(name)->isEnabled(), name);
}

void TestLoginDialog::capsLockHintOnlyWhileThePasswordIsUsable()
{
    // The override is set before the dialog is built because the hint is compared straight after
    // construction, with no event in between.
    CapsLock::setOverride(true);
    LoginDialog dialog;
    auto* hint = dialog.findChild<QLabel*>("capsLockLabel");
    QCOMPARE(hint->text(), QStringLiteral("    Caps Lock is on"));

    dialog.setFieldsEnabled(false);
    // The dialog is not shown yet and no events are being processed, so the refresh is asked for
    // directly. Caps lock still counts as on here: only the disabled fields empty the hint.
    dialog.updateCapsLock();
    QCOMPARE(hint->text(), QString());

    dialog.setFieldsEnabled(true);
    dialog.show(); // any event the dialog receives brings the hint back
    QTRY_COMPARE(hint->text(), QStringLiteral("    Caps Lock is on"));

    CapsLock::setOverride(false);
    // Schedules a repaint, which gives the dialog an event to react to. Nothing tells it directly
    // that the override has changed.
    dialog.update();
    QTRY_COMPARE(hint->text(), QString());
    // Only the text goes away. A hidden label would give up its room in the layout, and the fields
    // would jump each time the key is pressed.
    QVERIFY2(!hint->isHidden(), "the label keeps its place");
}

void TestLoginDialog::connectButtonEmitsConnectClicked()
{
    LoginDialog dialog;
    QSignalSpy spy(&dialog, &LoginDialog::connectClicked);
    // The dialog is never shown, since QTest delivers the press and the release to the button
    // itself. Together they must give exactly one signal.
    QTest::mouseClick(dialog.findChild<QPushButton*>("connectButton"), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
}

void TestLoginDialog::sizeLimitsAreSetOnceLaidOut()
{
    LoginDialog dialog;
    dialog.setHostData({ host("prod", "prod.example", 4433), host("test", "test.example", 4434) }, "test");
    dialog.show();
    // The minimum height follows the size hint, which is final only after layout, so the test
    // polls until the two agree. The other limits are compared after that.
    QTRY_COMPARE(dialog.minimumHeight(), dialog.sizeHint().height());
    QCOMPARE(dialog.minimumWidth(), 350);
    QCOMPARE(dialog.maximumWidth(), 400);
    // The dialog may grow by 75 pixels at most: a minimum height of 300 would give a maximum of
    // 375.
    QCOMPARE(dialog.maximumHeight(), dialog.minimumHeight() + 75);
    // Showing and laying out the dialog must not disturb the host chosen earlier. It is the second
    // one, so a fall back to the first would be noticed.
    QCOMPARE(dialog.selectedHost().name, QStringLiteral("test"));
}

void TestLoginDialog::nothingIsClipped_data()
{
    QTest::addColumn<int>("hosts");
    QTest::addColumn<QString>("releaseKey");
    QTest::addColumn<int>("status"); // 0 none, 1 progress, 2 error
    QTest::newRow("one host") << 1 << QString() << 0;
    QTest::newRow("one host, progress shown") << 1 << QString() << 1;
    QTest::newRow("one host with a default release, error shown") << 1 << "PROD" << 2;
    QTest::newRow("two hosts") << 2 << QString() << 0;
    QTest::newRow("two hosts with a default release") << 2 << "PROD" << 0;
    QTest::newRow("two hosts with a default release, error shown") << 2 << "PROD" << 2;
    // Status 3 selects the longest message, two sentences that have to wrap over several lines and
    // so ask for the most height.
    QTest::newRow("two hosts with a default release, long error shown") << 2 << "PROD" << 3;
}

// Compares the geometry of the child widgets with the dialog for several mixes of optional parts.
// Each row adds height in another place: the host row, the second line of the release box or the
// status text.
void TestLoginDialog::nothingIsClipped()
{
    QFETCH(int, hosts);
    QFETCH(QString, releaseKey);
    QFETCH(int, status);
    QList<HostInfo> list { host("prod", "prod.example", 4433) };
    // Only the first host gets the key. It is also the one asked for by name below, so its release
    // box is the one that shows.
    list.first().releaseKey = releaseKey;
    if (hosts == 2)
        list << host("test", "test.example", 4434);
    LoginDialog dialog;
    dialog.clearStatus();
    dialog.setHostData(list, "prod");
    dialog.setUsername("alice");
    dialog.show();
    // The first layout has to be done before the status text changes. Otherwise the dialog could
    // size itself once with the text already in place, and a failure to grow later would go
    // unnoticed.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The state changes while the dialog is up, as on the log-in road.
    if (status == 1)
        dialog.setStatusText("Connecting...");
    else if (status == 2)
        dialog.setErrorText("The hub did not complete the secure connection in time.");
    else if (status == 3)
        dialog.setErrorText("Error 7: Authentication failure. The account is locked until an administrator "
                            "unlocks it; please call the help desk on extension 4711.");
    QTRY_COMPARE(dialog.minimumWidth(), 350);
    // The new text raises the size hint, and the minimum height must catch up with it before the
    // geometry is read. Positions taken earlier could belong to the old layout.
    QTRY_VERIFY(dialog.minimumHeight() >= dialog.sizeHint().height());

    const QRect inside = dialog.rect();
    const auto widgets = dialog.findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        // Pages of the stack that are not current are hidden and may keep an outdated geometry, so
        // they are left out. Widgets without any area cannot be clipped.
        if (!widget->isVisibleTo(&dialog) || widget->size().isEmpty())
            continue;
        // A widget's own position is relative to its parent, and many here are nested, so the
        // corner is mapped into the dialog's coordinates before comparing.
        const QRect shown(widget->mapTo(&dialog, QPoint(0, 0)), widget->size());
        QVERIFY2(inside.contains(shown),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 in a %6x%7 dialog")
                                .arg(widget->objectName())
                                .arg(shown.x())
                                .arg(shown.y())
                                .arg(shown.width())
                                .arg(shown.height())
                                .arg(inside.width())
                                .arg(inside.height())));
        // The smaller of the two hints is the least height a widget can be expected to have. A
        // plain widget without a layout reports -1 for both and passes.
        QVERIFY2(widget->height() >= qMin(widget->minimumSizeHint().height(), widget->sizeHint().height()),
                 qPrintable(widget->objectName() + " is squeezed below its size"));
    }
}

// The rows come from a shared helper, which has to supply the int column named scale that the test
// fetches.
void TestLoginDialog::textsAreWholeAtEveryFontScale_data()
{
    vutest::addFontScaleRows();
}

// Under the application's style sheet, at every font scale the settings offer, the dialog
// is as wide as its texts need, and within its designed widths where they fit.
void TestLoginDialog::textsAreWholeAtEveryFontScale()
{
    QFETCH(int, scale);
    // The style sheet and scale are in place before the dialog is built, so its first size limits
    // are already worked out with the scaled fonts.
    StyleManager::init();
    StyleManager::updateFontScale(scale);
    LoginDialog dialog;
    dialog.setHostData({ host("prod", "prod.example", 4433, "PROD"), host("test", "test.example", 4434) }, "prod");
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTRY_VERIFY(dialog.minimumHeight() >= dialog.sizeHint().height());
    // Larger fonts may push both limits up but never below the designed 350 and 400. Up to a scale
    // of 100 the texts have to fit, so the limits must be exactly those two values.
    QVERIFY(dialog.minimumWidth() >= 350 && dialog.maximumWidth() >= 400);
    if (scale <= 100) {
        QCOMPARE(dialog.minimumWidth(), 350);
        QCOMPARE(dialog.maximumWidth(), 400);
    }
    for (QWidget* widget : dialog.findChildren<QWidget*>()) {
        auto* label = qobject_cast<QLabel*>(widget);
        // Picks widgets whose text stands on lines of fixed length. A label with word wrap can go
        // narrower than its hint by using more lines, so its width proves nothing.
        const bool text = (label && !label->text().isEmpty() && !label->wordWrap())
            || (qobject_cast<QAbstractButton*>(widget) && !static_cast<QAbstractButton*>(widget)->text().isEmpty());
        if (!text || !widget->isVisibleTo(&dialog))
            continue;
        QVERIFY2(widget->width() >= widget->sizeHint().width(),
                 qPrintable(QStringLiteral("%1 at %2 %: %3 wide, needs %4")
                                .arg(widget->objectName())
                                .arg(scale)
                                .arg(widget->width())
                                .arg(widget->sizeHint().width())));
    }
    // The scale belongs to the application and not to this dialog, so it is set back to 100 for
    // whatever is built next.
    StyleManager::updateFontScale(100);
}

// The moc output has to be included below because the class with Q_OBJECT is declared in this
// source file and not in a header.
VU_TEST_MAIN(TestLoginDialog)
#include "tst_logindialog.moc"

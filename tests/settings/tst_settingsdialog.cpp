/*
 * Opens the settings dialog, works its widgets by object name and checks what it shows, stores and
 * uploads. Values travel from SettingsManager, StyleManager and QSettings into the dialog when it
 * opens, and back when Apply or OK is pressed, so a test sets its starting values before calling
 * open(). The two managers and the QSettings store are shared by the whole process; init() and
 * cleanup() reset them around each test. Tests of uploads log in to the server of a MenuRig, and
 * questions the dialog asks are answered by a ModalAnswerer set up beforehand.
 */
#include "settings/SettingsDialog.h"

#include "base/StyleManager.h"
#include "connection/MenuRig.h"
#include "settings/SettingsManager.h"
#include "support/ButtonTextCut.h"
#include "support/FontScales.h"
#include "support/ModalAnswerer.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestSettingsDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void formNamesAndTexts_data();
    void formNamesAndTexts();
    void opensOnTheGeneralPageWithOneButtonLit();
    void pageButtonsSwitchPages();

    void doneKey_data();
    void doneKey();
    void fontScale_data();
    void fontScale();
    void applyRebuildsTheStyleAndUploadsOnlyWhatChanged();
    void themeChoiceIsStoredAndUploaded();
    void externalViewer();
    void fileDialogAnsweredAndCancelled();

    void passwordChange_data();
    void passwordChange();
    void closedWhileAQuestionIsUp_data();
    void closedWhileAQuestionIsUp();
    void okAppliesAndCancelDiscards();
    void buttonTextsAreWholeAtEveryFontScale_data();
    void buttonTextsAreWholeAtEveryFontScale();

private:
    // Finds a widget at any depth, on hidden pages too. A missing name or a wrong type ends the
    // whole test program through qFatal, so callers use the result without checking it for null.
    template<class T> T* child(const QString& name) const
    {
        T* widget = m_dialog->findChild<T*>(name);
        if (!widget)
            qFatal("no %s", qPrintable(name));
        return widget;
    }
    void open();
    // A real click, so a disabled button ignores it; a test must first bring the dialog into a
    // state where the button is enabled.
    void press(const QString& buttonName) { QTest::mouseClick(child<QAbstractButton>(buttonName), Qt::LeftButton); }

    // The dialog deletes itself when closed. The QPointer then turns null, which lets tests wait
    // for that moment and makes the deletes in open() and cleanup() harmless afterwards.
    QPointer<SettingsDialog> m_dialog;
};

void TestSettingsDialog::init()
{
    // The store is emptied before StyleManager::init(), so the new instance cannot pick up a font
    // scale or theme that an earlier test stored.
    QSettings().clear();
    delete SettingsManager::m_instance;
    delete StyleManager::m_instance;
    StyleManager::m_instance = nullptr;
    StyleManager::init();
}

void TestSettingsDialog::cleanup()
{
    // The dialog goes first, while the managers it works with still exist.
    delete m_dialog;
    delete SettingsManager::m_instance;
    delete StyleManager::m_instance;
    StyleManager::m_instance = nullptr;
    QSettings().clear();
}

void TestSettingsDialog::open()
{
    // Replaces a dialog that is still up, so a test can call open() again to see how changed
    // settings are read.
    delete m_dialog;
    m_dialog = new SettingsDialog();
    m_dialog->show();
    // A failed QVERIFY here returns from open() only; the calling test goes on, though it is
    // marked as failed.
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog));
}

void TestSettingsDialog::formNamesAndTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    // Each row is an object name and the text expected on it. A doubled ampersand is how Qt writes
    // a literal one, and text() returns it doubled, so "Fonts && Colors" shows as "Fonts &
    // Colors".
    const QList<QPair<const char*, const char*>> rows {
        { "generalTabButton", "General" },
        { "fontColorTabButton", "Fonts && Colors" },
        { "viewersTabButton", "Viewers" },
        { "passwordTabButton", "Password" },
        { "fontGroup", "Fonts" },
        { "label", "Scaling" },
        { "colorGroup", "Colors" },
        { "label_2", "Theme:" },
        { "groupBox", "Text Viewer" },
        { "useExtCheckBox", "Use external text viewer" },
        { "label_3", "External Viewer filepath:" },
        { "extBrowse", "..." },
        { "label_8", "Program Arguments:" },
        { "passgroup", "Password" },
        { "label_4", "Current Password" },
        { "label_5", "New Password" },
        { "label_6", "Confirm Password" },
        { "passClearButton", "Clear All" },
        { "changePassButton", "Change Password" },
        { "keysGroup", "Special Keys" },
        { "label_7", "Done" },
        { "okayButton", "OK" },
        { "cancelButton", "Cancel" },
        { "applyButton", "Apply" },
    };
    for (const auto& row : rows)
        QTest::newRow(row.first) << QString::fromLatin1(row.first) << QString::fromLatin1(row.second);
}

void TestSettingsDialog::formNamesAndTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    open();
    QWidget* widget = child<QWidget>(name);
    QString shown;
    // Buttons and labels keep their words in text(), group boxes in title(). A widget of another
    // kind leaves shown empty and so fails the comparison.
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        shown = button->text();
    else if (auto* label = qobject_cast<QLabel*>(widget))
        shown = label->text();
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        shown = group->title();
    QCOMPARE(shown, text);
    // The prefix "label_" takes up positions 0 to 5, so at(6) is the digit: "label_5" gives '5'
    // and is checked, "label_2" and "label_7" are not. Only the three password labels must be
    // aligned to the right.
    if (name.startsWith(QLatin1String("label_")) && name.at(6) >= QLatin1Char('4') && name.at(6) <= QLatin1Char('6'))
        QVERIFY(static_cast<QLabel*>(widget)->alignment() & Qt::AlignRight);
}

void TestSettingsDialog::opensOnTheGeneralPageWithOneButtonLit()
{
    open();
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Settings"));
    QCOMPARE(m_dialog->minimumSize(), QSize(500, 350));
    QVERIFY(m_dialog->testAttribute(Qt::WA_DeleteOnClose));
    auto* stack = child<QStackedWidget>(QStringLiteral("stackedWidget"));
    QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("generalPage"));
    const QStringList pages { stack->widget(0)->objectName(), stack->widget(1)->objectName(),
                              stack->widget(2)->objectName(), stack->widget(3)->objectName() };
    // The general page comes last in the stack, at index 3, although its button is named first.
    // Index 0 is the font page, so the dialog has to select its opening page explicitly.
    QCOMPARE(pages, (QStringList { "fontColorPage", "viewersPage", "passwordPage", "generalPage" }));
    QStringList lit;
    for (const char* name : { "generalTabButton", "fontColorTabButton", "viewersTabButton", "passwordTabButton" }) {
        if (child<QPushButton>(QLatin1String(name))->isChecked())
            lit.append(QLatin1String(name));
    }
    QCOMPARE(lit, QStringList { "generalTabButton" });
    // Return in an edit means OK, never a page switch.
    QVERIFY(child<QPushButton>(QStringLiteral("okayButton"))->isDefault());
    // Push buttons in a QDialog are autoDefault unless told otherwise, and one that has the focus
    // would then take Return away from OK.
    QVERIFY(!child<QPushButton>(QStringLiteral("generalTabButton"))->autoDefault());
    auto* slider = child<QSlider>(QStringLiteral("fontScaleSlider"));
    // One step stands for 25 %, so 2 to 8 covers 50 % to 200 %.
    QCOMPARE(slider->minimum(), 2);
    QCOMPARE(slider->maximum(), 8);
    QCOMPARE(slider->pageStep(), 1);
    QCOMPARE(slider->orientation(), Qt::Horizontal);
    for (const char* name : { "currentPassEdit", "newPassEdit", "confirmPassEdit" })
        QCOMPARE(child<QLineEdit>(QLatin1String(name))->echoMode(), QLineEdit::Password);
    QVERIFY(child<QComboBox>(QStringLiteral("keyDoneCombo"))->minimumWidth() >= 60);
}

void TestSettingsDialog::pageButtonsSwitchPages()
{
    open();
    auto* stack = child<QStackedWidget>(QStringLiteral("stackedWidget"));
    const QList<QPair<QString, QString>> buttons {
        { "fontColorTabButton", "fontColorPage" },
        { "viewersTabButton", "viewersPage" },
        { "passwordTabButton", "passwordPage" },
        { "generalTabButton", "generalPage" },
    };
    // The general page is already showing, so its button comes last in the list; that way each
    // press is a real change of page.
    for (const auto& entry : buttons) {
        press(entry.first);
        QCOMPARE(stack->currentWidget()->objectName(), entry.second);
        int lit = 0;
        for (const auto& other : buttons)
            lit += child<QPushButton>(other.first)->isChecked() ? 1 : 0;
        // Counting the lit buttons catches an old one that stayed lit, which the check of the
        // pressed button alone would miss.
        QCOMPARE(lit, 1);
        QVERIFY(child<QPushButton>(entry.first)->isChecked());
    }
}

void TestSettingsDialog::doneKey_data()
{
    QTest::addColumn<QKeySequence>("stored");
    QTest::addColumn<QKeySequence>("shown");
    QTest::newRow("F1 shows F1") << QKeySequence(Qt::Key_F1) << QKeySequence(Qt::Key_F1);
    QTest::newRow("F9 shows F9") << QKeySequence(Qt::Key_F9) << QKeySequence(Qt::Key_F9);
    // The combo offers F1 and F9 only, so a stored key outside these two falls back to F9.
    QTest::newRow("another key shows F9") << QKeySequence(Qt::Key_F12) << QKeySequence(Qt::Key_F9);
    QTest::newRow("an empty key from the server shows F9") << QKeySequence() << QKeySequence(Qt::Key_F9);
}

void TestSettingsDialog::doneKey()
{
    QFETCH(QKeySequence, stored);
    QFETCH(QKeySequence, shown);
    // The current theme name is passed along unchanged, so the key is all that differs. It must be
    // set before open(), when the dialog reads it.
    SettingsManager::instance()->updateCurrentSettings({ StyleManager::currentThemeName(), stored });
    open();
    auto* combo = child<QComboBox>(QStringLiteral("keyDoneCombo"));
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), QStringLiteral("F1"));
    QCOMPARE(combo->itemText(1), QStringLiteral("F9"));
    QCOMPARE(combo->currentData().value<QKeySequence>(), shown);

    press(QStringLiteral("applyButton"));
    // Apply stores what is shown, even if the user touched nothing: a stored F12 is replaced by F9
    // here.
    QCOMPARE(SettingsManager::currentSettings().done, shown);
    QCOMPARE(QSettings().value(QStringLiteral("KeyMapper/done")).toString(), shown.toString());

    // Choosing the other entry is what Apply stores next.
    combo->setCurrentIndex(shown == QKeySequence(Qt::Key_F1) ? 1 : 0);
    press(QStringLiteral("applyButton"));
    QCOMPARE(SettingsManager::currentSettings().done, combo->currentData().value<QKeySequence>());
    // No test server is logged in to here, and the changed key is still marked as waiting to be
    // sent.
    QVERIFY(SettingsManager::instance()->isKeyMapperDirty());
}

void TestSettingsDialog::fontScale_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("label");
    QTest::newRow("100% is the middle") << 100 << 4 << "100%";
    // 110 / 25 is 4.4, which lands on position 4. The dialog therefore shows 100 %, and Apply
    // stores 100 in place of 110.
    QTest::newRow("110% shows the step below") << 110 << 4 << "100%";
    QTest::newRow("150%") << 150 << 6 << "150%";
    QTest::newRow("50% is the smallest") << 50 << 2 << "50%";
    QTest::newRow("200% is the largest") << 200 << 8 << "200%";
}

void TestSettingsDialog::fontScale()
{
    QFETCH(int, stored);
    QFETCH(int, position);
    QFETCH(QString, label);
    StyleManager::updateFontScale(stored);
    open();
    auto* slider = child<QSlider>(QStringLiteral("fontScaleSlider"));
    QCOMPARE(slider->value(), position);
    QCOMPARE(child<QLabel>(QStringLiteral("fontScaleValueLabel"))->text(), label);
    QCOMPARE(m_dialog->fontScalePercent(), position * 25);
    press(QStringLiteral("applyButton"));
    QCOMPARE(StyleManager::currentFontScale(), position * 25);

    // The label follows the slider as it moves; Apply takes its value.
    slider->setFocus();
    // At position 8 the slider cannot go further right, so that row steps left to 7, which is 175
    // %. The others step right, for example from 4 to 5, which is 125 %.
    QTest::keyClick(slider, position == 8 ? Qt::Key_Left : Qt::Key_Right);
    const int moved = position == 8 ? 7 : position + 1;
    QCOMPARE(child<QLabel>(QStringLiteral("fontScaleValueLabel"))->text(), QStringLiteral("%1%").arg(moved * 25));
    press(QStringLiteral("applyButton"));
    QCOMPARE(StyleManager::currentFontScale(), moved * 25);
    // Apply must write the scale to the store too, not just change the running style.
    QCOMPARE(QSettings().value(QStringLiteral("settings/fontScale")).toInt(), moved * 25);
}

void TestSettingsDialog::applyRebuildsTheStyleAndUploadsOnlyWhatChanged()
{
    // The theme the dialog shows is the one held: Apply leaves it unchanged.
    SettingsManager::instance()->updateCurrentSettings({ StyleManager::currentThemeName(), QKeySequence(Qt::Key_F9) });
    MenuRig rig(true);
    QVERIFY(rig.logIn());
    SettingsManager* manager = SettingsManager::instance();
    // The upload that follows the login has to be over before the record of requests is cleared,
    // or its traffic would be counted against Apply below.
    QTRY_COMPARE(manager->syncState(), SettingsManager::Idle);
    QTRY_VERIFY(rig.server.hasFile(QStringLiteral("/.vudesktop_0001")));
    rig.server.clearReceived();

    open();
    // The spies start after the dialog is open, so they count only what Apply causes.
    QSignalSpy rebuilt(StyleManager::instance(), &StyleManager::themeChanged);
    QSignalSpy themes(manager, &SettingsManager::themeNameUpdated);
    press(QStringLiteral("applyButton"));
    // Apply rebuilds the style even when nothing changed, but it reports a new theme name only if
    // the name differs.
    QCOMPARE(rebuilt.count(), 1);
    QCOMPARE(themes.count(), 0);
    QSettings settings;
    // The three viewer keys are written by each Apply, changed or not.
    // okAppliesAndCancelDiscards() uses one of them as the sign that Apply ran.
    QVERIFY(settings.contains(QStringLiteral("settings/useExternalTextViewer")));
    QVERIFY(settings.contains(QStringLiteral("settings/extTextViewerPath")));
    QVERIFY(settings.contains(QStringLiteral("settings/extTextViewerArgs")));
    // Nothing changed, nothing to send: not even a listing.
    QCOMPARE(manager->syncState(), SettingsManager::Idle);
    QCOMPARE(rig.server.received().size(), 0);

    // Index 0 is F1 while F9 is held, so this is a real change and must cause an upload.
    child<QComboBox>(QStringLiteral("keyDoneCombo"))->setCurrentIndex(0);
    press(QStringLiteral("applyButton"));
    QCOMPARE(rebuilt.count(), 2);
    // The changed settings go into a file with the next number; _0001 is the one from the login.
    QTRY_VERIFY(rig.server.hasFile(QStringLiteral("/.vudesktop_0002")));
    // Waits for the end of the exchange before the file's contents are read.
    QTRY_COMPARE(manager->syncState(), SettingsManager::Idle);
    const QJsonObject uploaded
        = QJsonDocument::fromJson(rig.server.fileContents(QStringLiteral("/.vudesktop_0002"))).object();
    QCOMPARE(uploaded.value(QStringLiteral("keyMapper")).toObject().value(QStringLiteral("done")).toString(),
             QStringLiteral("F1"));
    QCOMPARE(rig.server.violations(), QStringList());
}

void TestSettingsDialog::themeChoiceIsStoredAndUploaded()
{
    MenuRig rig(true);
    QVERIFY(rig.logIn());
    SettingsManager* manager = SettingsManager::instance();
    QTRY_VERIFY(rig.server.hasFile(QStringLiteral("/.vudesktop_0001")));
    QTRY_COMPARE(manager->syncState(), SettingsManager::Idle);

    open();
    auto* combo = child<QComboBox>(QStringLiteral("themeCombo"));
    QCOMPARE(combo->count(), StyleManager::availableThemeNames().size());
    QCOMPARE(combo->currentText(), StyleManager::currentThemeName());
    // With an empty store the light theme is the one in use, so choosing the dark one below is a
    // change.
    QCOMPARE(combo->currentText(), QStringLiteral("Default (Light)"));
    combo->setCurrentIndex(combo->findText(QStringLiteral("Default (Dark)")));
    // Choosing in the combo alone changes nothing; the theme switches with Apply.
    QCOMPARE(StyleManager::currentThemeName(), QStringLiteral("Default (Light)"));

    press(QStringLiteral("applyButton"));
    QCOMPARE(StyleManager::currentThemeName(), QStringLiteral("Default (Dark)"));
    QCOMPARE(QSettings().value(QStringLiteral("settings/themeName")).toString(), QStringLiteral("Default (Dark)"));
    QTRY_VERIFY(rig.server.hasFile(QStringLiteral("/.vudesktop_0002")));
    const QJsonObject uploaded
        = QJsonDocument::fromJson(rig.server.fileContents(QStringLiteral("/.vudesktop_0002"))).object();
    QCOMPARE(uploaded.value(QStringLiteral("themeName")).toString(), QStringLiteral("Default (Dark)"));
}

void TestSettingsDialog::externalViewer()
{
    {
        // Written before open(), so the dialog finds them. The object's scope ends first, which
        // also leaves its name free for the check further down.
        QSettings settings;
        settings.setValue(QStringLiteral("settings/useExternalTextViewer"), true);
        settings.setValue(QStringLiteral("settings/extTextViewerPath"), QStringLiteral("/usr/bin/pager"));
        settings.setValue(QStringLiteral("settings/extTextViewerArgs"), QStringLiteral("-R %f"));
    }
    open();
    auto* box = child<QCheckBox>(QStringLiteral("useExtCheckBox"));
    auto* path = child<QLineEdit>(QStringLiteral("extPathEdit"));
    auto* args = child<QLineEdit>(QStringLiteral("extArgsEdit"));
    auto* browse = child<QPushButton>(QStringLiteral("extBrowse"));
    QVERIFY(box->isChecked());
    QVERIFY(path->isEnabled() && args->isEnabled() && browse->isEnabled());
    QCOMPARE(path->text(), QStringLiteral("/usr/bin/pager"));
    QCOMPARE(args->text(), QStringLiteral("-R %f"));

    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(!path->isEnabled() && !args->isEnabled() && !browse->isEnabled());
    // Switching the external viewer off disables the fields but keeps their texts, and Apply
    // stores the path all the same, so switching it on again does not lose it.
    QCOMPARE(path->text(), QStringLiteral("/usr/bin/pager"));
    // Blanks at both ends must survive: the arguments are stored as typed, unlike the passwords,
    // which are trimmed before they are sent.
    args->setText(QStringLiteral("  typed as is "));
    press(QStringLiteral("applyButton"));
    QSettings settings;
    QCOMPARE(settings.value(QStringLiteral("settings/useExternalTextViewer")).toBool(), false);
    QCOMPARE(settings.value(QStringLiteral("settings/extTextViewerPath")).toString(), QStringLiteral("/usr/bin/pager"));
    QCOMPARE(settings.value(QStringLiteral("settings/extTextViewerArgs")).toString(), QStringLiteral("  typed as is "));

    // Nothing stored: all three start disabled and empty.
    QSettings().clear();
    open();
    QVERIFY(!child<QCheckBox>(QStringLiteral("useExtCheckBox"))->isChecked());
    QVERIFY(!child<QLineEdit>(QStringLiteral("extPathEdit"))->isEnabled());
    QVERIFY(child<QLineEdit>(QStringLiteral("extPathEdit"))->text().isEmpty());
}

void TestSettingsDialog::fileDialogAnsweredAndCancelled()
{
    QTemporaryDir dir;
    const QString viewer = dir.filePath(QStringLiteral("viewer"));
    QFile file(viewer);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    open();
    // extBrowse is disabled until this box is checked, and a click on it would do nothing.
    child<QCheckBox>(QStringLiteral("useExtCheckBox"))->setChecked(true);
    auto* path = child<QLineEdit>(QStringLiteral("extPathEdit"));
    // The path in the edit decides where the chooser starts: this directory is expected back as
    // startDir.
    path->setText(dir.path());

    QString title;
    QString startDir;
    // Has to be waiting before the button is pressed, because the chooser is modal. The lambda
    // only records title and directory; they are compared afterwards in the test itself, since a
    // failed QVERIFY in here would leave just the lambda.
    vutest::ModalAnswerer choose([&](QWidget* modal) {
        auto* chooser = qobject_cast<QFileDialog*>(modal);
        QVERIFY(chooser);
        title = chooser->windowTitle();
        startDir = chooser->directory().absolutePath();
        chooser->selectFile(viewer);
        // QFileDialog::accept() is protected, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(chooser, "accept");
    });
    press(QStringLiteral("extBrowse"));
    QTRY_VERIFY(choose.answered());
    QCOMPARE(title, QStringLiteral("Select text file viewer"));
    QCOMPARE(startDir, QDir(dir.path()).absolutePath());
    QCOMPARE(path->text(), viewer);

    vutest::ModalAnswerer cancel([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    press(QStringLiteral("extBrowse"));
    QTRY_VERIFY(cancel.answered());
    // A cancelled chooser must leave the path alone rather than empty it.
    QCOMPARE(path->text(), viewer);
}

void TestSettingsDialog::passwordChange_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("fresh");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("sentCurrent");
    QTest::addColumn<QString>("sentNew");

    // The two fields are compared before they are trimmed: "secret" and "secret " would be equal
    // after it, yet they are refused.
    QTest::newRow("fields that differ by a trailing blank are a mismatch")
        << "old"
        << "secret"
        << "secret " << false << QString() << QString();
    QTest::newRow("equal fields with blanks around send the trimmed passwords") << " old "
                                                                                << "  secret "
                                                                                << "  secret " << true << "old"
                                                                                << "secret";
    // Two empty fields match, so the dialog sends the empty password on and leaves it to the
    // receiver to judge.
    QTest::newRow("an empty new password is passed on") << "old"
                                                        << ""
                                                        << "" << true << "old"
                                                        << "";
}

void TestSettingsDialog::passwordChange()
{
    QFETCH(QString, current);
    QFETCH(QString, fresh);
    QFETCH(QString, confirm);
    QFETCH(bool, sent);
    QFETCH(QString, sentCurrent);
    QFETCH(QString, sentNew);

    open();
    press(QStringLiteral("passwordTabButton"));
    QSignalSpy requests(m_dialog.data(), &SettingsDialog::passwordChangeRequested);
    auto* currentEdit = child<QLineEdit>(QStringLiteral("currentPassEdit"));
    auto* newEdit = child<QLineEdit>(QStringLiteral("newPassEdit"));
    auto* confirmEdit = child<QLineEdit>(QStringLiteral("confirmPassEdit"));
    currentEdit->setText(current);
    newEdit->setText(fresh);
    confirmEdit->setText(confirm);

    // Created only where the mismatch box is expected. The pointer also tells the two outcomes
    // apart below.
    std::unique_ptr<vutest::ModalAnswerer> box;
    if (!sent)
        box = std::make_unique<vutest::ModalAnswerer>(QStringLiteral("OK"));
    press(QStringLiteral("changePassButton"));
    if (box) {
        QTRY_VERIFY(box->answered());
        QCOMPARE(box->seenTitle(), QStringLiteral("Change Password Failed"));
        QCOMPARE(box->seenText(), QStringLiteral("New password fields must match."));
        QCOMPARE(requests.count(), 0);
        // After a mismatch the current password stays, exactly as typed, and only the two new ones
        // must be entered again. A request that was sent clears all three.
        QCOMPARE(currentEdit->text(), current);
    } else {
        QCOMPARE(requests.count(), 1);
        QCOMPARE(requests.at(0).at(0).toString(), sentCurrent);
        QCOMPARE(requests.at(0).at(1).toString(), sentNew);
        QVERIFY(currentEdit->text().isEmpty());
    }
    QVERIFY(newEdit->text().isEmpty());
    QVERIFY(confirmEdit->text().isEmpty());

    // Both outcomes have emptied the new password fields, so two edits are filled again to give
    // Clear All something to remove.
    currentEdit->setText(QStringLiteral("x"));
    newEdit->setText(QStringLiteral("y"));
    press(QStringLiteral("passClearButton"));
    QVERIFY(currentEdit->text().isEmpty() && newEdit->text().isEmpty() && confirmEdit->text().isEmpty());
}

void TestSettingsDialog::closedWhileAQuestionIsUp_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("the mismatch box") << "changePassButton";
    QTest::newRow("the viewer's file dialog") << "extBrowse";
}

// The dialog goes (a close deletes it) while a question it asked waits; the question goes
// with it, and nothing of the dialog is used after.
void TestSettingsDialog::closedWhileAQuestionIsUp()
{
    QFETCH(QString, button);
    open();
    // Prepares both rows at once: the checked box enables extBrowse, and "a" against the empty
    // confirmation makes changePassButton raise the mismatch box.
    child<QCheckBox>(QStringLiteral("useExtCheckBox"))->setChecked(true);
    child<QLineEdit>(QStringLiteral("newPassEdit"))->setText(QStringLiteral("a"));
    QPointer<SettingsDialog> dialog = m_dialog;
    QPointer<QWidget> question;
    vutest::ModalAnswerer closer([&](QWidget* modal) {
        // Remembered before the close, as the question may be gone once the dialog is.
        question = modal;
        dialog->close();
    });
    press(button);
    QTRY_VERIFY(closer.answered());
    // A close deletes the dialog later, from the event loop, so this has to poll. The question
    // needs no wait of its own: it must be gone by the time the dialog is.
    QTRY_VERIFY(!dialog);
    QVERIFY(!question);
}

void TestSettingsDialog::okAppliesAndCancelDiscards()
{
    open();
    // Position 6 is 150 %; the scale is 100 after init(), so a value that slipped through Cancel
    // would show.
    child<QSlider>(QStringLiteral("fontScaleSlider"))->setValue(6);
    press(QStringLiteral("cancelButton"));
    QTRY_VERIFY(!m_dialog);
    QCOMPARE(StyleManager::currentFontScale(), 100);
    // Apply writes this key even when nothing changed, so its absence proves that Cancel stored
    // nothing.
    QVERIFY(!QSettings().contains(QStringLiteral("settings/useExternalTextViewer")));

    open();
    child<QSlider>(QStringLiteral("fontScaleSlider"))->setValue(6);
    press(QStringLiteral("okayButton"));
    QTRY_VERIFY(!m_dialog);
    QCOMPARE(StyleManager::currentFontScale(), 150);
    QVERIFY(QSettings().contains(QStringLiteral("settings/useExternalTextViewer")));
}

void TestSettingsDialog::buttonTextsAreWholeAtEveryFontScale_data()
{
    // Supplies the rows and the "scale" column that the test fetches.
    vutest::addFontScaleRows();
}

// Opened at every font scale it offers, in every theme, the dialog gives each of its
// buttons' texts the room its ink needs (OK, Cancel and Apply lost their bottoms at 175 %
// and more in the least size); where that size already holds them, it keeps it.
void TestSettingsDialog::buttonTextsAreWholeAtEveryFontScale()
{
    QFETCH(int, scale);
    StyleManager::updateFontScale(scale);
    for (const QString& theme : StyleManager::availableThemeNames()) {
        StyleManager::instance()->updateThemeName(theme);
        // Opened anew for each theme, so the sizes are worked out under that theme and scale and
        // not carried over from the last round.
        open();
        // Up to 100 % the least height already holds the texts, so the dialog must not have grown;
        // above that it may.
        if (scale <= 100)
            QCOMPARE(m_dialog->height(), m_dialog->minimumHeight());
        for (QPushButton* button : m_dialog->findChildren<QPushButton*>()) {
            // Buttons without a text have nothing to cut, and those on pages that are not showing
            // are left out.
            if (button->text().isEmpty() || !button->isVisibleTo(m_dialog))
                continue;
            // An empty result means the text is whole; otherwise it describes the cut and goes
            // into the failure message with theme and scale.
            const QString cut = vutest::buttonTextCut(button);
            QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("%1 at %2 %: %3").arg(theme).arg(scale).arg(cut)));
        }
    }
}

VU_TEST_MAIN(TestSettingsDialog)
#include "tst_settingsdialog.moc"

/*
 * Key lookups and the key names put into server texts must follow the done key now in the
 * settings, not one read earlier. The settings are shared by the tests through SettingsManager, so
 * init() sets F9 before each test to undo what the last one left.
 */
#include "classic/KeyMapper.h"

#include "base/UiHelpers.h"
#include "settings/SettingsManager.h"

#include "support/TestMain.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QSettings>
#include <QtTest>

#include <string>

namespace {

// Starts from a copy of the current settings, so changing the done key leaves the others as they
// were.
void setDoneKey(const QKeySequence& done)
{
    SettingsManager::Settings settings = SettingsManager::currentSettings();
    settings.done = done;
    SettingsManager::instance()->updateCurrentSettings(settings);
}

} // namespace

class TestKeyMapper : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void doneKeyIsReadAfreshEachTime();
    void specialKeysInServerTexts();
};

void TestKeyMapper::init()
{
    setDoneKey(QKeySequence(Qt::Key_F9));
}

void TestKeyMapper::doneKeyIsReadAfreshEachTime()
{
    QCOMPARE(KeyMapper::keyDone(), QKeySequence(Qt::Key_F9));
    setDoneKey(QKeySequence(Qt::Key_F3));
    QCOMPARE(KeyMapper::keyDone(), QKeySequence(Qt::Key_F3));
    // Code 2001 follows the new key both ways: from code to key here, from key event to code
    // below.
    QCOMPARE(KeyMapper::vuSpecialToKeySequence(2001), QKeySequence(Qt::Key_F3));
    QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
    QCOMPARE(KeyMapper::keyToVuSpecial(&f3, false), 2001);
}

void TestKeyMapper::specialKeysInServerTexts()
{
    // The literal is cut after each \xfe because a hex escape swallows all hex digits that follow;
    // "\xfe2001" would be read as one oversized character.
    const std::string text = "Press \xfe"
                             "2001 to save, \xfe"
                             "2003 for a list, \xfe"
                             "2002 nothing";
    QCOMPARE(replaceSpecialKeys(text), QStringLiteral("Press [F9] to save, [F6] for a list, [??] nothing"));
    setDoneKey(QKeySequence(Qt::Key_F3));
    QCOMPARE(replaceSpecialKeys(text), QStringLiteral("Press [F3] to save, [F6] for a list, [??] nothing"));
}

VU_TEST_MAIN(TestKeyMapper)
#include "tst_keymapper.moc"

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
    void keyEvents_data();
    void keyEvents();
    void keySequences_data();
    void keySequences();
    void doneKeyIsReadAfreshEachTime();
    void specialKeysInServerTexts();
};

void TestKeyMapper::init()
{
    setDoneKey(QKeySequence(Qt::Key_F9));
}

void TestKeyMapper::keyEvents_data()
{
    QTest::addColumn<QKeySequence>("done");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("allowLeftRight");
    QTest::addColumn<int>("code");

    const QKeySequence f9(Qt::Key_F9);
    const QKeySequence f3(Qt::Key_F3);
    const int none = Qt::NoModifier;
    const int shift = Qt::ShiftModifier;
    const int control = Qt::ControlModifier;
    QTest::newRow("F9 is Done by default") << f9 << int(Qt::Key_F9) << none << false << 2001;
    QTest::newRow("Shift+F9 is not the Done key") << f9 << int(Qt::Key_F9) << shift << false << 0;
    QTest::newRow("with Done on F3, F3 is Done") << f3 << int(Qt::Key_F3) << none << false << 2001;
    QTest::newRow("with Done on F3, F9 is nothing") << f3 << int(Qt::Key_F9) << none << false << 0;
    QTest::newRow("F3 is Forward while it is not Done") << f9 << int(Qt::Key_F3) << none << false << 2011;
    QTest::newRow("with Done on Esc, Esc is Done")
        << QKeySequence(Qt::Key_Escape) << int(Qt::Key_Escape) << none << false << 2001;
    QTest::newRow("with Done on Ctrl+D, Ctrl+D is Done")
        << QKeySequence(Qt::CTRL | Qt::Key_D) << int(Qt::Key_D) << control << false << 2001;
    QTest::newRow("Esc is Abort") << f9 << int(Qt::Key_Escape) << none << false << 2000;
    QTest::newRow("Tab is Enter") << f9 << int(Qt::Key_Tab) << none << false << 2004;
    QTest::newRow("Return is Enter") << f9 << int(Qt::Key_Return) << none << false << 2004;
    QTest::newRow("keypad Enter is Enter") << f9 << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << 2004;
    QTest::newRow("Shift+Tab is Left") << f9 << int(Qt::Key_Backtab) << shift << false << 2007;
    QTest::newRow("Left is nothing in field mode") << f9 << int(Qt::Key_Left) << none << false << 0;
    QTest::newRow("Right is nothing in field mode") << f9 << int(Qt::Key_Right) << none << false << 0;
    QTest::newRow("Left is Left when allowed") << f9 << int(Qt::Key_Left) << none << true << 2007;
    QTest::newRow("Right is Right when allowed") << f9 << int(Qt::Key_Right) << none << true << 2008;
    QTest::newRow("Up is Up either way") << f9 << int(Qt::Key_Up) << none << false << 2005;
    QTest::newRow("Down is Down either way") << f9 << int(Qt::Key_Down) << none << true << 2006;
    QTest::newRow("Page Up") << f9 << int(Qt::Key_PageUp) << none << false << 2009;
    QTest::newRow("Page Down") << f9 << int(Qt::Key_PageDown) << none << false << 2010;
    QTest::newRow("F5 is field help") << f9 << int(Qt::Key_F5) << none << false << 2022;
    QTest::newRow("F6 is Table") << f9 << int(Qt::Key_F6) << none << false << 2003;
    QTest::newRow("Delete is nothing") << f9 << int(Qt::Key_Delete) << none << false << 0;
    QTest::newRow("Shift+Delete clears the screen") << f9 << int(Qt::Key_Delete) << shift << false << 2021;
    QTest::newRow("Ctrl+B is Page Up") << f9 << int(Qt::Key_B) << control << false << 2009;
    QTest::newRow("Ctrl+E deletes a line") << f9 << int(Qt::Key_E) << control << false << 2014;
    QTest::newRow("Ctrl+F is Page Down") << f9 << int(Qt::Key_F) << control << false << 2010;
    QTest::newRow("Ctrl+G") << f9 << int(Qt::Key_G) << control << false << 2015;
    QTest::newRow("Ctrl+N") << f9 << int(Qt::Key_N) << control << false << 2016;
    QTest::newRow("Ctrl+O adds a line") << f9 << int(Qt::Key_O) << control << false << 2013;
    QTest::newRow("Ctrl+P is Previous") << f9 << int(Qt::Key_P) << control << false << 2012;
    QTest::newRow("Shift+Ctrl+P is still Previous") << f9 << int(Qt::Key_P) << (control | shift) << false << 2012;
    QTest::newRow("Ctrl+T is Table") << f9 << int(Qt::Key_T) << control << false << 2003;
    QTest::newRow("Ctrl+U") << f9 << int(Qt::Key_U) << control << false << 2017;
    QTest::newRow("Ctrl+V") << f9 << int(Qt::Key_V) << control << false << 2018;
    QTest::newRow("Ctrl+W is Help") << f9 << int(Qt::Key_W) << control << false << 2020;
    QTest::newRow("Ctrl+Y") << f9 << int(Qt::Key_Y) << control << false << 2019;
    QTest::newRow("a plain B is nothing") << f9 << int(Qt::Key_B) << none << false << 0;
    QTest::newRow("a shifted B is nothing") << f9 << int(Qt::Key_B) << shift << false << 0;
    QTest::newRow("Ctrl+A is nothing") << f9 << int(Qt::Key_A) << control << false << 0;
    QTest::newRow("Space is nothing") << f9 << int(Qt::Key_Space) << none << false << 0;
    QTest::newRow("F1 is nothing") << f9 << int(Qt::Key_F1) << none << false << 0;
    QTest::newRow("Home is nothing") << f9 << int(Qt::Key_Home) << none << true << 0;
    QTest::newRow("Shift alone is nothing") << f9 << int(Qt::Key_Shift) << shift << false << 0;
}

void TestKeyMapper::keyEvents()
{
    QFETCH(QKeySequence, done);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, allowLeftRight);
    QFETCH(int, code);

    setDoneKey(done);
    QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(KeyMapper::keyToVuSpecial(&event, allowLeftRight), code);
}

void TestKeyMapper::keySequences_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QKeySequence>("sequence");

    QTest::newRow("1999 has none") << 1999 << QKeySequence();
    QTest::newRow("2000 is Esc") << 2000 << QKeySequence(Qt::Key_Escape);
    QTest::newRow("2001 is the Done key") << 2001 << QKeySequence(Qt::Key_F9);
    QTest::newRow("2002 has none") << 2002 << QKeySequence();
    QTest::newRow("2003 is F6, not Ctrl+T") << 2003 << QKeySequence(Qt::Key_F6);
    QTest::newRow("2004 is keypad Enter") << 2004 << QKeySequence(Qt::Key_Enter);
    QTest::newRow("2005 is Up") << 2005 << QKeySequence(Qt::Key_Up);
    QTest::newRow("2006 is Down") << 2006 << QKeySequence(Qt::Key_Down);
    QTest::newRow("2007 is Left") << 2007 << QKeySequence(Qt::Key_Left);
    QTest::newRow("2008 is Right") << 2008 << QKeySequence(Qt::Key_Right);
    QTest::newRow("2009 is Page Up, not Ctrl+B") << 2009 << QKeySequence(Qt::Key_PageUp);
    QTest::newRow("2010 is Page Down") << 2010 << QKeySequence(Qt::Key_PageDown);
    QTest::newRow("2011 is F3") << 2011 << QKeySequence(Qt::Key_F3);
    QTest::newRow("2012 is Ctrl+P") << 2012 << QKeySequence(Qt::CTRL | Qt::Key_P);
    QTest::newRow("2013 is Ctrl+O") << 2013 << QKeySequence(Qt::CTRL | Qt::Key_O);
    QTest::newRow("2014 is Ctrl+E") << 2014 << QKeySequence(Qt::CTRL | Qt::Key_E);
    QTest::newRow("2015 is Ctrl+G") << 2015 << QKeySequence(Qt::CTRL | Qt::Key_G);
    QTest::newRow("2016 is Ctrl+N") << 2016 << QKeySequence(Qt::CTRL | Qt::Key_N);
    QTest::newRow("2017 is Ctrl+U") << 2017 << QKeySequence(Qt::CTRL | Qt::Key_U);
    QTest::newRow("2018 is Ctrl+V") << 2018 << QKeySequence(Qt::CTRL | Qt::Key_V);
    QTest::newRow("2019 is Ctrl+Y") << 2019 << QKeySequence(Qt::CTRL | Qt::Key_Y);
    QTest::newRow("2020 is Ctrl+W") << 2020 << QKeySequence(Qt::CTRL | Qt::Key_W);
    QTest::newRow("2021 is Shift+Delete") << 2021 << QKeySequence(Qt::SHIFT | Qt::Key_Delete);
    QTest::newRow("2022 is F5") << 2022 << QKeySequence(Qt::Key_F5);
    QTest::newRow("2023 is Space") << 2023 << QKeySequence(Qt::Key_Space);
    QTest::newRow("2024 has none") << 2024 << QKeySequence();
    QTest::newRow("0 has none") << 0 << QKeySequence();
}

void TestKeyMapper::keySequences()
{
    QFETCH(int, code);
    QFETCH(QKeySequence, sequence);

    QCOMPARE(KeyMapper::vuSpecialToKeySequence(code), sequence);
}

void TestKeyMapper::doneKeyIsReadAfreshEachTime()
{
    QCOMPARE(KeyMapper::keyDone(), QKeySequence(Qt::Key_F9));
    setDoneKey(QKeySequence(Qt::Key_F3));
    QCOMPARE(KeyMapper::keyDone(), QKeySequence(Qt::Key_F3));
    QCOMPARE(KeyMapper::vuSpecialToKeySequence(2001), QKeySequence(Qt::Key_F3));
    QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
    QCOMPARE(KeyMapper::keyToVuSpecial(&f3, false), 2001);
}

void TestKeyMapper::specialKeysInServerTexts()
{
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

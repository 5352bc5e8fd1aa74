/*
 * Checks the settings manager on its own, with no menu connection: the stored theme name and Done
 * key, the recent and pinned launch lists, and the one-time reading of older local lists. The
 * manager is a single shared object, so the tests act on it through its static instance pointer,
 * and init() and cleanup() delete it and empty the local store around each test. A restart is
 * played by fresh(), which replaces the manager while the store stays. Because nothing is
 * connected, a requested synchronisation shows up as a refusal in the debug log, and several tests
 * look for that line to learn whether one was asked for.
 */
#include "settings/SettingsManager.h"

#include "base/StyleManager.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"

#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

Q_DECLARE_METATYPE(SettingsManager::LaunchList)

namespace {

// The release key also serves as the name of that release's older list inside the "recents" group,
// so the migration tests pass the same constant to writeOldArray() and to setReleaseKey().
const QString ReleaseA = QStringLiteral("vu.example.org:7001:rel2021");
const QString ReleaseB = QStringLiteral("vu.example.org:7001:rel2022");

QStringList paths(const SettingsManager::LaunchList& list)
{
    QStringList result;
    for (const SettingsManager::RecentLaunch& launch : list)
        result.append(launch.path);
    return result;
}

// Entry i is 60 * i seconds older than newest, so the list comes out newest first: three names get
// newest, newest - 60 s and newest - 120 s.
SettingsManager::LaunchList launches(const QStringList& names, const QDateTime& newest)
{
    SettingsManager::LaunchList list;
    for (int i = 0; i < names.size(); ++i)
        list.append({ names.at(i), newest.addSecs(-60 * i) });
    return list;
}

// Writes an older local launch list in the settings store's array form.
void writeOldArray(QSettings& settings, const QString& name, const QStringList& items, qint64 firstSeconds)
{
    // Giving the size up front makes QSettings store a "size" entry beside the numbered items.
    // That entry is what the shared-list test looks up later to see that the list has gone.
    settings.beginWriteArray(name, items.size());
    for (int i = 0; i < items.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("path"), items.at(i));
        // Entry i is an hour older than the one before it: item 2 lies 7200 seconds before
        // firstSeconds, the figure the migration test checks.
        settings.setValue(QStringLiteral("time"), quint64(firstSeconds - 3600 * i));
    }
    settings.endArray();
}

// Logged when a cycle is asked for while no menu connection is attached. Counting it tells a
// change that requests a synchronisation from one that does not.
const QString SyncRefused = QStringLiteral("SettingsManager::startFetchSequence() - In invalid state 0");

} // namespace

class TestSettingsManager : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void defaultsWithNothingStored();
    void doneKeyAndThemeSurviveARestart_data();
    void doneKeyAndThemeSurviveARestart();
    void updateWithUnchangedValuesWritesButSignalsNothing();
    void themeChangeReachesTheStyle();
    void instanceIsCreatedOnceAndSharedWithDirectConstruction();

    void launchingMovesToFrontAndKeepsEight();
    void launchingAPinnedProgramOnlyRenewsItsTime();
    void pinningTakesFromRecentsAndAllowsDuplicates();
    void unpinningInsertsByTime_data();
    void unpinningInsertsByTime();
    void unchangedListChangesStillNotifyAndRequestSync();

    void releaseKeyMigratesOnlyItsOwnOlderList();
    void releaseKeyMigratesTheSharedOlderList();
    void releaseKeyWithoutOlderListsKeepsPinned();
    void olderListsAreReadOncePerReleaseAcrossRestarts();
    void launchListsAreNotKeptInTheLocalStore();

private:
    // Plays a restart: pointers to the former manager dangle after the call, so callers must take
    // the returned one. The local store is not touched.
    SettingsManager* fresh();
};

void TestSettingsManager::init()
{
    QSettings().clear();
    // Deleting an object does not reset the pointer that named it, so the check on the next line
    // holds after a former manager only because its destructor clears m_instance.
    delete SettingsManager::m_instance;
    QVERIFY(!SettingsManager::m_instance);
}

void TestSettingsManager::cleanup()
{
    // The manager goes before the store is cleared, so whatever it wrote up to its end is wiped
    // with the rest.
    delete SettingsManager::m_instance;
    QSettings().clear();
}

SettingsManager* TestSettingsManager::fresh()
{
    delete SettingsManager::m_instance;
    return SettingsManager::instance();
}

void TestSettingsManager::defaultsWithNothingStored()
{
    // Asked for before the test calls instance(), so the static accessor must give the defaults
    // without the caller having set up a manager first.
    const SettingsManager::Settings settings = SettingsManager::currentSettings();
    QCOMPARE(settings.done, QKeySequence(Qt::Key_F9));
    QVERIFY(settings.themeName.isEmpty());
    SettingsManager* manager = SettingsManager::instance();
    QVERIFY(manager->recentLaunches().isEmpty());
    QVERIFY(manager->pinnedLaunches().isEmpty());
    QCOMPARE(manager->syncState(), SettingsManager::NoConnection);
}

void TestSettingsManager::doneKeyAndThemeSurviveARestart_data()
{
    QTest::addColumn<QKeySequence>("done");
    QTest::addColumn<QString>("theme");
    QTest::newRow("a function key and a built-in theme")
        << QKeySequence(Qt::Key_F12) << QStringLiteral("Default (Dark)");
    QTest::newRow("a chord with modifiers and a theme with blanks")
        << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D) << QStringLiteral("High Contrast");
    QTest::newRow("alt and return, an external theme")
        << QKeySequence(Qt::ALT | Qt::Key_Return) << QStringLiteral("Ocean (external)");
    // The empty key differs from the F9 default and so counts as a change, while the empty theme
    // equals the default and does not. This row therefore expects a dirty key without any theme
    // signal.
    QTest::newRow("no key at all and no theme") << QKeySequence() << QString();
}

void TestSettingsManager::doneKeyAndThemeSurviveARestart()
{
    QFETCH(QKeySequence, done);
    QFETCH(QString, theme);

    SettingsManager* manager = SettingsManager::instance();
    QSignalSpy themeSpy(manager, &SettingsManager::themeNameUpdated);
    manager->updateCurrentSettings({ theme, done });
    // The starting values are an empty theme and F9, so what each row expects follows from
    // comparing its values with those two.
    QCOMPARE(themeSpy.count(), theme.isEmpty() ? 0 : 1);
    QCOMPARE(manager->isThemeNameDirty(), !theme.isEmpty());
    QCOMPARE(manager->isKeyMapperDirty(), done != QKeySequence(Qt::Key_F9));

    // A new store object and a new manager read back what the first one wrote.
    manager = fresh();
    QCOMPARE(SettingsManager::currentSettings().done, done);
    QCOMPARE(SettingsManager::currentSettings().themeName, theme);
    // Reads the entry itself, so the test also fixes the name it is stored under. A null QString
    // equals an empty one, which lets the row without a theme pass.
    QCOMPARE(QSettings().value(QStringLiteral("settings/themeName")).toString(), theme);
}

void TestSettingsManager::updateWithUnchangedValuesWritesButSignalsNothing()
{
    SettingsManager* manager = SettingsManager::instance();
    QSignalSpy themeSpy(manager, &SettingsManager::themeNameUpdated);
    {
        // The capture lasts for this block only. No refusal in it means that the update did not
        // even ask for a cycle, as no dirty flag was set.
        vutest::LogCapture log;
        manager->updateCurrentSettings({ QString(), QKeySequence(Qt::Key_F9) });
        QCOMPARE(log.countContaining(SyncRefused), 0);
    }
    QCOMPARE(themeSpy.count(), 0);
    QVERIFY(!manager->isThemeNameDirty());
    QVERIFY(!manager->isKeyMapperDirty());
    QSettings settings;
    // init() emptied the store, so finding both entries shows that they are written even when the
    // values equal the defaults.
    QVERIFY(settings.contains(QStringLiteral("settings/themeName")));
    QVERIFY(settings.contains(QStringLiteral("KeyMapper/done")));

    // A flag set by an earlier change still asks for a synchronisation.
    manager->updateCurrentSettings({ QStringLiteral("High Contrast"), QKeySequence(Qt::Key_F9) });
    QCOMPARE(themeSpy.count(), 1);
    // Started after the theme change, so the refusal found below can only come from the second,
    // identical update. The first one left the theme dirty because nothing could be sent.
    vutest::LogCapture log;
    manager->updateCurrentSettings({ QStringLiteral("High Contrast"), QKeySequence(Qt::Key_F9) });
    QCOMPARE(themeSpy.count(), 1);
    QVERIFY(log.contains(QtDebugMsg, SyncRefused));
}

void TestSettingsManager::themeChangeReachesTheStyle()
{
    // The style manager has to exist before the spy can attach to it, and here it also exists
    // before the settings manager, which the update below creates.
    StyleManager::init();
    QSignalSpy changed(StyleManager::instance(), &StyleManager::themeChanged);
    SettingsManager::instance()->updateCurrentSettings({ QStringLiteral("High Contrast"), QKeySequence(Qt::Key_F9) });
    QCOMPARE(changed.count(), 1);
    QCOMPARE(StyleManager::currentThemeName(), QStringLiteral("High Contrast"));
    // cleanup() deals with the settings manager alone, so the style manager made here is removed
    // by hand to keep it out of later tests.
    delete StyleManager::m_instance;
}

void TestSettingsManager::instanceIsCreatedOnceAndSharedWithDirectConstruction()
{
    // The menu connection and the key mapping construct the manager themselves when no
    // one has yet; that object then is the instance.
    auto* direct = new SettingsManager();
    QCOMPARE(SettingsManager::instance(), direct);
    QCOMPARE(SettingsManager::instance(), SettingsManager::instance());
    // Deleting through the test's own pointer must still clear m_instance. Otherwise instance()
    // would hand out a dead object and cleanup() would delete it a second time.
    delete direct;
    QVERIFY(!SettingsManager::m_instance);
}

void TestSettingsManager::launchingMovesToFrontAndKeepsEight()
{
    SettingsManager* manager = SettingsManager::instance();
    manager->setReleaseKey(ReleaseA);
    QSignalSpy recentsSpy(manager, &SettingsManager::recentsUpdated);
    // Ten launches against a limit of eight: Program 1 and Program 2 fall off the end, which
    // leaves 10 at the front and 3 at the back.
    for (int i = 1; i <= 10; ++i)
        manager->addRecentLaunch(QStringLiteral("Main|Program %1").arg(i));
    QCOMPARE(recentsSpy.count(), 10);
    QCOMPARE(manager->recentLaunches().size(), SettingsManager::MaxRecentLaunches);
    QCOMPARE(paths(manager->recentLaunches()).first(), QStringLiteral("Main|Program 10"));
    QCOMPARE(paths(manager->recentLaunches()).last(), QStringLiteral("Main|Program 3"));

    // Taken before the launch so that the new time can be compared with it; the check uses >=
    // because both clock readings may be equal.
    const QDateTime before = QDateTime::currentDateTime();
    manager->addRecentLaunch(QStringLiteral("Main|Program 5"));
    const SettingsManager::LaunchList recents = manager->recentLaunches();
    // Program 5 was already listed, so it moves instead of being added: the order becomes 5, 10,
    // 9, 8, 7, 6, 4, 3 and nothing is pushed out.
    QCOMPARE(recents.size(), 8);
    QCOMPARE(recents.first().path, QStringLiteral("Main|Program 5"));
    QVERIFY(recents.first().time >= before);
    QCOMPARE(paths(recents).count(QStringLiteral("Main|Program 5")), 1);
    QVERIFY(manager->isRecentsDirty());

    // Paths are compared exactly.
    manager->addRecentLaunch(QStringLiteral("main|program 5"));
    // The lower-case path is a different entry. It takes the front, Program 3 drops off the end,
    // and the original Program 5 stays listed once.
    QCOMPARE(paths(manager->recentLaunches()).count(QStringLiteral("Main|Program 5")), 1);
    QCOMPARE(manager->recentLaunches().first().path, QStringLiteral("main|program 5"));
}

void TestSettingsManager::launchingAPinnedProgramOnlyRenewsItsTime()
{
    SettingsManager* manager = SettingsManager::instance();
    const QDateTime old = QDateTime::currentDateTime().addDays(-3);
    // Payroll gets the time old and Grades one minute less, so any renewed time is clearly later
    // than both.
    manager->setPinnedLaunches(launches({ QStringLiteral("A|Payroll"), QStringLiteral("A|Grades") }, old));
    // Fills the recent list to its limit, so a pinned program wrongly added there would change the
    // list by pushing out the oldest entry.
    for (int i = 1; i <= 8; ++i)
        manager->addRecentLaunch(QStringLiteral("R|%1").arg(i));
    const QStringList recentsBefore = paths(manager->recentLaunches());

    QSignalSpy recentsSpy(manager, &SettingsManager::recentsUpdated);
    manager->addRecentLaunch(QStringLiteral("A|Grades"));
    // The signal comes although the recent list itself is unchanged, since the time of a pinned
    // entry was renewed.
    QCOMPARE(recentsSpy.count(), 1);
    QCOMPARE(paths(manager->recentLaunches()), recentsBefore);
    QCOMPARE(paths(manager->pinnedLaunches()), QStringList({ "A|Payroll", "A|Grades" }));
    // Grades now has the newest time of the two but keeps second place: a launch does not re-sort
    // the pinned list.
    QVERIFY(manager->pinnedLaunches().at(1).time > old);
    QCOMPARE(manager->pinnedLaunches().at(0).time, old);
}

void TestSettingsManager::pinningTakesFromRecentsAndAllowsDuplicates()
{
    SettingsManager* manager = SettingsManager::instance();
    manager->addRecentLaunch(QStringLiteral("P|1"));
    manager->addRecentLaunch(QStringLiteral("P|2"));
    const QDateTime when = QDateTime(QDate(2026, 3, 1), QTime(9, 30));

    vutest::LogCapture log;
    manager->itemPinned(QStringLiteral("P|1"), when);
    QCOMPARE(log.countContaining(QtInfoMsg, QStringLiteral("pinned \"P|1\"")), 1);
    QCOMPARE(paths(manager->recentLaunches()), QStringList({ "P|2" }));
    QCOMPARE(manager->pinnedLaunches().first().time, when);

    // By now the path is no longer among the recent launches, yet pinning it again is accepted.
    // The manager does not look for an existing pin, so the list holds the path twice.
    manager->itemPinned(QStringLiteral("P|1"), when.addSecs(60));
    QCOMPARE(paths(manager->pinnedLaunches()), QStringList({ "P|1", "P|1" }));
}

void TestSettingsManager::unpinningInsertsByTime_data()
{
    QTest::addColumn<int>("recentCount");
    // Subtracted from the newest time, so a negative value means later: -600 stands for ten
    // minutes after the newest entry.
    QTest::addColumn<int>("secondsBeforeNewest");
    QTest::addColumn<int>("expectedIndex"); // -1: not kept

    // Recent entry i is 60 * i seconds older than the newest.
    QTest::newRow("newer than all goes first") << 5 << -600 << 0;
    // 150 seconds lies between entry 2 at 120 and entry 3 at 180, so the program takes index 3 and
    // the older entry moves down.
    QTest::newRow("between two goes before the older") << 5 << 150 << 3;
    // Entry 2 is exactly 120 seconds old. On a tie the existing entry keeps its place, which gives
    // index 3 and not 2.
    QTest::newRow("same time as one stays after it") << 5 << 120 << 3;
    QTest::newRow("older than all of five is appended") << 5 << 3600 << 5;
    QTest::newRow("into an empty list") << 0 << 0 << 0;
    // The oldest of eight is 420 seconds old, so a program 3600 seconds old would land at index 8,
    // just past the limit.
    QTest::newRow("older than all of eight is dropped by the limit") << 8 << 3600 << -1;
    QTest::newRow("newer than all of eight pushes out the oldest") << 8 << -60 << 0;
}

void TestSettingsManager::unpinningInsertsByTime()
{
    QFETCH(int, recentCount);
    QFETCH(int, secondsBeforeNewest);
    QFETCH(int, expectedIndex);

    SettingsManager* manager = SettingsManager::instance();
    const QDateTime newest = QDateTime(QDate(2026, 5, 4), QTime(12, 0));
    QStringList names;
    for (int i = 0; i < recentCount; ++i)
        names.append(QStringLiteral("R|%1").arg(i));
    // Build the recent list through unpinning, oldest first, so it holds exactly these times.
    for (int i = recentCount - 1; i >= 0; --i)
        manager->itemUnpinned(names.at(i), newest.addSecs(-60 * i));
    // Each entry put in was newer than those before it and went to the front, so the list must now
    // read R|0, R|1 and so on. The expected indexes depend on this order.
    QCOMPARE(paths(manager->recentLaunches()), names);

    // Pinned first so that unpinning has an entry to remove; the pinned list must be empty again
    // afterwards.
    manager->itemPinned(QStringLiteral("U|unpinned"), newest);
    vutest::LogCapture log;
    manager->itemUnpinned(QStringLiteral("U|unpinned"), newest.addSecs(-secondsBeforeNewest));
    QCOMPARE(log.countContaining(QtInfoMsg, QStringLiteral("UNpinned \"U|unpinned\"")), 1);

    QVERIFY(manager->pinnedLaunches().isEmpty());
    const QStringList recents = paths(manager->recentLaunches());
    // The list grows by one up to the limit: 0 becomes 1, 5 becomes 6, and 8 stays 8.
    QCOMPARE(recents.size(), qMin(recentCount + 1, int(SettingsManager::MaxRecentLaunches)));
    QCOMPARE(recents.indexOf(QStringLiteral("U|unpinned")), expectedIndex);
}

void TestSettingsManager::unchangedListChangesStillNotifyAndRequestSync()
{
    SettingsManager* manager = SettingsManager::instance();
    const SettingsManager::LaunchList pinned = manager->pinnedLaunches();
    QSignalSpy recentsSpy(manager, &SettingsManager::recentsUpdated);
    vutest::LogCapture log;

    // Puts back the very list just read. The setter does not compare, so it still signals, marks
    // the lists dirty and asks for a cycle.
    manager->setPinnedLaunches(pinned);
    QCOMPARE(recentsSpy.count(), 1);
    QVERIFY(manager->isRecentsDirty());
    manager->removeInvalidPaths({});
    QCOMPARE(recentsSpy.count(), 2);
    // Without a connected menu connection the cycle is refused, and the change stays dirty.
    QCOMPARE(log.countContaining(QtDebugMsg, SyncRefused), 2);

    manager->setPinnedLaunches(launches({ "A|1", "A|2", "A|3" }, QDateTime::currentDateTime()));
    manager->addRecentLaunch(QStringLiteral("A|4"));
    manager->addRecentLaunch(QStringLiteral("A|5"));
    // One call clears both lists: A|2 goes from the pinned and A|5 from the recent ones. The path
    // a|1 matches nothing, as case counts, so A|1 stays.
    manager->removeInvalidPaths({ QStringLiteral("A|2"), QStringLiteral("A|5"), QStringLiteral("a|1") });
    QCOMPARE(paths(manager->pinnedLaunches()), QStringList({ "A|1", "A|3" }));
    QCOMPARE(paths(manager->recentLaunches()), QStringList({ "A|4" }));
}

void TestSettingsManager::releaseKeyMigratesOnlyItsOwnOlderList()
{
    // Built in UTC so that the expected seconds do not depend on the time zone of the machine
    // running the test.
    const qint64 seconds = QDateTime(QDate(2025, 11, 3), QTime(8, 15), Qt::UTC).toSecsSinceEpoch();
    QStringList tenItems;
    for (int i = 0; i < 10; ++i)
        tenItems.append(QStringLiteral("Old|%1").arg(i));
    {
        QSettings settings;
        // This marker makes the manager look for one list per release in the "recents" group.
        // Without it the shared list is read instead, as the next test shows.
        settings.setValue(QStringLiteral("recents/recentsStyle2"), true);
        settings.beginGroup(QStringLiteral("recents"));
        writeOldArray(settings, ReleaseA, tenItems, seconds);
        writeOldArray(settings, ReleaseB, { QStringLiteral("B|only") }, seconds);
        settings.endGroup();
    }

    SettingsManager* manager = SettingsManager::instance();
    QSignalSpy recentsSpy(manager, &SettingsManager::recentsUpdated);
    manager->setReleaseKey(ReleaseA);
    QCOMPARE(recentsSpy.count(), 1);

    // The older list stays whole, longer than the limit, until the next local change.
    const SettingsManager::LaunchList recents = manager->recentLaunches();
    QCOMPARE(paths(recents), tenItems);
    // Stored as seconds since the epoch but handed out in local time; both the instant and the
    // time specification are checked.
    QCOMPARE(recents.first().time, QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toLocalTime());
    QCOMPARE(recents.first().time.timeSpec(), Qt::LocalTime);
    QCOMPARE(recents.at(2).time.toSecsSinceEpoch(), seconds - 7200);
    // Migration by itself does not count as a local change, so it leaves nothing to upload.
    QVERIFY(!manager->isRecentsDirty());

    QSettings settings;
    // The marker must outlive the migration, because other releases still have lists of their own
    // waiting to be read.
    QVERIFY(settings.contains(QStringLiteral("recents/recentsStyle2")));
    settings.beginGroup(QStringLiteral("recents"));
    // beginReadArray() returns the stored size, so 0 shows that the list just read was removed,
    // while the other release still has its one entry.
    QCOMPARE(settings.beginReadArray(ReleaseA), 0);
    settings.endArray();
    QCOMPARE(settings.beginReadArray(ReleaseB), 1);
    settings.endArray();
    settings.endGroup();

    // Ten old entries and a new one make eleven; the first local change applies the limit and cuts
    // them to eight.
    manager->addRecentLaunch(QStringLiteral("New|1"));
    QCOMPARE(manager->recentLaunches().size(), 8);
}

void TestSettingsManager::releaseKeyMigratesTheSharedOlderList()
{
    {
        QSettings settings;
        // No marker is set here, so this shared list is the one to be read and the per-release
        // list below it must be passed over.
        writeOldArray(settings, QStringLiteral("recentLaunches"), { "S|1", "S|2" }, 1700000000);
        settings.beginGroup(QStringLiteral("recents"));
        writeOldArray(settings, ReleaseA, { QStringLiteral("ignored without the marker") }, 1700000000);
        settings.endGroup();
    }
    SettingsManager* manager = SettingsManager::instance();
    manager->setReleaseKey(ReleaseA);
    QCOMPARE(paths(manager->recentLaunches()), QStringList({ "S|1", "S|2" }));
    QVERIFY(!QSettings().contains(QStringLiteral("recentLaunches/size")));

    // Read once: another release key finds nothing left.
    manager->setReleaseKey(ReleaseB);
    QVERIFY(manager->recentLaunches().isEmpty());
}

void TestSettingsManager::releaseKeyWithoutOlderListsKeepsPinned()
{
    SettingsManager* manager = SettingsManager::instance();
    manager->setPinnedLaunches(launches({ "Pin|1" }, QDateTime::currentDateTime()));
    manager->addRecentLaunch(QStringLiteral("Recent|1"));

    QSignalSpy recentsSpy(manager, &SettingsManager::recentsUpdated);
    vutest::LogCapture log;
    manager->setReleaseKey(ReleaseB);
    // Changing the release replaces the recent launches, here with nothing, but leaves the pinned
    // ones. The signal and the request for a cycle come even though no older list was found.
    QCOMPARE(recentsSpy.count(), 1);
    QVERIFY(log.contains(QtDebugMsg, SyncRefused));
    QVERIFY(manager->recentLaunches().isEmpty());
    QCOMPARE(paths(manager->pinnedLaunches()), QStringList({ "Pin|1" }));
    QCOMPARE(manager->releaseKey(), ReleaseB);
}

void TestSettingsManager::olderListsAreReadOncePerReleaseAcrossRestarts()
{
    {
        QSettings settings;
        settings.setValue(QStringLiteral("recents/recentsStyle2"), true);
        settings.beginGroup(QStringLiteral("recents"));
        writeOldArray(settings, ReleaseA, { "A|1", "A|2" }, 1700000000);
        writeOldArray(settings, ReleaseB, { "B|1" }, 1700000000);
        settings.endGroup();
        settings.sync();
    }
    // Each release reads its own list, from whichever manager asks first.
    SettingsManager* manager = fresh();
    manager->setReleaseKey(ReleaseA);
    QCOMPARE(paths(manager->recentLaunches()), QStringList({ "A|1", "A|2" }));

    // A second restart shows that the first manager removed just the list of its own release,
    // leaving the other one in the store.
    manager = fresh();
    manager->setReleaseKey(ReleaseB);
    QCOMPARE(paths(manager->recentLaunches()), QStringList({ "B|1" }));
    manager->setReleaseKey(ReleaseA);
    QVERIFY(manager->recentLaunches().isEmpty());

    // An empty release key names no list and must not wipe the others.
    {
        QSettings settings;
        settings.beginGroup(QStringLiteral("recents"));
        writeOldArray(settings, ReleaseB, { "B|2" }, 1700000000);
    }
    // In QSettings, removing an empty key inside a group removes the whole group. An empty release
    // key must therefore not reach that step, or the list just written for ReleaseB would be lost.
    manager->setReleaseKey(QString());
    QVERIFY(manager->recentLaunches().isEmpty());
    manager->setReleaseKey(ReleaseB);
    QCOMPARE(paths(manager->recentLaunches()), QStringList({ "B|2" }));
}

void TestSettingsManager::launchListsAreNotKeptInTheLocalStore()
{
    // The lists follow the user through the server-side settings file; locally only the
    // theme name and the Done key are written. A list under the older keys would be read
    // back and removed as an older list at the next release key.
    SettingsManager* manager = SettingsManager::instance();
    manager->setReleaseKey(ReleaseA);
    manager->addRecentLaunch(QStringLiteral("A|recent"));
    manager->itemPinned(QStringLiteral("A|pinned"), QDateTime::currentDateTime());
    manager->updateCurrentSettings({ QStringLiteral("High Contrast"), QKeySequence(Qt::Key_F12) });

    QSettings settings;
    settings.sync();
    QStringList keys = settings.allKeys();
    // Sorted so that the complete key list can be compared; capitals sort before small letters,
    // which puts "KeyMapper" first. Any further entry in the store would fail the test.
    keys.sort();
    QCOMPARE(keys, QStringList({ "KeyMapper/done", "settings/themeName" }));

    // The lists lived in the former manager's memory, so the new one starts without them, while
    // the theme comes back from the store.
    manager = fresh();
    manager->setReleaseKey(ReleaseA);
    QVERIFY(manager->recentLaunches().isEmpty());
    QVERIFY(manager->pinnedLaunches().isEmpty());
    QCOMPARE(SettingsManager::currentSettings().themeName, QStringLiteral("High Contrast"));
}

// The class with Q_OBJECT is defined in a source file, so the moc output has to be included below
// it; without that the meta-object code would be missing when linking.
VU_TEST_MAIN(TestSettingsManager)
#include "tst_settingsmanager.moc"

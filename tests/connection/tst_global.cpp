/*
 * Checks how Global gets its system and user identifiers on construction: generated and stored
 * when the store is fresh, read back on a later start, null when the system store cannot be
 * written or the stored text does not parse. The tests act only through the process-wide QSettings
 * paths, so useStores() has to run before the Global it is meant for is built. They then compare
 * the public identifiers, the values storedValue() reads back and the messages a LogCapture
 * collected while Global was constructed.
 */
#include "connection/Global.h"

#include "support/LogCapture.h"
#include "support/TestMain.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

// Each test points both settings scopes at fresh folders of its own.
class TestGlobal : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // what an earlier one stored.
    void init();
    void cleanup();

    void firstStartStoresBothAndSecondStartReadsThem();
    void anotherUserScopeGetsAnotherUserIdentifier();
    void unwritableSystemScopeLeavesTheNullIdentifier();
    void unparsableStoredValueIsNullAndLeftInPlace_data();
    void unparsableStoredValueIsNullAndLeftInPlace();

private:
    void useStores(const QString& userPath, const QString& systemPath);
    QString storedValue(QSettings::Scope scope, const QString& key) const;

    QScopedPointer<QTemporaryDir> m_dir;
    QString m_userPath;
    QString m_systemPath;
};

namespace {

const QString GeneratingSystem = QStringLiteral("Generating system UUID");
const QString GeneratingUser = QStringLiteral("Generating user UUID");
const QString NotStored = QStringLiteral("Could not save system UUID. System settings are not writable.");

bool isBracedUuidText(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$"));
    // 32 digits, 4 hyphens and 2 braces make 38 characters. The length is checked as well because
    // $ also matches before a trailing newline, which would let 39 characters through.
    return text.size() == 38 && form.match(text).hasMatch();
}

} // namespace

void TestGlobal::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    // Neither folder exists yet, so the first Global of a test finds both stores empty.
    useStores(m_dir->filePath(QStringLiteral("user")), m_dir->filePath(QStringLiteral("system")));
}

void TestGlobal::cleanup()
{
    m_dir.reset();
}

void TestGlobal::useStores(const QString& userPath, const QString& systemPath)
{
    // Callers pass m_userPath or m_systemPath itself to keep that scope where it is; the
    // assignment then changes nothing.
    m_userPath = userPath;
    m_systemPath = systemPath;
    // QSettings objects that already exist keep their old path; only those created afterwards
    // follow the new one.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, userPath);
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, systemPath);
}

QString TestGlobal::storedValue(QSettings::Scope scope, const QString& key) const
{
    // A user-scope read falls back to the system store when the key is missing there. The two
    // identifiers have different keys, so one cannot pass for the other.
    QSettings settings(scope, QStringLiteral("Quenmark"), QStringLiteral("Quenmark VU"));
    return settings.value(key).toString();
}

void TestGlobal::firstStartStoresBothAndSecondStartReadsThem()
{
    QUuid system;
    QUuid user;
    {
        vutest::LogCapture log;
        Global first;
        system = first.systemUuid;
        user = first.userUuid;
        QVERIFY(log.contains(QtInfoMsg, GeneratingSystem));
        QVERIFY(log.contains(QtInfoMsg, GeneratingUser));
        QCOMPARE(log.texts(QtWarningMsg), QStringList());
    }
    QVERIFY(isBracedUuidText(system.toString()));
    QVERIFY(isBracedUuidText(user.toString()));
    QVERIFY(system != user);
    QCOMPARE(storedValue(QSettings::SystemScope, QStringLiteral("systemID")), system.toString());
    QCOMPARE(storedValue(QSettings::UserScope, QStringLiteral("userID")), user.toString());
    QVERIFY(QFile::exists(m_systemPath + QStringLiteral("/Quenmark/Quenmark VU.conf")));
    QVERIFY(QFile::exists(m_userPath + QStringLiteral("/Quenmark/Quenmark VU.conf")));

    // The first capture ended with its block, so the count below covers the second start alone.
    vutest::LogCapture log;
    Global second;
    QCOMPARE(second.systemUuid, system);
    QCOMPARE(second.userUuid, user);
    QCOMPARE(log.countContaining(QStringLiteral("Generating")), 0);
}

void TestGlobal::anotherUserScopeGetsAnotherUserIdentifier()
{
    const Global first;
    // Only the user store moves: the system identifier must be read back while the user one is
    // generated anew.
    useStores(m_dir->filePath(QStringLiteral("otheruser")), m_systemPath);
    vutest::LogCapture log;
    const Global other;
    QCOMPARE(other.systemUuid, first.systemUuid);
    QVERIFY(isBracedUuidText(other.userUuid.toString()));
    QVERIFY(other.userUuid != first.userUuid);
    QVERIFY(log.contains(QtInfoMsg, GeneratingUser));
    QVERIFY(!log.contains(QtInfoMsg, GeneratingSystem));
}

void TestGlobal::unwritableSystemScopeLeavesTheNullIdentifier()
{
    // A regular file where the system store's folder would be: not even root can create
    // the store beneath it.
    const QString blocker = m_dir->filePath(QStringLiteral("blocked"));
    {
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    useStores(m_userPath, blocker + QStringLiteral("/system"));

    QUuid user;
    // Run 0 generates and stores the user identifier, run 1 must read the same one back. The
    // system identifier stays null in both.
    for (int run = 0; run < 2; ++run) {
        vutest::LogCapture log;
        const Global global;
        QCOMPARE(global.systemUuid, QUuid());
        QVERIFY(log.contains(QtInfoMsg, NotStored));
        QVERIFY(!log.contains(QtInfoMsg, GeneratingSystem));
        QCOMPARE(log.texts(QtWarningMsg), QStringList());
        QVERIFY(!global.userUuid.isNull());
        if (run == 0)
            user = global.userUuid;
        else
            QCOMPARE(global.userUuid, user);
        QCOMPARE(log.contains(QtInfoMsg, GeneratingUser), run == 0);
    }
    QVERIFY(QFileInfo(blocker).isFile());
}

void TestGlobal::unparsableStoredValueIsNullAndLeftInPlace_data()
{
    QTest::addColumn<bool>("systemScope");
    QTest::addColumn<QString>("stored");
    QTest::newRow("system identifier that is no UUID") << true << QStringLiteral("not-a-uuid");
    QTest::newRow("user identifier that is no UUID") << false << QStringLiteral("not-a-uuid");
    QTest::newRow("user identifier with a digit too few")
        << false << QStringLiteral("{0123456-89ab-cdef-0123-456789abcdef}");
    QTest::newRow("empty system identifier") << true << QString();
}

void TestGlobal::unparsableStoredValueIsNullAndLeftInPlace()
{
    QFETCH(bool, systemScope);
    QFETCH(QString, stored);
    const QSettings::Scope scope = systemScope ? QSettings::SystemScope : QSettings::UserScope;
    const QString key = systemScope ? QStringLiteral("systemID") : QStringLiteral("userID");
    {
        // Destroying the settings object at the end of the block writes the value out before
        // Global reads it.
        QSettings settings(scope, QStringLiteral("Quenmark"), QStringLiteral("Quenmark VU"));
        settings.setValue(key, stored);
    }

    vutest::LogCapture log;
    const Global global;
    QCOMPARE((systemScope ? global.systemUuid : global.userUuid), QUuid());
    // The other scope has nothing stored, so its identifier is generated as usual: one bad value
    // does not spoil both.
    QVERIFY(!(systemScope ? global.userUuid : global.systemUuid).isNull());
    QCOMPARE(storedValue(scope, key), stored);
    // A key that is present but unparsable must not count as a missing one, which would be
    // generated and overwrite the stored text.
    QCOMPARE(log.countContaining(systemScope ? GeneratingSystem : GeneratingUser), 0);
    QCOMPARE(log.texts(QtWarningMsg), QStringList());
}

VU_TEST_MAIN(TestGlobal)
#include "tst_global.moc"

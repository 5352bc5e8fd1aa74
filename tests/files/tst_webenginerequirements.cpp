/*
 * Gives WebEngineRequirements a super-user flag, a hand-built environment and an argument list, so
 * the results do not depend on who runs the tests. An empty text from missing() means that nothing
 * is lacking; otherwise the text explains the refusal and holds a command line made from the
 * arguments. The quoting of that command line is checked apart, through shellCommand().
 */
#include "files/web/WebEngineRequirements.h"
#include "support/TestMain.h"

#include <QProcessEnvironment>

// What the web engine needs before it may start, read from the user, the environment and
// the command line as the engine reads them.
class TestWebEngineRequirements : public QObject
{
    Q_OBJECT
private slots:
    void onlyRootWithTheSandboxOnLacksSomething_data();
    void onlyRootWithTheSandboxOnLacksSomething();
    void theMessageSaysWhatIsMissingAndHowToStart();
    void theCommandIsQuotedForTheShell_data();
    void theCommandIsQuotedForTheShell();
};

// Each variable is one NAME=value string, which the test takes apart itself; lacking tells whether
// a message is expected.
void TestWebEngineRequirements::onlyRootWithTheSandboxOnLacksSomething_data()
{
    QTest::addColumn<bool>("superUser");
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<bool>("lacking");
    QTest::newRow("a user, nothing set") << false << QStringList() << false;
    QTest::newRow("root, nothing set") << true << QStringList() << true;
    QTest::newRow("root, the variable set to 1") << true << QStringList { "QTWEBENGINE_DISABLE_SANDBOX=1" } << false;
    // The engine asks only whether the variable is there.
    QTest::newRow("root, the variable set to 0") << true << QStringList { "QTWEBENGINE_DISABLE_SANDBOX=0" } << false;
    // A name with an empty value is still present in a QProcessEnvironment, unlike one never
    // inserted.
    QTest::newRow("root, the variable set empty") << true << QStringList { "QTWEBENGINE_DISABLE_SANDBOX=" } << false;
    // The two blanks between the flags make sure that the flag is found as a word, whatever the
    // spacing.
    QTest::newRow("root, --no-sandbox among the engine's flags")
        << true << QStringList { "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu  --no-sandbox" } << false;
    // A plain search for --no-sandbox would find it at the start of --no-sandboxing, so whole
    // words have to be compared.
    QTest::newRow("root, a flag that only begins like it")
        << true << QStringList { "QTWEBENGINE_CHROMIUM_FLAGS=--no-sandboxing" } << true;
    // The first entry has the right flag under the wrong name, the second has the right name only
    // as a value; neither switches the sandbox off.
    QTest::newRow("root, the words in another variable")
        << true << QStringList { "QTWEBENGINE_SANDBOX=--no-sandbox", "OTHER=QTWEBENGINE_DISABLE_SANDBOX" } << true;
}

void TestWebEngineRequirements::onlyRootWithTheSandboxOnLacksSomething()
{
    QFETCH(bool, superUser);
    QFETCH(QStringList, variables);
    QFETCH(bool, lacking);
    // Starts empty, so a sandbox variable set for the test run itself cannot change the outcome.
    QProcessEnvironment environment;
    for (const QString& variable : variables) {
        // Only the first equals sign divides: "QTWEBENGINE_DISABLE_SANDBOX=" gives the name and an
        // empty value.
        const int equals = variable.indexOf(QLatin1Char('='));
        environment.insert(variable.left(equals), variable.mid(equals + 1));
    }
    const QString missing
        = WebEngineRequirements::missing(superUser, environment, { QStringLiteral("/opt/vu/vuclient") });
    QCOMPARE(!missing.isEmpty(), lacking);
}

void TestWebEngineRequirements::theMessageSaysWhatIsMissingAndHowToStart()
{
    // Root with an empty environment is a lacking case, and the three arguments must come back in
    // the suggested command in their order.
    const QString missing = WebEngineRequirements::missing(
        true, QProcessEnvironment(),
        { QStringLiteral("/opt/vu/vuclient"), QStringLiteral("--host"), QStringLiteral("hub.example.edu") });
    QCOMPARE(missing,
             QStringLiteral("The client runs as root, and the web engine refuses to start as root unless its sandbox "
                            "is switched off, which it is not.\n\n"
                            "To see web pages, quit the client and start it again with the sandbox switched off "
                            "through the environment:\n\n"
                            "QTWEBENGINE_DISABLE_SANDBOX=1 /opt/vu/vuclient --host hub.example.edu\n\n"
                            "or start it as a user other than root. Everything else in the client works as usual."));
}

void TestWebEngineRequirements::theCommandIsQuotedForTheShell_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("command");
    QTest::newRow("plain words stay") << QStringList { "build/vuclient", "--port", "4433" }
                                      << "build/vuclient --port 4433";
    QTest::newRow("a blank is quoted") << QStringList { "/opt/my vu/vuclient" } << "'/opt/my vu/vuclient'";
    // A single quote cannot stand inside single quotes, so the word is closed, an escaped quote
    // added and the word opened again: 'o' then \' then 'hara'.
    QTest::newRow("a quote inside quotes")
        << QStringList { "vuclient", "--host", "o'hara" } << "vuclient --host 'o'\\''hara'";
    // Within single quotes the shell neither expands $( ) and backquotes nor ends the command at
    // the semicolon.
    QTest::newRow("shell characters are quoted")
        << QStringList { "vuclient", "$(rm -rf ~);`x`" } << "vuclient '$(rm -rf ~);`x`'";
    // Without the pair of quotes the shell would drop the argument.
    QTest::newRow("an empty argument is kept") << QStringList { "vuclient", "" } << "vuclient ''";
}

void TestWebEngineRequirements::theCommandIsQuotedForTheShell()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, command);
    QCOMPARE(WebEngineRequirements::shellCommand(arguments), command);
}

VU_TEST_MAIN(TestWebEngineRequirements)
#include "tst_webenginerequirements.moc"

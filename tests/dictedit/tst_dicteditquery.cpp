/*
 * Drives the query side of the dictionary-editor page through DictEditRig: the marking of @@names,
 * the dialog that asks for their values, the query test sent to the server and the box that shows
 * its answer. In a typical run openQuery() feeds the page a source, a click on testButton opens
 * the dialog or a refusal, and accepting the dialog sends a test_query and stores the values in
 * QSettings. Those settings are shared by the tests, so they are cleared before each one. What the
 * page sent is read back from the rig's record.
 */
#include "DictEditRig.h"

#include "base/StyleManager.h"
#include "base/UiHelpers.h"
#include "connection/ProtocolUtil.h"
#include "dictedit/DictEditTaskWidget.h"
#include "dictedit/DictEditTestDialog.h"
#include "dictedit/Highlighter.h"
#include "peer/PeerDictEditApp.h"
#include "support/LogCapture.h"
#include "support/ModalAnswerer.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <memory>

using vutest::DictEditRig;
using Source = dictedit::DataSource;

namespace {

// The page with one query source and the databases "main" and "archive", "archive" shown.
// The query comes first, or with queryLast after the other source, which leaves it on
// screen from its insertion on.
void openQuery(DictEditRig& rig, const QString& definition, bool queryLast = false)
{
    dictedit::BeginDictionaryEdit edit;
    const Source query
        = PeerDictEditApp::source(QStringLiteral("Grades"), Source::QUERY, true, definition, QStringLiteral("archive"));
    // This source is what makes @@Name a known placeholder in the highlighting rows.
    const Source other = PeerDictEditApp::source(QStringLiteral("Name"), Source::STRING, true);
    *edit.add_dictionary_sources() = queryLast ? other : query;
    *edit.add_dictionary_sources() = queryLast ? query : other;
    edit.add_databases("main");
    edit.add_databases("archive");
    rig.beginEdit(edit);
}

// Returns null when the page refuses the query. The dialog is looked up as a child of the page, so
// a test that opens a second one first has to wait until the closed one is gone.
DictEditTestDialog* openTestDialog(DictEditRig& rig)
{
    QTest::mouseClick(rig.find<QPushButton>("testButton"), Qt::LeftButton);
    return rig.page->findChild<DictEditTestDialog*>();
}

// A name of letters only, different for every number.
QString letterName(int number)
{
    // Writes the number in base 26, lowest digit first, behind an N: 0 gives "Na", 25 "Nz", 26
    // "Nab" and 27 "Nbb".
    QString name = QStringLiteral("N");
    // The loop runs at least once, so 0 gets its letter too.
    do {
        name += QChar('a' + number % 26);
        number /= 26;
    } while (number > 0);
    return name;
}

// A query naming the given number of different placeholders.
QString queryWithNames(int count, int from = 0)
{
    // from shifts the names: queryWithNames(2) is "select @@Na @@Nb", while queryWithNames(2, 26)
    // is "select @@Nab @@Nbb" and shares no name with it.
    QString query = QStringLiteral("select");
    for (int i = from; i < from + count; ++i)
        query += QStringLiteral(" @@") + letterName(i);
    return query;
}

// One marked stretch of text; start counts from the beginning of its block.
struct Span
{
    int start;
    int length;
    QTextCharFormat format;
};

// The highlighter's marks live in the block's layout, not in the document's own character formats,
// so they are read from there. Only the first block is looked at, which is enough for one-line
// queries.
QList<Span> formatsOf(const QPlainTextEdit* editor)
{
    QList<Span> spans;
    const QTextBlock block = editor->document()->firstBlock();
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        spans.append({ range.start, range.length, range.format });
    return spans;
}

} // namespace

class DictEditQueryTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void highlighting_data();
    void highlighting();
    void repeatedNameHasOneRowAndTwoPairs();
    void remembersValues();
    void badPlaceholders_data();
    void badPlaceholders();
    void placeholdersAreBounded_data();
    void placeholdersAreBounded();
    void rememberedValuesAreBounded();
    void rowsScrollOnlyWhenTallerThanTheScreen_data();
    void rowsScrollOnlyWhenTallerThanTheScreen();
    void queryWithoutPlaceholders();
    void nonAsciiLetterBelongsToTheName();
    void textsOutsideLatin1AreNotTested_data();
    void textsOutsideLatin1AreNotTested();
    void answers_data();
    void answers();
    void unknownNamesReadInEveryTheme_data();
    void unknownNamesReadInEveryTheme();
    void typingStartsInTheFirstValue_data();
    void typingStartsInTheFirstValue();
};

void DictEditQueryTest::init()
{
    // Removing a key also removes everything below it, so each test and each data row starts with
    // no remembered value.
    QSettings().remove(QStringLiteral("dicteditTestData"));
}

void DictEditQueryTest::highlighting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("known");
    QTest::addColumn<bool>("queryLast");
    // Rows give the start and length of the one expected mark: in "x @@Name y" it starts at 2 and
    // is 6 long, the at-signs included.
    QTest::newRow("a held source's name") << "x @@Name y" << 2 << 6 << true << false;
    QTest::newRow("a source's name sent before the query") << "x @@Name y" << 2 << 6 << true << true;
    QTest::newRow("one letter fewer") << "x @@Nam y" << 2 << 5 << false << false;
    QTest::newRow("one letter more") << "x @@Names y" << 2 << 7 << false << false;
    // Only two at-signs belong to a mark, so the first of three is left plain and the mark starts
    // at 1.
    QTest::newRow("a third at-sign marks the last two") << "@@@Name" << 1 << 6 << true << false;
    QTest::newRow("only the ASCII letters of a name") << QStringLiteral("@@N\u00e4me") << 0 << 3 << false << false;
}

void DictEditQueryTest::highlighting()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(bool, known);
    QFETCH(bool, queryLast);
    DictEditRig rig;
    openQuery(rig, text, queryLast);
    const QList<Span> spans = formatsOf(rig.find<QPlainTextEdit>("dataDefinitionEdit"));
    QCOMPARE(spans.size(), 1);
    QCOMPARE(spans[0].start, start);
    QCOMPARE(spans[0].length, length);
    QCOMPARE(spans[0].format.fontWeight(), int(QFont::Bold));
    QCOMPARE(spans[0].format.foreground().color(), QColor(known ? Qt::darkBlue : Qt::darkRed));
    // Only a known name gets a filled background; an unknown one leaves it unset, so there its
    // colour is not compared.
    QCOMPARE(spans[0].format.background().style(), known ? Qt::SolidPattern : Qt::NoBrush);
    if (known)
        QCOMPARE(spans[0].format.background().color(), QColor(Qt::cyan));
}

void DictEditQueryTest::repeatedNameHasOneRowAndTwoPairs()
{
    DictEditRig rig;
    openQuery(rig, QStringLiteral("select * where a = @@Term or b = @@Term"));
    rig.find<QComboBox>("database")->setCurrentText(QStringLiteral("main"));
    DictEditTestDialog* dialog = openTestDialog(rig);
    QVERIFY(dialog);
    QVERIFY(dialog->isModal());
    QCOMPARE(dialog->findChildren<QLineEdit*>().size(), 1);
    dialog->findChild<QLineEdit*>()->setText(QStringLiteral("2024"));
    // The database at OK counts, not the one when the dialog opened.
    rig.find<QComboBox>("database")->setCurrentText(QStringLiteral("archive"));
    // Emptied so that the count below covers only what accept() sends.
    rig.sent.clear();
    dialog->accept();
    QCOMPARE(rig.sent.size(), 1);
    const dictedit::TestQuery test = rig.lastSent().test_query();
    QCOMPARE(test.query(), std::string("select * where a = @@Term or b = @@Term"));
    QCOMPARE(test.database(), std::string("archive"));
    // One pair per occurrence in the query, not per name, both with the value of the single field.
    QCOMPARE(test.values_size(), 2);
    for (const auto& pair : test.values()) {
        QCOMPARE(pair.key(), std::string("Term"));
        QCOMPARE(pair.val(), std::string("2024"));
    }
    QCOMPARE(QSettings().value(QStringLiteral("dicteditTestData/Term")).toString(), QStringLiteral("2024"));
}

void DictEditQueryTest::remembersValues()
{
    DictEditRig rig;
    openQuery(rig, QStringLiteral("@@Year @@Term"));
    DictEditTestDialog* dialog = openTestDialog(rig);
    dialog->findChildren<QLineEdit*>().at(0)->setText(QStringLiteral("2025"));
    dialog->accept();
    // A closed dialog may stay a child of the page for a while; without this wait the next lookup
    // could return it instead of the new one.
    QTRY_VERIFY(!rig.page->findChild<DictEditTestDialog*>());

    rig.find<QPlainTextEdit>("dataDefinitionEdit")->setPlainText(QStringLiteral("@@Year @@Campus"));
    dialog = openTestDialog(rig);
    // Year was stored by the first test, Campus never was, and Nothing is not in the query: the
    // last two both read as empty.
    QCOMPARE(dialog->value(QStringLiteral("Year")), QStringLiteral("2025"));
    QCOMPARE(dialog->value(QStringLiteral("Campus")), QString());
    QCOMPARE(dialog->value(QStringLiteral("Nothing")), QString());
    // Cancel sends and remembers nothing.
    dialog->findChildren<QLineEdit*>().at(0)->setText(QStringLiteral("1999"));
    rig.sent.clear();
    dialog->reject();
    QVERIFY(rig.sent.isEmpty());
    QCOMPARE(QSettings().value(QStringLiteral("dicteditTestData/Year")).toString(), QStringLiteral("2025"));
}

void DictEditQueryTest::badPlaceholders_data()
{
    QTest::addColumn<QString>("definition");
    QTest::newRow("ending in @@") << "select @@";
    QTest::newRow("@@ before a digit") << "select @@1";
    QTest::newRow("@@ before a blank") << "select @@ x";
    // The highlighter marks the last two at-signs and the name here, but the test refuses the
    // whole query.
    QTest::newRow("a third at-sign") << "select @@@Name";
}

void DictEditQueryTest::badPlaceholders()
{
    QFETCH(QString, definition);
    DictEditRig rig;
    openQuery(rig, definition);
    rig.sent.clear();
    // Set up before the click, because the box is opened and answered inside it: answered() is
    // checked with no wait.
    vutest::ModalAnswerer answer(QStringLiteral("OK"));
    QTest::mouseClick(rig.find<QPushButton>("testButton"), Qt::LeftButton);
    QVERIFY(answer.answered());
    QCOMPARE(answer.seenText(), QStringLiteral("Invlaid Data Definition"));
    QVERIFY(!rig.page->findChild<DictEditTestDialog*>());
    QVERIFY(rig.sent.isEmpty());
}

void DictEditQueryTest::placeholdersAreBounded_data()
{
    QTest::addColumn<QString>("definition");
    // The rows of the dialog; none when the test is refused with the texts below.
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("reason");
    // The limits are taken from the page's constants, so the rows stay at the edge when a limit
    // changes: the greatest allowed value, then one more.
    const int most = DictEditTaskWidget::MaxTestNames;
    const QString tooMany = QStringLiteral("A test takes values for at most %1 different @@names.").arg(most);
    QTest::newRow("the most different names") << queryWithNames(most) << most << QString() << QString();
    // Different names are counted, not occurrences: 20,000 times Term still makes a single row.
    QTest::newRow("one name 20,000 times")
        << QStringLiteral("select @@Term ").repeated(20000) << 1 << QString() << QString();
    QTest::newRow("one different name more") << queryWithNames(most + 1) << 0 << "Too Many Placeholders" << tooMany;
    QTest::newRow("20,000 different names") << queryWithNames(20000) << 0 << "Too Many Placeholders" << tooMany;
    const int longest = DictEditTaskWidget::MaxTestNameLength;
    QTest::newRow("the longest name") << QStringLiteral("@@") + QString(longest, QLatin1Char('x')) << 1 << QString()
                                      << QString();
    QTest::newRow("a name one letter longer")
        << QStringLiteral("@@") + QString(longest + 1, QLatin1Char('x')) << 0 << "Placeholder Too Long"
        << QStringLiteral("A @@name of more than %1 letters cannot be tested.").arg(longest);
}

void DictEditQueryTest::placeholdersAreBounded()
{
    QFETCH(QString, definition);
    QFETCH(int, rows);
    QFETCH(QString, refusal);
    QFETCH(QString, reason);
    DictEditRig rig;
    openQuery(rig, definition);
    rig.sent.clear();
    if (rows > 0) {
        DictEditTestDialog* dialog = openTestDialog(rig);
        QVERIFY(dialog);
        QCOMPARE(dialog->findChildren<QLineEdit*>().size(), rows);
        dialog->reject();
    } else {
        QString informative;
        // The reason is in the box's informative text, which has to be read while the box is open.
        vutest::ModalAnswerer answer([&informative](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                informative = box->informativeText();
            vutest::ModalAnswerer::pressButton(modal, QStringLiteral("OK"));
        });
        QTest::mouseClick(rig.find<QPushButton>("testButton"), Qt::LeftButton);
        QVERIFY(answer.answered());
        QCOMPARE(answer.seenText(), refusal);
        QCOMPARE(informative, reason);
        QVERIFY(!rig.page->findChild<DictEditTestDialog*>());
    }
    QVERIFY(rig.sent.isEmpty());
    // Holds for both branches: neither a cancelled dialog nor a refused query stores a value.
    QSettings settings;
    settings.beginGroup(QStringLiteral("dicteditTestData"));
    QVERIFY(settings.childKeys().isEmpty());
}

void DictEditQueryTest::rememberedValuesAreBounded()
{
    DictEditRig rig;
    openQuery(rig, QString());
    auto* definition = rig.find<QPlainTextEdit>("dataDefinitionEdit");
    const int perTest = DictEditTaskWidget::MaxTestNames;
    // Enough rounds to pass the limit by at least one whole test: with a limit of 1000, say, and
    // 100 names a test it would be 12 rounds and 1200 names.
    const int tests = DictEditTaskWidget::MaxRememberedTestValues / perTest + 2;
    for (int test = 0; test < tests; ++test) {
        // The offset gives every round new names: round 0 takes 0 to perTest - 1, round 1 starts
        // at perTest. Repeated names would only overwrite stored values and never reach the limit.
        definition->setPlainText(queryWithNames(perTest, test * perTest));
        DictEditTestDialog* dialog = openTestDialog(rig);
        QVERIFY(dialog);
        for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
            edit->setText(QStringLiteral("v%1").arg(test));
        dialog->accept();
        QTRY_VERIFY(!rig.page->findChild<DictEditTestDialog*>());

        QSettings settings;
        settings.beginGroup(QStringLiteral("dicteditTestData"));
        // The count grows by perTest a round and then stays at the limit, so older values are
        // dropped to make room.
        QCOMPARE(settings.childKeys().size(),
                 std::min((test + 1) * perTest, DictEditTaskWidget::MaxRememberedTestValues));
        // The values of the test just made are all kept.
        for (int i = test * perTest; i < (test + 1) * perTest; ++i)
            QCOMPARE(settings.value(letterName(i)).toString(), QStringLiteral("v%1").arg(test));
    }
}

void DictEditQueryTest::rowsScrollOnlyWhenTallerThanTheScreen_data()
{
    QTest::addColumn<int>("names");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("a few names") << 3 << false;
    QTest::newRow("the most names") << DictEditTaskWidget::MaxTestNames << true;
}

void DictEditQueryTest::rowsScrollOnlyWhenTallerThanTheScreen()
{
    QFETCH(int, names);
    QFETCH(bool, scrolls);
    DictEditRig rig;
    openQuery(rig, queryWithNames(names));
    DictEditTestDialog* dialog = openTestDialog(rig);
    QVERIFY(dialog);
    // Sizes are read only after the window is shown, when its layout is settled.
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    const QRect screen = dialog->screen()->availableGeometry();
    // The dialog has to leave ScreenReserve pixels of the usable height free, whether it scrolls
    // or not.
    QVERIFY(dialog->height() <= screen.height() - DictEditTestDialog::ScreenReserve);
    // Every name has its field, even when it has to be scrolled to.
    QCOMPARE(dialog->findChildren<QLineEdit*>().size(), names);
    // This test's screen (800 x 600) shows a few rows, not the most a test takes.
    QCOMPARE(dialog->findChild<QScrollArea*>(QStringLiteral("varsScroll")) != nullptr, scrolls);
    dialog->reject();
}

void DictEditQueryTest::queryWithoutPlaceholders()
{
    DictEditRig rig;
    // There are no names to ask for, yet the dialog still opens, and accept() sends the query with
    // an empty list of values.
    openQuery(rig, QStringLiteral("select 1"));
    DictEditTestDialog* dialog = openTestDialog(rig);
    QVERIFY(dialog->findChildren<QLineEdit*>().isEmpty());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Dialog"));
    dialog->accept();
    const dictedit::TestQuery test = rig.lastSent().test_query();
    // The has checks tell a field that was set from one that merely reads as its default.
    QVERIFY(test.has_query() && test.has_database());
    QCOMPARE(test.database(), std::string("archive"));
    QCOMPARE(test.values_size(), 0);
}

void DictEditQueryTest::nonAsciiLetterBelongsToTheName()
{
    DictEditRig rig;
    openQuery(rig, QStringLiteral("@@N\u00e4me"));
    DictEditTestDialog* dialog = openTestDialog(rig);
    QCOMPARE(dialog->findChild<QLabel*>()->text(), QStringLiteral("N\u00e4me"));
    dialog->accept();
    QCOMPARE(rig.lastSent().test_query().values(0).key(), std::string("N\xe4me"));
}

void DictEditQueryTest::textsOutsideLatin1AreNotTested_data()
{
    QTest::addColumn<QString>("definition");
    QTest::addColumn<QString>("value");
    // The query and the value as they reach the server; none when refused.
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("sentValue");
    QTest::addColumn<QString>("refusal");

    QTest::newRow("Latin-1 query and value")
        << QStringLiteral("select '\u00e9' @@Term") << QStringLiteral("\u00c9t\u00e9")
        << QByteArray("select '\xe9' @@Term") << QByteArray("\xc9t\xe9") << QString();
    QTest::newRow("a query outside Latin-1 opens no dialog")
        << QStringLiteral("select '\u0416' @@Term") << QString() << QByteArray() << QByteArray()
        << QStringLiteral("The query cannot be sent to the server.");
    QTest::newRow("a value outside Latin-1 keeps the dialog open")
        << QStringLiteral("select @@Term") << QStringLiteral("20\u20ac") << QByteArray() << QByteArray()
        << QStringLiteral("The value of 'Term' cannot be sent to the server.");
}

void DictEditQueryTest::textsOutsideLatin1AreNotTested()
{
    QFETCH(QString, definition);
    QFETCH(QString, value);
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, sentValue);
    QFETCH(QString, refusal);
    DictEditRig rig;
    openQuery(rig, QStringLiteral("select 1"));
    // Typed: the server's own texts are Latin-1.
    rig.find<QPlainTextEdit>("dataDefinitionEdit")->setPlainText(definition);
    rig.sent.clear();
    QString informative;
    // Made just before the box is expected: the test dialog is modal too.
    std::unique_ptr<vutest::ModalAnswerer> box;
    const auto expectBox = [&] {
        box = std::make_unique<vutest::ModalAnswerer>([&informative](QWidget* modal) {
            if (auto* message = qobject_cast<QMessageBox*>(modal))
                informative = message->informativeText();
            vutest::ModalAnswerer::pressButton(modal, QStringLiteral("OK"));
        });
    };
    // Worked out from the query itself: if a refusal is due although the query is fine, the value
    // is at fault, and the dialog has to open first.
    const bool queryRefused = !Protocol::isLatin1(definition);
    if (queryRefused)
        expectBox();
    QTest::mouseClick(rig.find<QPushButton>("testButton"), Qt::LeftButton);
    DictEditTestDialog* dialog = rig.page->findChild<DictEditTestDialog*>();
    QCOMPARE(!dialog, queryRefused);
    if (queryRefused) {
        QTRY_VERIFY(box->answered());
        QCOMPARE(box->seenText(), refusal);
        QCOMPARE(informative, QStringLiteral("The server takes Latin-1 characters only: '\u0416' cannot be sent."));
        QVERIFY(rig.sent.isEmpty());
        return;
    }
    dialog->findChild<QLineEdit*>()->setText(value);
    // When a refusal is due, the answerer has to stand ready before accept() opens the box.
    if (!refusal.isEmpty())
        expectBox();
    dialog->accept();
    if (refusal.isEmpty()) {
        QCOMPARE(rig.sent.size(), 1);
        const dictedit::TestQuery test = rig.lastSent().test_query();
        QCOMPARE(QByteArray::fromStdString(test.query()), query);
        QCOMPARE(QByteArray::fromStdString(test.values(0).val()), sentValue);
        return;
    }
    QTRY_VERIFY(box->answered());
    QCOMPARE(box->seenText(), refusal);
    QCOMPARE(informative, QStringLiteral("The server takes Latin-1 characters only: '\u20ac' cannot be sent."));
    QVERIFY(rig.sent.isEmpty());
    // Still open, with the value as typed, and nothing remembered.
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->value(QStringLiteral("Term")), value);
    QVERIFY(!QSettings().contains(QStringLiteral("dicteditTestData/Term")));
    // The same dialog goes on after the refusal: a corrected value is sent as if nothing had
    // happened.
    dialog->findChild<QLineEdit*>()->setText(QStringLiteral("2024"));
    dialog->accept();
    QCOMPARE(rig.sent.size(), 1);
    QCOMPARE(rig.lastSent().test_query().values(0).val(), std::string("2024"));
}

void DictEditQueryTest::answers_data()
{
    QTest::addColumn<int>("success");
    QTest::addColumn<QString>("boxText");
    QTest::addColumn<QString>("logged");
    QTest::newRow("success") << 1 << "Query Test Result"
                             << "Test result:";
    QTest::newRow("failure") << 0 << "Query Test Failed"
                             << "Test failed:";
    // -1 leaves the success field unset, which has to read as a failure and not as an answer to
    // ignore.
    QTest::newRow("success absent is a failure") << -1 << "Query Test Failed"
                                                 << "Test failed:";
}

void DictEditQueryTest::answers()
{
    QFETCH(int, success);
    QFETCH(QString, boxText);
    QFETCH(QString, logged);
    DictEditRig rig;
    dictedit::Envelope envelope;
    dictedit::TestQueryResponse* response = envelope.mutable_test_query_response();
    if (success >= 0)
        response->set_success(success == 1);
    // Result and error are both filled in, so the box shows by its text which of the two the page
    // chose.
    response->set_result("42 rows");
    response->set_error("no such table");
    vutest::LogCapture log;
    QString informative;
    vutest::ModalAnswerer answer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        QCOMPARE(box->text(), boxText);
        // Without a parent the box is not destroyed along with the page.
        QVERIFY(!box->parent());
        informative = box->informativeText();
        box->accept();
    });
    rig.receive(envelope);
    // Not inside the channel message's handling: the box opens from the event loop.
    QVERIFY(!answer.answered());
    QTRY_VERIFY(answer.answered());
    QCOMPARE(informative, success == 1 ? QStringLiteral("42 rows") : QStringLiteral("no such table"));
    QCOMPARE(log.countContaining(QtInfoMsg, logged), 1);
}

void DictEditQueryTest::unknownNamesReadInEveryTheme_data()
{
    QTest::addColumn<QString>("theme");
    // Whether the theme keeps dark red, which reads on its light fields.
    QTest::addColumn<bool>("darkRed");
    QTest::newRow("light") << "Default (Light)" << true;
    QTest::newRow("dark") << "Default (Dark)" << false;
    QTest::newRow("high contrast") << "High Contrast" << true;
}

// An unknown placeholder's mark stands out from the editor's fill, editable or not, in every
// theme; the page follows a change of theme while it is open.
void DictEditQueryTest::unknownNamesReadInEveryTheme()
{
    QFETCH(QString, theme);
    QFETCH(bool, darkRed);
    // Comes before the rig, so that the page is made with the manager in place and can follow the
    // theme change below.
    StyleManager::init();
    DictEditRig rig;
    dictedit::BeginDictionaryEdit edit;
    // The same query in an editable source and in a fixed one, as the disabled editor may be drawn
    // with another fill.
    for (bool isMutable : { true, false }) {
        *edit.add_dictionary_sources()
            = PeerDictEditApp::source(isMutable ? QStringLiteral("Open") : QStringLiteral("Fixed"), Source::QUERY,
                                      isMutable, QStringLiteral("select @@Nowhere"));
    }
    rig.beginEdit(edit);
    rig.page->resize(900, 800);
    rig.page->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.page.get()));
    StyleManager::instance()->updateThemeName(theme);

    auto* definition = rig.find<QPlainTextEdit>("dataDefinitionEdit");
    for (const QString& source : { QStringLiteral("Fixed"), QStringLiteral("Open") }) {
        rig.find<QComboBox>("dataSourceName")->setCurrentText(source);
        QCOMPARE(definition->isEnabled(), source == QLatin1String("Open"));
        const QList<Span> spans = formatsOf(definition);
        QCOMPARE(spans.size(), 1);
        const QColor mark = spans[0].format.foreground().color();
        if (darkRed)
            QCOMPARE(mark, QColor(Qt::darkRed));
        // The fill as drawn, inside the frame.
        const QImage shot = definition->viewport()->grab().toImage();
        // Four pixels in from the lower right corner, far from the one short line of text at the
        // top, so the pixel shows bare fill.
        const QColor fill = shot.pixelColor(shot.width() - 4, shot.height() - 4);
        // The ratio is checked rather than a colour, so a theme may choose its own mark as long as
        // it reaches 4.5 to 1.
        QVERIFY2(contrastRatio(mark, fill) >= 4.5,
                 qPrintable(QStringLiteral("%1 on %2 of %3: %4:1")
                                .arg(mark.name(), fill.name(), source)
                                .arg(contrastRatio(mark, fill), 0, 'f', 1)));
    }
    // The manager is shared by the whole program, so the light theme is put back for the tests
    // that follow.
    StyleManager::instance()->updateThemeName(QStringLiteral("Default (Light)"));
}

void DictEditQueryTest::typingStartsInTheFirstValue_data()
{
    QTest::addColumn<QString>("definition");
    QTest::addColumn<QStringList>("typed");
    QTest::newRow("three values, typed at once")
        << "select * from staff where dept = @@Dept and year = @@Year and term = @@Term"
        << QStringList { "Kings", "2024", "Spring" };
    QTest::newRow("no values: OK has the focus") << "select 1" << QStringList();
}

// The test dialog opens where the user types: the first value, Tab to the next, Return to
// run the test with what was typed. Without values, Return on OK runs it at once.
void DictEditQueryTest::typingStartsInTheFirstValue()
{
    QFETCH(QString, definition);
    QFETCH(QStringList, typed);
    DictEditRig rig;
    openQuery(rig, definition);
    rig.page->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.page.get()));
    DictEditTestDialog* dialog = openTestDialog(rig);
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // The desktop gives the new window the keyboard, and the window its focus widget.
    dialog->activateWindow();
    // focusWidget() is null while no window of the application is active, so the focus is read
    // only after this wait.
    QTRY_VERIFY(dialog->isActiveWindow());
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    QCOMPARE(focus, dialog->focusWidget());
    if (typed.isEmpty()) {
        auto* ok = qobject_cast<QPushButton*>(focus);
        QVERIFY(ok);
        QCOMPARE(ok->text(), QStringLiteral("OK"));
    } else {
        // findChildren() lists the fields in the order they were added, so this one belongs to the
        // first name in the query.
        QCOMPARE(qobject_cast<QLineEdit*>(focus), dialog->findChildren<QLineEdit*>().at(0));
    }
    rig.sent.clear();
    // Tab goes before each value but the first. The focus widget is asked for anew each time,
    // since Tab has just moved it.
    for (int i = 0; i < typed.size(); ++i) {
        if (i > 0)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), typed.at(i));
    }
    // Sent to whichever widget has the focus: the last field, or the OK button when there was
    // nothing to type.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(rig.sent.size(), 1);
    const dictedit::TestQuery test = rig.lastSent().test_query();
    QCOMPARE(QString::fromStdString(test.query()), definition);
    QCOMPARE(test.values_size(), typed.size());
    // The names in the order they stand in the query, which is the order of the sent pairs;
    // without values the loop checks nothing.
    const QStringList names = { "Dept", "Year", "Term" };
    for (int i = 0; i < typed.size(); ++i) {
        QCOMPARE(QString::fromStdString(test.values(i).key()), names.at(i));
        QCOMPARE(QString::fromStdString(test.values(i).val()), typed.at(i));
    }
}

VU_TEST_MAIN(DictEditQueryTest)
#include "tst_dicteditquery.moc"

/*
 * Drives the dictionary editor page through its widgets and checks what it sends, lists, logs and
 * asks. Most tests use a rig that gathers sent envelopes in a list, so they clear it, click and
 * read the last envelope at once; the debug port, whole-name and large-edit tests talk to a peer
 * app over a channel and wait with timeouts. A modal answerer has to be in place before the action
 * that opens its box. Incoming edits come mainly from the helpers in the unnamed namespace. Saved
 * sources are expected in name order and without the immutable ones, which is why tests address
 * them by index.
 */
#include "DictEditPeerRig.h"
#include "DictEditRig.h"

#include "peer/PeerDictEditDemo.h"
#include "connection/ProtocolUtil.h"
#include "dictedit/DictEditTestDialog.h"
#include "support/LogCapture.h"
#include "support/ModalAnswerer.h"
#include "support/TestMain.h"

#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <functional>

using vutest::DictEditPeerRig;
using vutest::DictEditRig;
using Source = dictedit::DataSource;

namespace {

// Takes C strings so that the tests stay short. Leaving database out passes a null QString on, not
// the text of some default. There is no parameter for the description; the tests expect one made
// from the name, such as "About Alpha" for Alpha.
Source source(const char* name, Source::Type type, bool isMutable, const char* definition = "",
              const char* database = nullptr)
{
    return PeerDictEditApp::source(QLatin1String(name), type, isMutable, QLatin1String(definition),
                                   database ? QLatin1String(database) : QString());
}

// Sources go in exactly as given, neither sorted nor stripped of repeated names, so that ordering
// and replacing are left to the page under test. The default database need not be in the list; one
// test names one that is not.
dictedit::BeginDictionaryEdit edit(const QList<Source>& sources, const QStringList& databases = { "main", "archive" },
                                   const char* defaultDatabase = "main")
{
    dictedit::BeginDictionaryEdit edit;
    for (const Source& s : sources)
        *edit.add_dictionary_sources() = s;
    for (const QString& name : databases)
        edit.add_databases(name.toStdString());
    edit.set_default_database(defaultDatabase);
    edit.set_dict_name("STUDENTS");
    edit.set_dict_desc("Student records");
    return edit;
}

// An edit of count mutable string sources named prefix and a number, in descending order.
dictedit::BeginDictionaryEdit numbered(const char* prefix, int count)
{
    dictedit::BeginDictionaryEdit edit;
    edit.set_dict_name("LARGE");
    // Counting down sends the highest number first, so a page that merely kept the order of
    // arrival would not show number 00000 on top, as largeEdits expects.
    for (int i = count - 1; i >= 0; --i) {
        Source* s = edit.add_dictionary_sources();
        // Padding to five digits makes text order equal number order up to 99999: 9 becomes 00009
        // and sorts before 00010, whereas a bare 10 would sort before 9.
        s->set_name(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i, 5, 10, QLatin1Char('0')).toStdString());
        s->set_type(Source::STRING);
        s->set_is_mutable(true);
        s->set_source_string("text");
    }
    return edit;
}

// Keeps the order and any repeated names of the field, so comparing the result with a list checks
// the order as well as the content.
QStringList names(const google::protobuf::RepeatedPtrField<Source>& sources)
{
    QStringList list;
    for (const Source& s : sources)
        list << QString::fromStdString(s.name());
    return list;
}

} // namespace

// Every test builds its own rig, so no page state passes from one to the next, nor from one data
// row to the next. A slot ending in _data supplies the rows for the slot of the same name, which
// Qt Test then runs once per row.
class DictEditTaskWidgetTest : public QObject
{
    Q_OBJECT

private slots:
    void handshakeAndNames();
    void sourcesListedByCodeUnit();
    void beginEditWithoutSources();
    void editsAreStoredOnlyIntoMutableSources();
    void saveSendsMutableSourcesOnly();
    void unlistedDatabaseIsKeptUntilChanged();
    void textsOutsideLatin1AreRefused_data();
    void textsOutsideLatin1AreRefused();
    void cancelFromBothButtons();
    void removingTheOnlySource();
    void adding_data();
    void adding();
    void repeatedNamesReplaceInPlace();
    void pageDeletedUnderTheAddQuestion();
    void logLines();
    void debugPortSession();
    void namesMatchWhole_data();
    void namesMatchWhole();
    void largeEdits_data();
    void largeEdits();
    void channelEndKeepsUnsavedChanges_data();
    void channelEndKeepsUnsavedChanges();
};

// Looks at the page before any edit has come in: the handshake must already be out once the rig
// exists, and the name label still holds the text it was designed with.
void DictEditTaskWidgetTest::handshakeAndNames()
{
    DictEditRig rig;
    QCOMPARE(rig.sent.size(), 1);
    const dictedit::Envelope hello = rig.lastSent();
    QVERIFY(hello.has_handshake());
    QCOMPARE(hello.handshake().ui_version(), std::string("1.9.0-285"));
    QCOMPARE(hello.handshake().type(), dictedit::Handshake::DICTEDIT);
    // The getter of an unset field returns its default, so comparing the value alone could pass
    // with nothing sent. This proves that the type is really in the message.
    QVERIFY(hello.handshake().has_type());
    QVERIFY(!hello.handshake().has_is_menuopt());
    QCOMPARE(rig.page->acronym(), QStringLiteral("DE"));
    QCOMPARE(rig.page->title(), QStringLiteral("Data Dictionary Editor"));
    QCOMPARE(rig.transceiver->parent(), rig.page.get());
    QCOMPARE(rig.find<QLabel>("dictName")->text(), QStringLiteral("TextLabel"));
    // The positions matter as well as the words: other tests choose entries by enum value, as in
    // setCurrentIndex(Source::STRING), so an item moved here would select the wrong type or cache
    // mode there.
    QCOMPARE(rig.items("sourceType"), QStringList({ "Invalid Type", "String", "Query", "Command" }));
    QCOMPARE(rig.items("cacheMode"), QStringList({ "None", "Record", "Batch" }));
}

// Capital A is 65, small a 97 and b 98, so beta, Alpha, alpha has to be listed as Alpha, alpha,
// beta. The two spellings of alpha also show that names differing only in case are separate
// sources.
void DictEditTaskWidgetTest::sourcesListedByCodeUnit()
{
    DictEditRig rig;
    rig.beginEdit(edit({ source("beta", Source::STRING, true), source("Alpha", Source::QUERY, true, "x", "archive"),
                         source("alpha", Source::COMMAND, false) }));
    QCOMPARE(rig.items("dataSourceName"), QStringList({ "Alpha", "alpha", "beta" }));
    // The first source in the list is shown, not the first one received: Alpha came second. Its
    // own database, archive, must win over the edit's default, main.
    QCOMPARE(rig.find<QComboBox>("dataSourceName")->currentText(), QStringLiteral("Alpha"));
    QCOMPARE(rig.find<QPlainTextEdit>("descriptionEdit")->toPlainText(), QStringLiteral("About Alpha"));
    QCOMPARE(rig.find<QComboBox>("database")->currentText(), QStringLiteral("archive"));
    QCOMPARE(rig.find<QLabel>("dictName")->text(), QStringLiteral("STUDENTS"));
    // Asks for isHidden because isVisible is also false when only a parent is not shown; isHidden
    // tells whether the button itself was hidden.
    QVERIFY(!rig.find<QPushButton>("testButton")->isHidden());
}

// The default database, elsewhere, is not among the two offered. The box is then expected to stand
// on a blank entry ahead of them, and the unknown name must not turn up as a choice.
void DictEditTaskWidgetTest::beginEditWithoutSources()
{
    DictEditRig rig;
    rig.beginEdit(edit({}, { "main", "archive" }, "elsewhere"));
    QCOMPARE(rig.items("database"), QStringList({ "", "main", "archive" }));
    QCOMPARE(rig.find<QComboBox>("database")->currentIndex(), 0);
    for (const char* name : { "descriptionEdit", "cacheMode", "sourceType", "removeButton", "databaseLabel", "database",
                              "dataDefinitionEdit" })
        QVERIFY2(!rig.find<QWidget>(name)->isEnabled(), name);
    QVERIFY(rig.find<QPushButton>("testButton")->isHidden());
    // Saving needs no source, since the save message carries the dictionary description as well.
    QVERIFY(rig.find<QPushButton>("saveButton")->isEnabled());
}

void DictEditTaskWidgetTest::editsAreStoredOnlyIntoMutableSources()
{
    DictEditRig rig;
    rig.beginEdit(
        edit({ source("grades", Source::QUERY, true, "select 1", "main"), source("locked", Source::STRING, false) }));
    auto* selector = rig.find<QComboBox>("dataSourceName");
    auto* description = rig.find<QPlainTextEdit>("descriptionEdit");
    // Changing the selector stores the editors into the source being left and loads the next one.
    // Going from grades to locked and back therefore shows that the edit reached the record of
    // grades and was not merely left standing in the widget.
    description->setPlainText(QStringLiteral("Edited"));
    selector->setCurrentText(QStringLiteral("locked"));
    QVERIFY(!description->isEnabled());
    QVERIFY(!rig.find<QWidget>("dataDefinitionEdit")->isEnabled());
    QVERIFY(!rig.find<QWidget>("removeButton")->isEnabled());
    selector->setCurrentText(QStringLiteral("grades"));
    QCOMPARE(description->toPlainText(), QStringLiteral("Edited"));

    // A query switched to String loses its database in what is saved.
    rig.find<QComboBox>("sourceType")->setCurrentIndex(Source::STRING);
    QVERIFY(rig.find<QPushButton>("testButton")->isHidden());
    QVERIFY(!rig.find<QWidget>("database")->isEnabled());
    // Leaving grades makes the switch, not the save, store the new type. The save then happens
    // with an immutable source on screen, whose contents must not find their way into the message.
    selector->setCurrentText(QStringLiteral("locked"));
    QTest::mouseClick(rig.find<QPushButton>("saveButton"), Qt::LeftButton);
    const dictedit::EditComplete saved = rig.lastSent().edit_complete();
    // Of the two sources only grades is mutable, so it is the single one sent and has index 0.
    QCOMPARE(saved.mutable_sources_size(), 1);
    QCOMPARE(saved.mutable_sources(0).type(), Source::STRING);
    QVERIFY(!saved.mutable_sources(0).has_database());
    QCOMPARE(saved.mutable_sources(0).description(), std::string("Edited"));
}

void DictEditTaskWidgetTest::saveSendsMutableSourcesOnly()
{
    DictEditRig rig;
    rig.beginEdit(edit({ source("one", Source::STRING, false), source("two", Source::COMMAND, true, "run"),
                         source("three", Source::STRING, false) }));
    // The list runs one, three, two, so the mutable source has to be picked before typing. It
    // stays on screen until the save, which must therefore take in the editors itself, with no
    // selector change to store them first.
    rig.find<QComboBox>("dataSourceName")->setCurrentText(QStringLiteral("two"));
    rig.find<QPlainTextEdit>("dataDefinitionEdit")->setPlainText(QStringLiteral("run now"));
    rig.find<QPlainTextEdit>("dictDescEdit")->setPlainText(QStringLiteral("New description"));
    // Drops the handshake sent at the start, so that a size of 1 afterwards means exactly one
    // envelope for one click.
    rig.sent.clear();
    QTest::mouseClick(rig.find<QPushButton>("saveButton"), Qt::LeftButton);
    QCOMPARE(rig.sent.size(), 1);
    const dictedit::Envelope envelope = rig.lastSent();
    QVERIFY(!envelope.has_handshake() && !envelope.has_test_query());
    const dictedit::EditComplete& saved = envelope.edit_complete();
    QCOMPARE(saved.mode(), dictedit::EditComplete::SAVE);
    QCOMPARE(saved.dict_desc(), std::string("New description"));
    QCOMPARE(names(saved.mutable_sources()), QStringList({ "two" }));
    QCOMPARE(saved.mutable_sources(0).source_string(), std::string("run now"));
}

void DictEditTaskWidgetTest::unlistedDatabaseIsKeptUntilChanged()
{
    DictEditRig rig;
    rig.beginEdit(edit({ source("grades", Source::QUERY, true, "select 1", "legacy"),
                         source("terms", Source::QUERY, true, "select 2", "archive") }));
    auto* selector = rig.find<QComboBox>("dataSourceName");
    auto* database = rig.find<QComboBox>("database");
    // Saves and returns the databases in the order of the saved sources, grades before terms. A
    // save leaves the page in use with this rig, so the test can call this again after each step
    // and see what would be sent at that point.
    const auto savedDatabases = [&rig] {
        rig.sent.clear();
        QTest::mouseClick(rig.find<QPushButton>("saveButton"), Qt::LeftButton);
        QStringList databases;
        const dictedit::Envelope envelope = rig.lastSent();
        for (const Source& saved : envelope.edit_complete().mutable_sources())
            databases << QString::fromStdString(saved.database());
        return databases;
    };

    // Shown without an item, its own name standing in the box.
    QCOMPARE(selector->currentText(), QStringLiteral("grades"));
    QCOMPARE(database->currentIndex(), -1);
    QCOMPARE(database->placeholderText(), QStringLiteral("legacy"));
    // A save without any change must return what came in. With no current item the text of the box
    // is empty, so reading the database from there would replace legacy with nothing.
    QCOMPARE(savedDatabases(), QStringList({ "legacy", "archive" }));

    // Left for another source and back: still its own.
    selector->setCurrentText(QStringLiteral("terms"));
    QCOMPARE(database->currentText(), QStringLiteral("archive"));
    selector->setCurrentText(QStringLiteral("grades"));
    QCOMPARE(database->currentIndex(), -1);
    QCOMPARE(savedDatabases(), QStringList({ "legacy", "archive" }));

    // A test query runs against it too.
    vutest::ModalAnswerer accept([](QWidget* modal) { qobject_cast<QDialog*>(modal)->accept(); });
    QTest::mouseClick(rig.find<QPushButton>("testButton"), Qt::LeftButton);
    QTRY_VERIFY(accept.answered());
    // Until the query goes out, the last envelope is the save made above, so the wait is for the
    // field to appear and not for just any message.
    QTRY_VERIFY(rig.lastSent().has_test_query());
    QCOMPARE(rig.lastSent().test_query().database(), std::string("legacy"));

    // The user's own choice replaces it.
    database->setCurrentText(QStringLiteral("main"));
    QCOMPARE(savedDatabases(), QStringList({ "main", "archive" }));
}

void DictEditTaskWidgetTest::textsOutsideLatin1AreRefused_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("text");
    // The bytes saved for it; none when it is refused.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("refusal");

    const QString dictionary = QStringLiteral("The dictionary description cannot be sent to the server.");
    const QString description = QStringLiteral("The description of data source 'grades' cannot be sent to the server.");
    const QString definition
        = QStringLiteral("The data definition of data source 'grades' cannot be sent to the server.");
    // Each of the three places gets a text that fits Latin-1 and one that does not. In a fitting
    // text each character becomes one byte of the same value, so U+00E9 is expected as the byte
    // E9. The refusal column is filled in these rows too but read only when the bytes are empty.
    QTest::newRow("dictionary description, Latin-1")
        << "dictDescEdit" << QStringLiteral("R\u00e9sum\u00e9") << QByteArray("R\xe9sum\xe9") << dictionary;
    QTest::newRow("dictionary description, Greek")
        << "dictDescEdit" << QStringLiteral("\u03a9mega") << QByteArray() << dictionary;
    // The expected bytes are split before the last e because a hex escape takes in all hex digits
    // that follow it: joined, the literal would hold the escape \xdfe, which is too large for a
    // char.
    QTest::newRow("source description, Latin-1") << "descriptionEdit" << QStringLiteral("Gr\u00f6\u00dfe")
                                                 << QByteArray("Gr\xf6\xdf"
                                                               "e")
                                                 << description;
    // One character is enough to refuse the whole text: the umlaut and the sharp s fit, the euro
    // sign does not, and nothing may be sent with a substitute in its place.
    QTest::newRow("source description, mixed")
        << "descriptionEdit" << QStringLiteral("Gr\u00f6\u00dfe \u20ac") << QByteArray() << description;
    QTest::newRow("data definition, Latin-1")
        << "dataDefinitionEdit" << QStringLiteral("select '\u00e9'") << QByteArray("select '\xe9'") << definition;
    QTest::newRow("data definition, Cyrillic")
        << "dataDefinitionEdit" << QStringLiteral("select '\u0416'") << QByteArray() << definition;
}

void DictEditTaskWidgetTest::textsOutsideLatin1AreRefused()
{
    QFETCH(QString, where);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, refusal);
    DictEditRig rig;
    // The second source is there to be switched to. Being immutable, it is left out of the save,
    // so grades is at index 0 in what is sent.
    rig.beginEdit(
        edit({ source("grades", Source::QUERY, true, "select 1", "main"), source("locked", Source::STRING, false) }));
    auto* editor = rig.page->findChild<QPlainTextEdit*>(where);
    editor->selectAll();
    editor->insertPlainText(text);
    auto* selector = rig.find<QComboBox>("dataSourceName");

    // The bytes column selects the course of the test: rows with bytes are saved and compared here
    // and then finish, rows without go on to the refusals below.
    if (!bytes.isEmpty()) {
        // Stored on leaving the source, sent on saving.
        selector->setCurrentText(QStringLiteral("locked"));
        rig.sent.clear();
        QTest::mouseClick(rig.find<QPushButton>("saveButton"), Qt::LeftButton);
        QCOMPARE(rig.sent.size(), 1);
        const dictedit::EditComplete saved = rig.lastSent().edit_complete();
        const std::string sent = where == QLatin1String("dictDescEdit") ? saved.dict_desc()
            : where == QLatin1String("descriptionEdit")                 ? saved.mutable_sources(0).description()
                                                                        : saved.mutable_sources(0).source_string();
        QCOMPARE(QByteArray::fromStdString(sent), bytes);
        return;
    }

    // Saving sends nothing and says why.
    const QString why = QStringLiteral("The server takes Latin-1 characters only: '%1' cannot be sent.")
                            .arg(Protocol::outsideLatin1(text));
    // Runs one action that the page has to refuse and checks four things: the box names the right
    // text, it gives the reason, nothing was sent, and the editor still holds what was typed. The
    // answerer is made before the action, as the box may open during it.
    const auto expectRefusal = [&](const std::function<void()>& act) {
        QString informative;
        vutest::ModalAnswerer box([&informative](QWidget* modal) {
            informative = qobject_cast<QMessageBox*>(modal)->informativeText();
            vutest::ModalAnswerer::pressButton(modal, QStringLiteral("OK"));
        });
        rig.sent.clear();
        act();
        QTRY_VERIFY(box.answered());
        QCOMPARE(box.seenText(), refusal);
        QCOMPARE(informative, why);
        QVERIFY(rig.sent.isEmpty());
        QCOMPARE(editor->toPlainText(), text);
    };
    expectRefusal([&rig] { QTest::mouseClick(rig.find<QPushButton>("saveButton"), Qt::LeftButton); });
    // A failed check inside the lambda returns from the lambda alone. The test has to look at the
    // result itself, or it would carry on with the next step after a failure.
    if (QTest::currentTestFailed())
        return;
    // The dictionary description belongs to no source, so switching or adding sources has no
    // bearing on it and the remaining steps apply to source texts only.
    if (where == QLatin1String("dictDescEdit"))
        return;
    // The source cannot be left with them: the edits stay on screen with it.
    expectRefusal([selector] { selector->setCurrentText(QStringLiteral("locked")); });
    if (QTest::currentTestFailed())
        return;
    // The selector had been told to show locked, so the refusal has to put it back; otherwise the
    // name on show and the texts below it would belong to different sources.
    QCOMPARE(selector->currentText(), QStringLiteral("grades"));
    QVERIFY(editor->isEnabled());
    // Nor can a source be added, which would leave it.
    expectRefusal([&rig] { QTest::mouseClick(rig.find<QPushButton>("addButton"), Qt::LeftButton); });
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(rig.items("dataSourceName"), QStringList({ "grades", "locked" }));
}

// Both buttons are pressed on the same page, so a cancel must leave it able to send again. The
// message carries its mode explicitly and neither description nor sources, so that no edit travels
// along with a cancel.
void DictEditTaskWidgetTest::cancelFromBothButtons()
{
    DictEditRig rig;
    rig.beginEdit(edit({ source("two", Source::COMMAND, true) }));
    for (const char* button : { "cancelButton", "closeButton" }) {
        rig.sent.clear();
        QTest::mouseClick(rig.find<QPushButton>(button), Qt::LeftButton);
        QCOMPARE(rig.sent.size(), 1);
        const dictedit::Envelope envelope = rig.lastSent();
        QVERIFY(envelope.has_edit_complete());
        QVERIFY(envelope.edit_complete().has_mode());
        QCOMPARE(envelope.edit_complete().mode(), dictedit::EditComplete::CANCEL);
        QVERIFY(!envelope.edit_complete().has_dict_desc());
        QCOMPARE(envelope.edit_complete().mutable_sources_size(), 0);
    }
}

void DictEditTaskWidgetTest::removingTheOnlySource()
{
    DictEditRig rig;
    rig.beginEdit(edit({ source("only", Source::STRING, true, "text") }));
    QTest::mouseClick(rig.find<QPushButton>("removeButton"), Qt::LeftButton);
    QCOMPARE(rig.find<QComboBox>("dataSourceName")->count(), 0);
    // The editor still shows the text of the removed source. The save that follows must not take
    // it for a source to store, which is why zero sources are expected there.
    QCOMPARE(rig.find<QPlainTextEdit>("dataDefinitionEdit")->toPlainText(), QStringLiteral("text"));
    QTest::mouseClick(rig.find<QPushButton>("saveButton"), Qt::LeftButton);
    const dictedit::EditComplete saved = rig.lastSent().edit_complete();
    QCOMPARE(saved.mode(), dictedit::EditComplete::SAVE);
    QCOMPARE(saved.mutable_sources_size(), 0);
    QVERIFY(saved.has_dict_desc());
}

// Names may hold letters only, and each refused name leaves the list as it was. The length of the
// listed column also tells the test which way to go: one name means nothing was added. Added comes
// before exists because the order is by character.
void DictEditTaskWidgetTest::adding_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<bool>("logsExisting");
    QTest::newRow("a digit is refused silently") << "ab1" << QStringList({ "exists" }) << false;
    QTest::newRow("a blank is refused silently") << "a b" << QStringList({ "exists" }) << false;
    QTest::newRow("an existing name is only logged") << "exists" << QStringList({ "exists" }) << true;
    QTest::newRow("a new name of letters is added in order") << "Added" << QStringList({ "Added", "exists" }) << false;
}

void DictEditTaskWidgetTest::adding()
{
    QFETCH(QString, name);
    QFETCH(QStringList, listed);
    QFETCH(bool, logsExisting);
    DictEditRig rig;
    rig.beginEdit(edit({ source("exists", Source::QUERY, true, "q", "main") }));
    // Gives the source on screen a change that has not been stored yet. Adding has to store it
    // into exists before showing the new source, and the new source must start from None and not
    // take over Batch.
    rig.find<QComboBox>("cacheMode")->setCurrentIndex(Source::BATCH);
    vutest::LogCapture log;
    vutest::ModalAnswerer answer([name](QWidget* modal) {
        auto* dialog = qobject_cast<QInputDialog*>(modal);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Add New Data Source"));
        QCOMPARE(dialog->labelText(), QStringLiteral("Please enter new data source name."));
        dialog->setTextValue(name);
        dialog->accept();
    });
    QTest::mouseClick(rig.find<QPushButton>("addButton"), Qt::LeftButton);
    QTRY_VERIFY(answer.answered());
    QCOMPARE(rig.items("dataSourceName"), listed);
    QCOMPARE(log.contains(QtInfoMsg, QStringLiteral("Data source name already exists")), logsExisting);
    // Only a successful add lists two names; the refused rows have nothing further to check.
    if (listed.size() == 1)
        return;
    QCOMPARE(rig.find<QComboBox>("dataSourceName")->currentText(), name);
    QCOMPARE(rig.find<QComboBox>("sourceType")->currentText(), QStringLiteral("Invalid Type"));
    QCOMPARE(rig.find<QComboBox>("cacheMode")->currentText(), QStringLiteral("None"));
    QVERIFY(rig.find<QWidget>("dataDefinitionEdit")->isEnabled());
    QTest::mouseClick(rig.find<QPushButton>("saveButton"), Qt::LeftButton);
    const dictedit::EditComplete saved = rig.lastSent().edit_complete();
    // The new source still has the type Invalid Type, and it is sent all the same. In name order
    // it has index 0 and the older source index 1, which the next two checks rely on.
    QCOMPARE(names(saved.mutable_sources()), listed);
    QVERIFY(saved.mutable_sources(0).is_mutable());
    // The source left for the new one kept the cache mode chosen before.
    QCOMPARE(saved.mutable_sources(1).scope(), Source::BATCH);
}

void DictEditTaskWidgetTest::repeatedNamesReplaceInPlace()
{
    DictEditRig rig;
    // Twice in one edit: listed once, the later record shown and saved.
    rig.beginEdit(edit({ source("alpha", Source::STRING, true, "first"),
                         source("alpha", Source::STRING, true, "second"), source("beta", Source::STRING, true) }));
    QCOMPARE(rig.items("dataSourceName"), QStringList({ "alpha", "beta" }));
    auto* definition = rig.find<QPlainTextEdit>("dataDefinitionEdit");
    QCOMPARE(definition->toPlainText(), QStringLiteral("second"));

    // Again in a later edit while it is on screen with unsaved edits: the newer record is
    // shown, and the editor's contents are not stored over it.
    definition->setPlainText(QStringLiteral("typed"));
    // This edit names alpha alone and no databases, yet beta has to remain: a later edit is merged
    // by name into the sources held and does not start the list afresh.
    rig.beginEdit(edit({ source("alpha", Source::STRING, true, "third") }, {}));
    QCOMPARE(rig.items("dataSourceName"), QStringList({ "alpha", "beta" }));
    QCOMPARE(definition->toPlainText(), QStringLiteral("third"));
    // Saving shows that the record held is the third one, not just the text on screen. Had the
    // page stored its editor before reloading, "typed" would be sent here.
    QTest::mouseClick(rig.find<QPushButton>("saveButton"), Qt::LeftButton);
    const dictedit::EditComplete saved = rig.lastSent().edit_complete();
    QCOMPARE(names(saved.mutable_sources()), QStringList({ "alpha", "beta" }));
    QCOMPARE(saved.mutable_sources(0).source_string(), std::string("third"));

    // While another source is shown: it is selected and shown.
    rig.find<QComboBox>("dataSourceName")->setCurrentText(QStringLiteral("beta"));
    rig.beginEdit(edit({ source("alpha", Source::COMMAND, true, "fourth") }, {}));
    QCOMPARE(rig.find<QComboBox>("dataSourceName")->currentText(), QStringLiteral("alpha"));
    QCOMPARE(definition->toPlainText(), QStringLiteral("fourth"));
    QCOMPARE(rig.find<QComboBox>("sourceType")->currentIndex(), int(Source::COMMAND));
}

void DictEditTaskWidgetTest::pageDeletedUnderTheAddQuestion()
{
    DictEditRig rig;
    rig.beginEdit(edit({ source("exists", Source::STRING, true) }));
    // A QPointer becomes null when its object is deleted, which gives the test a way to see that
    // the page went. The rig's own pointer is emptied by the handler below.
    QPointer<DictEditTaskWidget> page = rig.page.get();
    // The name is a valid one, so a page that carried on after the question would have a source to
    // add. The page is deleted while its click is still being handled; whatever runs after the
    // question must first find out that the page is gone.
    vutest::ModalAnswerer answerer([&rig](QWidget* modal) {
        auto* dialog = qobject_cast<QInputDialog*>(modal);
        dialog->setTextValue(QStringLiteral("Added"));
        // The channel closes and the page goes, as the main window deletes it.
        rig.page.reset();
    });
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("addButton")), Qt::LeftButton);
    QVERIFY(answerer.answered());
    QVERIFY(!page);
}

void DictEditTaskWidgetTest::logLines()
{
    DictEditRig rig;
    vutest::LogCapture log;
    // Each FF byte says that another byte of the field tag follows, and the data ends before the
    // tag does, so protobuf cannot parse it. The length is given so that exactly these three bytes
    // are passed.
    rig.receive(QByteArray("\xff\xff\xff", 3));
    QVERIFY(log.contains(QtWarningMsg,
                         QStringLiteral("DictEditTaskWidget::processRawMessage() - Unable to parse envelope")));
    // One envelope with three fields set. The page is expected to go through all of them, logging
    // three as received and two as without a handler, and not to stop at the first one it does not
    // know.
    dictedit::Envelope envelope;
    envelope.mutable_handshake()->set_ui_version("x");
    *envelope.mutable_begin_edit() = edit({ source("one", Source::STRING, true) });
    envelope.mutable_edit_complete();
    rig.receive(envelope);
    const QStringList debug = log.texts(QtDebugMsg);
    QCOMPARE(log.countContaining(QtDebugMsg, QStringLiteral("dictedit message received message type:")), 3);
    QCOMPARE(log.countContaining(QtDebugMsg, QStringLiteral("No 'dictedit' message handler found for")), 2);
    // The handled field still went through between the two unhandled ones.
    QCOMPARE(rig.items("dataSourceName"), QStringList({ "one" }));
}

void DictEditTaskWidgetTest::debugPortSession()
{
    // The standalone server's demo dictionary, on the client's debug port.
    DictEditPeerRig rig;
    QVERIFY(rig.open());
    QVERIFY(rig.app->received().first().has_handshake());
    PeerDictEditDemo demo(rig.app.get());
    demo.start();
    auto* selector = rig.find<QComboBox>("dataSourceName");
    // The sources arrive over the channel, so the list fills some time after the start. Five are
    // listed, one of which is not mutable: the save at the end sends four.
    QTRY_COMPARE_WITH_TIMEOUT(selector->count(), 5, 5000);
    selector->setCurrentText(QStringLiteral("Enrolled"));

    // A test query is answered by the demo with its values filled in.
    QTest::mouseClick(rig.find<QPushButton>("testButton"), Qt::LeftButton);
    // The click returns with the dialog open, so the test can fill it in directly and needs no
    // answerer for it.
    auto* dialog = rig.page->findChild<DictEditTestDialog*>();
    QVERIFY(dialog);
    dialog->findChild<QLineEdit*>()->setText(QStringLiteral("FALL"));
    QString shown;
    // Made before the dialog is accepted, because accepting sends the query whose answer opens the
    // result box. A modal of another kind is closed too, leaving the text empty, so the comparison
    // fails where the test would otherwise hang.
    vutest::ModalAnswerer answer([&shown](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box)
            shown = box->text() + QLatin1Char('|') + box->informativeText();
        modal->close();
    });
    dialog->accept();
    QTRY_VERIFY_WITH_TIMEOUT(answer.answered(), 5000);
    QCOMPARE(shown,
             QStringLiteral("Query Test Result|Ran on registrar:\nselect count(*) from students\nwhere term = 'FALL'"));

    // The save ends the edit: the demo stores it and closes the channel, which ends the page.
    QSignalSpy ended(rig.page.data(), &DictEditTaskWidget::disconnected);
    QTest::mouseClick(rig.find<QPushButton>("saveButton"), Qt::LeftButton);
    QVERIFY(ended.wait(5000));
    QVERIFY(rig.app->received().last().has_edit_complete());
    QCOMPARE(rig.app->received().last().edit_complete().mutable_sources_size(), 4);
    QVERIFY(rig.app->isClosed());
    // The transceiver is a child of the page, so deleting the page has to delete it as well.
    delete rig.page;
    QVERIFY(!rig.transceiver);
}

void DictEditTaskWidgetTest::namesMatchWhole_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("added");
    QTest::newRow("letters") << "Abc" << true;
    // In a regular expression a dollar sign also matches just before a final line break, so a
    // pattern ended that way would accept this name. The whole text has to match, from the first
    // character to the last.
    QTest::newRow("a trailing line break") << "Abc\n" << false;
    QTest::newRow("a leading line break") << "\nAbc" << false;
    QTest::newRow("a line break inside") << "Ab\nc" << false;
}

void DictEditTaskWidgetTest::namesMatchWhole()
{
    QFETCH(QString, name);
    QFETCH(bool, added);
    DictEditPeerRig rig;
    QVERIFY(rig.open());
    PeerDictEditDemo demo(rig.app.get());
    demo.start();
    QTRY_COMPARE_WITH_TIMEOUT(rig.find<QComboBox>("dataSourceName")->count(), 5, 5000);
    vutest::ModalAnswerer answer([name](QWidget* modal) {
        auto* dialog = qobject_cast<QInputDialog*>(modal);
        QVERIFY(dialog);
        dialog->setTextValue(name);
        // Makes sure that the input field kept the line break. If it dropped it, the page would be
        // given plain Abc and the row would test nothing.
        QCOMPARE(dialog->textValue(), name);
        dialog->accept();
    });
    QTest::mouseClick(rig.find<QPushButton>("addButton"), Qt::LeftButton);
    QTRY_VERIFY(answer.answered());
    QCOMPARE(rig.find<QComboBox>("dataSourceName")->findText(name) >= 0, added);
    // Refused without a word to the user.
    QVERIFY(!QApplication::activeModalWidget());

    // Also looks at what the peer receives: a name refused on screen must not be in the saved
    // sources either. The demo closes the channel after storing, so a closed channel means that
    // the save has arrived.
    QTest::mouseClick(rig.find<QPushButton>("saveButton"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(rig.app->isClosed(), 5000);
    const dictedit::EditComplete saved = rig.app->received().last().edit_complete();
    // The four mutable sources of the demo, and a fifth when the name was accepted.
    QCOMPARE(saved.mutable_sources_size(), added ? 5 : 4);
    QCOMPARE(names(saved.mutable_sources()).contains(name), added);
}

void DictEditTaskWidgetTest::largeEdits_data()
{
    // Edits sent one after another: a prefix of the names and their number.
    QTest::addColumn<QStringList>("prefixes");
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<int>("held");
    QTest::addColumn<bool>("refused");
    const int max = DictEditTaskWidget::MaxSources;
    QTest::newRow("at the bound") << QStringList { "s" } << QList<int> { max } << max << false;
    // An edit that is too large is refused whole: the page holds none of its sources, not the
    // first ones up to the bound.
    QTest::newRow("one past it") << QStringList { "s" } << QList<int> { max + 1 } << 0 << true;
    // The bound applies to everything held, not to one message. With the 10000 given in the log
    // line, 9900 sources are taken, and 101 more would make 10001, so the second edit is refused
    // and the 9900 stay.
    QTest::newRow("two edits past it together")
        << QStringList { "a", "b" } << QList<int> { max - 100, 101 } << max - 100 << true;
    // Twice the bound is sent here, but under the same names. Repeated names replace what is held,
    // so the count stays at the bound and nothing is refused. Adding up the messages without
    // looking at the names would fail this row.
    QTest::newRow("a later edit of names held") << QStringList { "a", "a" } << QList<int> { max, max } << max << false;
}

void DictEditTaskWidgetTest::largeEdits()
{
    QFETCH(QStringList, prefixes);
    QFETCH(QList<int>, counts);
    QFETCH(int, held);
    QFETCH(bool, refused);
    DictEditPeerRig rig;
    QVERIFY(rig.open());
    vutest::LogCapture log;
    QString shown;
    vutest::ModalAnswerer answer([&shown](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        shown = box->text();
        // The number is shown in the user's locale, for example as 10,000 in English, so the
        // expected text is formatted the same way.
        QVERIFY(box->informativeText().contains(QLocale().toString(DictEditTaskWidget::MaxSources)));
        box->close();
    });
    // Counted after the page has taken each message in.
    int read = 0;
    // Directly connected slots run in the order they were connected. The page was connected when
    // the rig was made, so by the time this counter rises the page has finished with the message.
    connect(rig.transceiver, &AppTranceiver::rawMessageRcvd, rig.transceiver, [&read] { ++read; });
    auto* selector = rig.find<QComboBox>("dataSourceName");
    for (int i = 0; i < counts.size(); ++i) {
        rig.app->sendBeginEdit(numbered(qPrintable(prefixes.at(i)), counts.at(i)));
        // Each edit is awaited before the next is sent, so the checks after the loop see the page
        // with all of them handled. The long limit leaves room for thousands of sources.
        QTRY_COMPARE_WITH_TIMEOUT(read, i + 1, 60000);
    }
    QCOMPARE(selector->count(), held);
    QCOMPARE(log.contains(
                 QtWarningMsg,
                 QStringLiteral("DictEditTaskWidget::mh_begin_edit() - edit refused: more than 10000 data sources")),
             refused);
    if (held > 0) {
        // Listed in name order, the first one shown.
        QCOMPARE(selector->itemText(0), prefixes.first() + QStringLiteral("00000"));
        QCOMPARE(selector->currentIndex(), 0);
        QCOMPARE(rig.find<QPlainTextEdit>("dataDefinitionEdit")->toPlainText(), QStringLiteral("text"));
    }
    // When no refusal is expected, false equals false at once and this does not wait; only the
    // refused rows wait for the box.
    QTRY_COMPARE_WITH_TIMEOUT(answer.answered(), refused, 30000);
    QCOMPARE(shown, refused ? QStringLiteral("Dictionary Too Large") : QString());
    // Nothing of a refused dictionary can be saved; cancelling ends the edit.
    QCOMPARE(rig.find<QPushButton>("saveButton")->isEnabled(), !refused);
    QCOMPARE(rig.find<QWidget>("pageContainer")->isEnabled(), !refused);
    // A disabled widget disables its children, so for this click to work on a refused dictionary
    // the cancel button must lie outside pageContainer. The user would otherwise have no way to
    // end the edit.
    QTest::mouseClick(rig.find<QPushButton>("cancelButton"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(rig.app->received().last().has_edit_complete(), 5000);
    QCOMPARE(rig.app->received().last().edit_complete().mode(), dictedit::EditComplete::CANCEL);
}

void DictEditTaskWidgetTest::channelEndKeepsUnsavedChanges_data()
{
    // Steps, done in order: "define" types into the shown source's definition, "foreign"
    // types a character Latin-1 cannot hold there, "describe" changes the dictionary's
    // description, "add" adds the source "added", "remove" removes "beta", "revert" puts
    // the definition back as it came, "save" and "cancel" press those buttons.
    QTest::addColumn<QStringList>("steps");
    // The changes the page names after the channel closed; empty when the page goes.
    QTest::addColumn<QString>("unsaved");
    QTest::newRow("nothing changed") << QStringList() << QString();
    QTest::newRow("a changed definition") << QStringList { "define" } << "data source alpha";
    // A change is judged by comparing contents, not by whether anything was typed: text put back
    // as it came counts as unchanged.
    QTest::newRow("a definition changed and put back") << QStringList { "define", "revert" } << QString();
    // This text cannot be stored in the source, as Latin-1 has no omega, but it is still the
    // user's work and must be reported.
    QTest::newRow("a definition Latin-1 cannot hold") << QStringList { "foreign" } << "data source alpha";
    // The description comes first, then the sources in name order and not in the order of the
    // steps. The removed one keeps its place among them although it is no longer listed.
    QTest::newRow("changes everywhere") << QStringList {
        "describe", "define", "add", "remove"
    } << "the dictionary description, data source added (new), data source alpha, data source beta (removed)";
    QTest::newRow("changes sent by a save") << QStringList { "define", "describe", "save" } << QString();
    // A save makes the saved state the new point of comparison, so only the description changed
    // after it is named and the definition is not.
    QTest::newRow("a change after a save")
        << QStringList { "define", "save", "describe" } << "the dictionary description";
    QTest::newRow("changes given up by a cancel") << QStringList { "define", "add", "cancel" } << QString();
}

void DictEditTaskWidgetTest::channelEndKeepsUnsavedChanges()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, unsaved);
    DictEditRig rig;
    rig.beginEdit(edit({ source("alpha", Source::STRING, true, "first"), source("beta", Source::COMMAND, true, "run"),
                         source("fixed", Source::STRING, false, "kept") }));
    auto* selector = rig.find<QComboBox>("dataSourceName");
    auto* definition = rig.find<QPlainTextEdit>("dataDefinitionEdit");
    // What the definition of alpha should show at the end. It stays empty when the steps leave
    // nothing typed to look for, and the text checks below are then skipped.
    QString typed;
    for (const QString& step : qAsConst(steps)) {
        if (step == QLatin1String("define") || step == QLatin1String("foreign")) {
            selector->setCurrentText(QStringLiteral("alpha"));
            typed = step == QLatin1String("define") ? QStringLiteral("first and second")
                                                    : QStringLiteral("first \u03a9 second");
            definition->setPlainText(typed);
        } else if (step == QLatin1String("revert")) {
            definition->setPlainText(QStringLiteral("first"));
            typed.clear();
        } else if (step == QLatin1String("describe")) {
            rig.find<QPlainTextEdit>("dictDescEdit")->setPlainText(QStringLiteral("Student records, edited"));
        } else if (step == QLatin1String("add")) {
            vutest::ModalAnswerer answer([](QWidget* modal) {
                auto* dialog = qobject_cast<QInputDialog*>(modal);
                dialog->setTextValue(QStringLiteral("added"));
                dialog->accept();
            });
            QTest::mouseClick(rig.find<QPushButton>("addButton"), Qt::LeftButton);
            QVERIFY(answer.answered());
        } else if (step == QLatin1String("remove")) {
            selector->setCurrentText(QStringLiteral("beta"));
            QTest::mouseClick(rig.find<QPushButton>("removeButton"), Qt::LeftButton);
        } else {
            // Any step not handled above ends here, and any word other than save presses cancel,
            // so a new kind of step needs a branch of its own before this one.
            QTest::mouseClick(rig.find<QPushButton>(step == QLatin1String("save") ? "saveButton" : "cancelButton"),
                              Qt::LeftButton);
        }
    }
    // The alpha source is shown when the channel closes, with what was typed last.
    selector->setCurrentText(QStringLiteral("alpha"));

    QSignalSpy done(rig.page.get(), &DictEditTaskWidget::disconnected);
    const int sentBefore = rig.sent.size();
    // Ends the channel by a direct call, so the page has reacted when it returns and the checks
    // need no waiting.
    rig.transceiver->channelDisconnected();
    auto* message = rig.find<QLabel>("unsavedMessage");
    if (unsaved.isEmpty()) {
        QCOMPARE(done.count(), 1);
        QVERIFY(!message);
        return;
    }
    // The signal is held back while there is something left to copy, and is expected once the user
    // presses the close button.
    QCOMPARE(done.count(), 0);
    QVERIFY(message);
    QCOMPARE(message->text(),
             QStringLiteral("The connection to the server ended before these changes were saved: %1. They stay here, "
                            "read-only, for you to copy; closing the page discards them.")
                 .arg(unsaved));
    // The message contains source names, which must show as they are and not be read as markup.
    // The user also has to be able to select and copy it.
    QCOMPARE(message->textFormat(), Qt::PlainText);
    QVERIFY(message->textInteractionFlags() & Qt::TextSelectableByMouse);

    // Read-only, and readable: every source can still be shown, the one left at the end
    // with the texts as they were typed.
    QVERIFY(definition->isReadOnly());
    QVERIFY(rig.find<QPlainTextEdit>("dictDescEdit")->isReadOnly());
    for (const char* name : { "saveButton", "cancelButton", "addButton", "removeButton", "sourceType", "cacheMode" })
        QVERIFY2(!rig.find<QWidget>(name)->isEnabled(), name);
    QVERIFY(selector->isEnabled());
    if (!typed.isEmpty())
        QCOMPARE(definition->toPlainText(), typed);
    // Switching away and back has to work with the text that Latin-1 cannot hold as well. While
    // the channel was open the page refused to leave such a text; now it must be kept and shown
    // again, although it cannot be stored for sending.
    selector->setCurrentText(QStringLiteral("fixed"));
    QCOMPARE(definition->toPlainText(), QStringLiteral("kept"));
    selector->setCurrentText(QStringLiteral("alpha"));
    if (!typed.isEmpty())
        QCOMPARE(definition->toPlainText(), typed);
    QVERIFY(definition->isReadOnly());
    QVERIFY(!rig.find<QWidget>("removeButton")->isEnabled());

    // Nothing more goes to the closed channel; the page goes when the user closes it.
    QTest::mouseClick(rig.find<QPushButton>("closeButton"), Qt::LeftButton);
    // The close button normally sends a cancel, as cancelFromBothButtons shows. With the channel
    // gone it must only end the page, so the signal comes once and the number of sent envelopes
    // stays the same.
    QCOMPARE(done.count(), 1);
    QCOMPARE(rig.sent.size(), sentBefore);
}

VU_TEST_MAIN(DictEditTaskWidgetTest)
#include "tst_dictedittaskwidget.moc"

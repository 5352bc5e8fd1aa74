/*
 * Sends texts that hold markup to the places of a classic page that show a server's words, and
 * checks that they come out as plain words, or as contained markup where markup is meant. Each
 * place is a function that builds the message carrying the text, passes it through a Session and
 * returns what the user then sees. The maps of these functions supply both the names of the test
 * rows and the code a row runs. Two further tests send a whole form description instead and look
 * at its labels, tips and text boxes.
 */
#include "classic/ClassicApplicationWidget.h"
#include "classic/PageOverlays.h"
#include "classic/RingMenuButton.h"
#include "classic/TableLookupDialog.h"

#include "SessionRig.h"
#include "support/HostileMarkup.h"
#include "support/TestMain.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

#include <functional>

using namespace vutest;

namespace {

constexpr ushort kChannel = 6;
// Sent as the attribute mask of a put_field message; the field's data is then looked for in labels
// that carry the "_multi_element" property.
constexpr int kMultiElementMask = 0x20000;

// A classic session on a shown main window, screen 1 up.
struct Session
{
    // Declared first because the two pointers below are fetched from it; they are plain pointers
    // that nothing here deletes.
    SessionRig rig;
    ApplicationConnection* session = nullptr;
    ClassicApplicationWidget* page = nullptr;

    // The order matters: the session has to be open before a screen can be shown on its channel,
    // and the page is asked for by that session.
    Session()
    {
        rig.window->show();
        session = rig.open(kChannel);
        rig.showScreen(kChannel);
        page = rig.page(session);
    }
    void receive(const Pb::UIEnvelope& envelope) { rig.receive(kChannel, envelope); }
    // Asked for anew at each call, so call it after receive(): the overlay is the one that the
    // message just brought up.
    QWidget* overlay() const { return page->overlays()->overlay(); }
    // Returns null for a null parent as well as for a missing child, so lookups can be nested, as
    // in find(overlay(), ...), without a check in between.
    template<class T> T* find(const QWidget* in, const char* name) const
    {
        return in ? in->findChild<T*>(QLatin1String(name)) : nullptr;
    }
};

using Seen = SeenText;

// The pointer goes on just as find() returned it, null included, so what a missing label means is
// settled in lookAt().
Seen seenIn(QLabel* label)
{
    return lookAt(label);
}

// The title of an overlay's box, which shows the start of a text wider than the page,
// elided: the user then reads the text as it came, on one line, up to the ellipsis.
Seen seenInTitle(QLabel* label, const QString& text)
{
    // Worked example: for "Save\nall of it" the title may show "Save al" and an ellipsis. Without
    // the ellipsis that is a start of "Save all of it", so the result counts as the full text and
    // compares equal to what was sent. A title that shows anything else, such as text with its
    // tags gone, is no such start and stays as it was seen, so the comparison that follows fails.
    Seen seen = lookAt(label);
    QString oneLine = text;
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (seen.shown.endsWith(QChar(0x2026)) && oneLine.startsWith(seen.shown.chopped(1)))
        seen.shown = text;
    return seen;
}

// The messages carry Latin-1 bytes. A character outside Latin-1 would be lost here and the text
// could then not be seen as it was sent, so texts for these places have to keep within that range.
std::string latin1(const QString& text)
{
    return text.toLatin1().toStdString();
}

// The type decides where the prompt is looked for afterwards: with 1 it is the label "dialogText",
// with 2 it is "formPrompt". Both are given one option to choose from.
Pb::UIEnvelope dialog(int type, const QString& title, const QString& prompt)
{
    Pb::UIEnvelope envelope;
    envelope.mutable_dialog()->set_type(type);
    envelope.mutable_dialog()->set_title(latin1(title));
    envelope.mutable_dialog()->set_prompt(latin1(prompt));
    auto* option = envelope.mutable_dialog()->add_option();
    option->set_text("Yes");
    option->set_key('y');
    return envelope;
}

// Makes one person with one category, so all that a test looks for stands in the first row of the
// overlay's table. The right under test is put before a harmless second one.
Pb::UIEnvelope identity(const QString& title, const QString& name, const QString& relation, const QString& right)
{
    Pb::UIEnvelope envelope;
    Pb::IdSec* idSec = envelope.mutable_id_sec();
    idSec->set_title(latin1(title));
    auto* person = idSec->add_permitted_person();
    person->set_name(latin1(name));
    person->set_relation(latin1(relation));
    auto* category = person->add_category();
    category->set_name("Grades");
    category->add_permission(latin1(right));
    category->add_permission("read");
    return envelope;
}

// Looks in row 0, where the one person of identity() stands. The tests find the name and the
// relation in column 0 and the permissions in column 2. The result is null when the table is
// missing or the cell holds no label.
QLabel* identityCell(Session& s, int column)
{
    auto* table = s.find<QTableWidget>(s.overlay(), "tableWidget");
    return table ? qobject_cast<QLabel*>(table->cellWidget(0, column)) : nullptr;
}

// Makes a menu of a single item. Its label is looked for on the ring button, its comment in the
// status line once that button has the focus.
Pb::UIEnvelope ringMenu(const QString& label, const QString& comment)
{
    Pb::UIEnvelope envelope;
    Pb::ScreenMenu* menu = envelope.mutable_screen_menu();
    menu->set_menu_info("Person:");
    auto* item = menu->add_menu_item();
    item->set_level(0);
    item->set_label(latin1(label));
    item->set_comment(latin1(comment));
    item->set_shortcut_key('Q');
    return envelope;
}

using Place = std::function<Seen(Session&, const QString&)>;

// Every place of a classic page that shows a text of the server's, and how the text gets
// there: by the message that carries it.
QMap<QString, Place> places()
{
    // The keys serve twice: as the place names for the test rows and to find the function again
    // when the row runs. Being a QMap, it yields them in alphabetical order and not in the order
    // of insertion.
    QMap<QString, Place> all;
    all.insert(QStringLiteral("status line"), [](Session& s, const QString& text) {
        Pb::UIEnvelope envelope;
        envelope.mutable_set_status()->set_status_text(latin1(text));
        s.receive(envelope);
        return seenIn(s.find<QLabel>(s.page, "statusLabel"));
    });
    all.insert(QStringLiteral("error line"), [](Session& s, const QString& text) {
        Pb::UIEnvelope envelope;
        envelope.mutable_set_error()->set_error_text(latin1(text));
        s.receive(envelope);
        return seenIn(s.find<QLabel>(s.page, "errorLabel"));
    });
    all.insert(QStringLiteral("page title"), [](Session& s, const QString& text) {
        Pb::UIEnvelope envelope;
        envelope.mutable_set_title()->set_window_title(latin1(text));
        s.receive(envelope);
        return seenIn(s.find<QLabel>(s.page, "formTitle"));
    });
    all.insert(QStringLiteral("task button tool tip"), [](Session& s, const QString& text) {
        Pb::UIEnvelope envelope;
        envelope.mutable_set_title()->set_window_title(latin1(text));
        s.receive(envelope);
        // The window may hold several task buttons of this name, so the right one is known by its
        // "page" property, which has to point to this session's page.
        for (QPushButton* button : s.rig.window->findChildren<QPushButton*>(QStringLiteral("taskbarButton"))) {
            if (button->property("page").value<QObject*>() == s.page)
                return lookAt(button, showToolTip(button, button->toolTip()));
        }
        return Seen();
    });
    all.insert(QStringLiteral("popup title bar"), [](Session& s, const QString& text) {
        // The popup is loaded first because the title message names it by screen id 2; a title for
        // a screen that is not up yet would have no title bar to go to.
        Pb::UIEnvelope popup;
        popup.mutable_load_popup()->set_screen_id(2);
        popup.mutable_load_popup()->set_screen(screen(extents(10, 1, 30, 2),
                                                      field("row=\"0\" column=\"0\" colspan=\"5\"", "SCREEN_INFO")
                                                          + field("row=\"1\" column=\"0\" colspan=\"5\"", "answer"))
                                                   .toStdString());
        s.receive(popup);
        Pb::UIEnvelope title;
        title.mutable_set_title()->set_screen_id(2);
        title.mutable_set_title()->set_window_title(latin1(text));
        s.receive(title);
        return seenIn(s.find<QLabel>(s.page, "popupTitleLabel"));
    });
    all.insert(QStringLiteral("dialog prompt"), [](Session& s, const QString& text) {
        s.receive(dialog(1, QStringLiteral("Save"), text));
        return seenIn(s.find<QLabel>(s.overlay(), "dialogText"));
    });
    all.insert(QStringLiteral("dialog title"), [](Session& s, const QString& text) {
        // Titles are read through seenInTitle(), since an overlay may elide them; prompts and
        // messages are read whole.
        s.receive(dialog(1, text, QStringLiteral("Keep?")));
        return seenInTitle(s.find<QLabel>(s.overlay(), "formTitle"), text);
    });
    all.insert(QStringLiteral("selector prompt"), [](Session& s, const QString& text) {
        s.receive(dialog(2, QStringLiteral("Pick"), text));
        return seenIn(s.find<QLabel>(s.overlay(), "formPrompt"));
    });
    all.insert(QStringLiteral("selector title"), [](Session& s, const QString& text) {
        s.receive(dialog(2, text, QStringLiteral("Which?")));
        return seenInTitle(s.find<QLabel>(s.overlay(), "formTitle"), text);
    });
    all.insert(QStringLiteral("pause message"), [](Session& s, const QString& text) {
        Pb::UIEnvelope envelope;
        envelope.mutable_pause()->set_message(latin1(text));
        s.receive(envelope);
        return seenIn(s.find<QLabel>(s.overlay(), "messageLabel"));
    });
    all.insert(QStringLiteral("identity title"), [](Session& s, const QString& text) {
        s.receive(identity(text, QStringLiteral("Ann"), QStringLiteral("Mother"), QStringLiteral("write")));
        return seenInTitle(s.find<QLabel>(s.overlay(), "formTitle"), text);
    });
    all.insert(QStringLiteral("grid lookup title"), [](Session& s, const QString& text) {
        Pb::UIEnvelope envelope;
        Pb::GridLookup* grid = envelope.mutable_grid_lookup();
        grid->set_title(latin1(text));
        // One column and one row with one item give the lookup something to list, with as many
        // items in the row as there are columns.
        auto* column = grid->add_column();
        column->set_header("Name");
        column->set_type(Pb::CHARACTER);
        auto* row = grid->add_row();
        row->set_index(1);
        row->add_item("Amy");
        s.receive(envelope);
        return seenInTitle(s.find<QLabel>(s.overlay(), "formTitle"), text);
    });
    all.insert(QStringLiteral("ring menu button"), [](Session& s, const QString& text) {
        s.receive(ringMenu(text, QStringLiteral("Look up")));
        // The label is looked for inside the button, so a label of the same name elsewhere on the
        // page cannot be taken for it.
        return seenIn(s.find<QLabel>(s.find<RingMenuButton>(s.page, "ringButton"), "ringMenuText"));
    });
    all.insert(QStringLiteral("ring menu comment"), [](Session& s, const QString& text) {
        s.receive(ringMenu(QStringLiteral("Query"), text));
        auto* button = s.find<RingMenuButton>(s.page, "ringButton");
        // Focus events reach a widget only while its window is active, so without this wait the
        // comment might not be shown at all.
        if (!button || !QTest::qWaitForWindowActive(s.rig.window.get()))
            return Seen();
        // The comment shows while the button takes the focus from elsewhere.
        static_cast<QWidget*>(s.page->getField(1, "name"))->setFocus(Qt::OtherFocusReason);
        // Comes after the field took the focus: a button that already had it would get no focus
        // event from this call, and the comment depends on that event.
        button->setFocus(Qt::OtherFocusReason);
        auto* status = s.find<QLabel>(s.page, "statusLabel");
        // The comment need not be there at once, so the status line is polled until it holds some
        // text, for five seconds at most.
        if (!QTest::qWaitFor([status] { return !status->text().isEmpty(); }, 5000))
            return Seen();
        return seenIn(status);
    });
    all.insert(QStringLiteral("multi-element label"), [](Session& s, const QString& text) {
        Pb::UIEnvelope envelope;
        *envelope.mutable_put_field()->mutable_field_id() = fieldId(1, "city");
        envelope.mutable_put_field()->set_attribute_mask(kMultiElementMask);
        // The text follows a fixed prefix within the data; what should be seen is the text alone,
        // without the prefix.
        envelope.mutable_put_field()->set_data(latin1(QStringLiteral("005l003") + text));
        s.receive(envelope);
        // The label is known by its property and not by an object name, so all labels of the page
        // are gone through.
        for (QLabel* label : s.page->findChildren<QLabel*>()) {
            if (label->property("_multi_element").toBool())
                return seenIn(label);
        }
        return Seen();
    });
    return all;
}

// The places where the server's words are markup on purpose: the identity overlay's names,
// relations and permissions.
QMap<QString, Place> markupPlaces()
{
    // Kept apart from places() because the expectation differs: here the tags must take effect and
    // not be seen, while there the text must appear just as it was sent.
    QMap<QString, Place> all;
    all.insert(QStringLiteral("identity name"), [](Session& s, const QString& text) {
        s.receive(identity(QStringLiteral("Bo"), text, QStringLiteral("Mother"), QStringLiteral("write")));
        return seenIn(identityCell(s, 0));
    });
    all.insert(QStringLiteral("identity relation"), [](Session& s, const QString& text) {
        s.receive(identity(QStringLiteral("Bo"), QStringLiteral("Ann"), text, QStringLiteral("write")));
        // The relation shares its cell with the name, so both are read from column 0.
        return seenIn(identityCell(s, 0));
    });
    all.insert(QStringLiteral("identity permission"), [](Session& s, const QString& text) {
        s.receive(identity(QStringLiteral("Bo"), QStringLiteral("Ann"), QStringLiteral("Mother"), text));
        return seenIn(identityCell(s, 2));
    });
    return all;
}

} // namespace

// Qt Test runs each function ending in _data once and then its partner once per row. A row builds
// its own markup helper and session, so nothing it did to a page carries over to the next.
class TestClassicServerText : public QObject
{
    Q_OBJECT
private slots:
    void serverWordsShowAsText_data();
    void serverWordsShowAsText();
    void identityMarkupShowsContained_data();
    void identityMarkupShowsContained();
    void formDescriptionMarkupLoadsNothing_data();
    void formDescriptionMarkupLoadsNothing();
    void formLabelsInAnyFormatLoadNothing_data();
    void formLabelsInAnyFormatLoadNothing();
};

void TestClassicServerText::serverWordsShowAsText_data()
{
    // A place added to the map gets its rows from here without further work. The functions
    // themselves are not called yet, since they need a session.
    addServerTextRows(places().keys());
}

void TestClassicServerText::serverWordsShowAsText()
{
    QFETCH(QString, place);
    QFETCH(QString, markup);
    // Made before the session, so it is destroyed after it: the paths in the text stay valid as
    // long as there are widgets that could follow them.
    HostileMarkup hostile;
    QVERIFY(hostile.isReady());
    const QString text = hostile.text(markup);

    Session s;
    // The row's place comes from the keys of the same map, so the lookup finds a function. An
    // unknown name would give an empty std::function, and calling that throws. An empty problem
    // means that all is as it should be; otherwise the string is the failure message.
    const QString problem = problemSeeing(places().value(place)(s, text), text, hostile);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestClassicServerText::identityMarkupShowsContained_data()
{
    addServerTextRows(markupPlaces().keys());
}

void TestClassicServerText::identityMarkupShowsContained()
{
    // Names, relations and permissions are placed as markup: their markup takes effect (no
    // tag shows), and they load nothing.
    QFETCH(QString, place);
    QFETCH(QString, markup);
    HostileMarkup hostile;
    QVERIFY(hostile.isReady());
    const QString text = hostile.text(markup);

    Session s;
    // The same steps as for plain places, but the result is judged here and not by
    // problemSeeing(), which is given the sent text to compare with; markup that takes effect
    // never looks like its source.
    const Seen seen = markupPlaces().value(place)(s, text);
    QVERIFY(seen.found);
    QVERIFY(seen.answered);
    // A tag that was shown instead of applied would leave its opening bracket in the visible text.
    QVERIFY2(!seen.shown.contains(QLatin1Char('<')), qPrintable(seen.shown));
    QVERIFY(!hostile.baitOpened());
}

void TestClassicServerText::formDescriptionMarkupLoadsNothing_data()
{
    QTest::addColumn<QString>("markup");
    for (const QString& name : HostileMarkup::names())
        QTest::newRow(qPrintable(name)) << name;
}

void TestClassicServerText::formDescriptionMarkupLoadsNothing()
{
    // The description's own labels, tips and text boxes are markup on purpose: they keep
    // their formatting and load nothing from outside the form.
    QFETCH(QString, markup);
    HostileMarkup hostile;
    QVERIFY(hostile.isReady());
    // The description is XML, so the markup is escaped once to survive as a property value: "<b>"
    // travels as "&lt;b&gt;" and is "<b>" again once the form has been read.
    const QByteArray escaped = hostile.text(markup).toHtmlEscaped().toLatin1();
    const QByteArray bait = hostile.baitPath().toLatin1();
    // The same markup goes into the text, the tip and the help text. The text starts with a bold
    // "Name", which gives the later checks something harmless whose formatting must be kept.
    const QByteArray label = "<item row=\"0\" column=\"0\" colspan=\"9\"><widget class=\"QLabel\" name=\"caption\">"
        + stringProperty("text", "&lt;b&gt;Name&lt;/b&gt; " + escaped) + stringProperty("toolTip", escaped)
        + stringProperty("whatsThis", escaped) + "</widget></item>";
    // Two ways for a text box to reach a file: markup given as its html, and a browser whose
    // source is the bait's own path.
    const QByteArray boxes = "<item row=\"1\" column=\"0\" colspan=\"9\"><widget class=\"QTextEdit\" name=\"notes\">"
        + stringProperty("html", escaped)
        + "</widget></item><item row=\"2\" column=\"0\" colspan=\"9\"><widget class=\"QTextBrowser\" name=\"more\">"
          "<property name=\"source\"><url><string>file://"
        + bait + "</string></url></property></widget></item>";
    Pb::UIEnvelope envelope;
    envelope.mutable_load_screen()->set_screen_id(1);
    envelope.mutable_load_screen()->set_screen(
        screen(extents(0, 0, 80, 4), label + boxes + field("row=\"3\" column=\"10\" colspan=\"12\"", "name"))
            .toStdString());

    Session s;
    s.receive(envelope);
    auto* caption = s.page->findChild<QLabel*>(QStringLiteral("caption"));
    QVERIFY(caption);
    // Painting and showing the tip come before the look at the bait, because pictures in rich text
    // are fetched when the text is laid out or drawn. Checked earlier, an unopened bait would
    // prove nothing.
    QVERIFY(paintAndAnswer(s.rig.window.get()));
    QVERIFY(!showToolTip(caption, caption->toolTip()).isNull());
    QVERIFY(!hostile.baitOpened());
    QVERIFY(shownText(caption).startsWith(QStringLiteral("Name ")));
    // Its formatting kept: the name is bold.
    QTextDocument shownCaption;
    // The label's text is still markup, so it is parsed again here, and the first fragment of the
    // first block is the word that was sent in bold.
    shownCaption.setHtml(caption->text());
    QVERIFY2(shownCaption.begin().begin().fragment().charFormat().fontWeight() == QFont::Bold,
             qPrintable(caption->text()));
    // It is not enough that nothing was opened: the path must be gone from what the label keeps,
    // or a later display could still follow it.
    for (const QString& kept : { caption->text(), caption->toolTip(), caption->whatsThis() })
        QVERIFY2(!kept.contains(QStringLiteral("bait")), qPrintable(kept));
    // QTextBrowser derives from QTextEdit, so this finds both "notes" and "more". The count makes
    // sure that the loop after it does not pass for want of boxes.
    const QList<QTextEdit*> textBoxes = s.page->findChildren<QTextEdit*>();
    QCOMPARE(textBoxes.size(), 2);
    for (QTextEdit* box : textBoxes)
        QVERIFY(!box->document()->toPlainText().contains(QStringLiteral("not really a picture")));
}

void TestClassicServerText::formLabelsInAnyFormatLoadNothing_data()
{
    // The label's format as the description gives it (a number is one Qt does not know),
    // and its text or tip: "%1" stands for the bait's path, "%2" for the pipe's. The paths
    // hold blanks, so Markdown takes them between angle brackets.
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("plain");
    // The &quot; in the attribute becomes a real quote in the family's name. Written out again as
    // a quoted font-family, that quote would end the value early, and the background-image after
    // it would become a declaration of its own.
    const QString family = QStringLiteral("<p><font face=\"a'&quot;;background-image:url(%1);b:&quot;\">x</font></p>");
    QTest::newRow("Markdown image of the bait")
        << QByteArray("Qt::MarkdownText") << QByteArray("text") << QStringLiteral("![x](<%1>) y") << true;
    QTest::newRow("Markdown image of the pipe")
        << QByteArray("Qt::MarkdownText") << QByteArray("text") << QStringLiteral("![x](<%2>) y") << true;
    QTest::newRow("rich text whose font family carries a background image out")
        << QByteArray("Qt::RichText") << QByteArray("text") << family << false;
    // Here the markup is in the tip and the label has no text, so the comparison with the label's
    // text does not apply and "plain" is false.
    QTest::newRow("a tip whose font family carries a background image out")
        << QByteArray("Qt::PlainText") << QByteArray("toolTip") << family << false;
    QTest::newRow("a format Qt does not know")
        << QByteArray("3") << QByteArray("text") << QStringLiteral("![x](<%1>) y") << true;
}

void TestClassicServerText::formLabelsInAnyFormatLoadNothing()
{
    QFETCH(QByteArray, format);
    QFETCH(QByteArray, property);
    QFETCH(QString, text);
    QFETCH(bool, plain);
    HostileMarkup hostile;
    QVERIFY(hostile.isReady());
    // Replaced by name and not with arg(), which fills the lowest number present: in "![x](<%2>)
    // y" a first arg() would put the bait's path where the pipe's belongs.
    text.replace(QStringLiteral("%1"), hostile.baitPath()).replace(QStringLiteral("%2"), hostile.pipePath());
    const QByteArray label = "<item row=\"0\" column=\"0\" colspan=\"9\"><widget class=\"QLabel\" name=\"caption\">"
        + stringProperty(property, text.toHtmlEscaped().toUtf8()) + "<property name=\"textFormat\"><enum>" + format
        + "</enum></property></widget></item>";
    Pb::UIEnvelope envelope;
    envelope.mutable_load_screen()->set_screen_id(1);
    envelope.mutable_load_screen()->set_screen(
        screen(extents(0, 0, 80, 4), label + field("row=\"3\" column=\"10\" colspan=\"12\"", "name")).toStdString());

    Session s;
    s.receive(envelope);
    auto* caption = s.page->findChild<QLabel*>(QStringLiteral("caption"));
    QVERIFY(caption);
    QVERIFY(paintAndAnswer(s.rig.window.get()));
    // Just the row that sets the tip has one to show; for the others the painting above is the
    // whole trial.
    if (!caption->toolTip().isEmpty())
        QVERIFY(!showToolTip(caption, caption->toolTip()).isNull());
    QVERIFY(!hostile.baitOpened());
    if (plain) {
        // Shown as the words they are.
        QCOMPARE(caption->textFormat(), Qt::PlainText);
        QCOMPARE(caption->text(), text);
    }
}

// The class has Q_OBJECT and is defined in a source file, so its moc code must be included after
// the definition, as is done below.
VU_TEST_MAIN(TestClassicServerText)
#include "tst_classicservertext.moc"

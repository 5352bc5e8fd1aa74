/*
 * Builds pages, in most cases feeds them screen descriptions through renderUi, and checks the
 * outcome from outside: inner widgets are looked up by object name through PageProbe, and outgoing
 * signals are counted with QSignalSpy. Spies are created once the set-up is done, so their counts
 * cover just the step under test. Many tests emit a field's own focusIn signal instead of moving
 * the focus, which spares them a shown window. Those that depend on real focus, layout or painting
 * show the page and wait until it is exposed. The current field, set by focus or by a dropdown
 * click, is the state that links the title, help and key tests.
 */
#include "classic/ClassicApplicationWidget.h"
#include "base/ElidedLabel.h"
#include "base/StyleManager.h"
#include "classic/PaintedDropShadow.h"
#include "classic/RingMenuWidget.h"
#include "classic/VuFieldWidget.h"

#include "FormDescription.h"
#include "PageProbe.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QComboBox>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QtTest>

#include <algorithm>

using vutest::extents;
using vutest::field;
using vutest::fixture;
using vutest::PageProbe;
using vutest::screen;
using vutest::stringProperty;

namespace {

// A page holding one screen of id 1 whose fields "name" (help address of its own) and
// "code" are open for input.
QByteArray inputScreen(const QByteArray& title, const QByteArray& help)
{
    // The title property is written even when the title is empty, while an empty help address
    // leaves its property out altogether.
    QByteArray properties = extents(0, 0, 80, 3) + stringProperty("windowTitle", title);
    if (!help.isEmpty())
        properties += stringProperty("propHelpUrl", help);
    // The two fields sit on different rows, 0 and 1, at the same column, so they do not overlap.
    // The repaint test needs this: painting one must not have to touch the other.
    return screen(properties,
                  field("row=\"0\" column=\"10\" colspan=\"10\"", "name")
                      + field("row=\"1\" column=\"10\" colspan=\"10\"", "code"));
}

// Makes a rendered field editable and returns it, or null when the screen has no field of that
// name. Tests that want a current field go through here, because a read-only field that gets the
// focus switches the page but does not become current.
VuFieldWidget* openField(ClassicApplicationWidget& page, int screenId, const QString& name)
{
    VuFieldWidget* found = page.getField(screenId, name);
    if (found) {
        found->setReadOnly(false);
        found->setDisplayAttributes(0, VuFieldWidget::VUGUI_CHAR);
    }
    return found;
}

} // namespace

// QtTest finds the slots by name: one ending in _data supplies the rows for the slot with the same
// name before the suffix, so the two have to be renamed together. The tested slot then runs once
// for each row.
class TestClassicApplicationWidget : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void constructionBuildsTheTree();
    void soloPageHasNoDetachButton_data();
    void soloPageHasNoDetachButton();
    void helpKeyOfTheRingMenu_data();
    void helpKeyOfTheRingMenu();
    void titleJoinsScreenAndApplication_data();
    void titleJoinsScreenAndApplication();
    void popupTitleChangesOnlyItsLabel();
    void longTitleLeavesThePageNarrow_data();
    void longTitleLeavesThePageNarrow();
    void helpAddressFallsBack_data();
    void helpAddressFallsBack();
    void focusedFieldSwitchesPageAndBecomesCurrent();
    void readOnlyFieldDoesNotBecomeCurrent();
    void fieldSignalsReachThePage();
    void errorCloseHidesTheErrorLine();
    void pageDeletedWhileFocusingIsLeftAlone();
    void shadowLooksAsTheEffectDid_data();
    void shadowLooksAsTheEffectDid();
    void repaintInsideThePageLeavesTheRestAlone();
};

// QtTest calls this after every test function and every data row, also after a failed one. The
// display name belongs to the whole application and ends up in window titles, so a name left over
// from one row would leak into the next.
void TestClassicApplicationWidget::cleanup()
{
    QGuiApplication::setApplicationDisplayName(QString());
}

void TestClassicApplicationWidget::constructionBuildsTheTree()
{
    QWidget parent;
    // The page belongs to the parent widget on the stack and is deleted with it, so there is no
    // delete here. Having a parent is also what makes it count as attached; the pages built
    // without one in soloPageHasNoDetachButton report the opposite.
    auto* page = new ClassicApplicationWidget(3, QStringLiteral("Student Records"), false, &parent);
    PageProbe probe(page);

    QVERIFY(page->isAttached());
    QCOMPARE(page->windowId(), 3u);
    // The acronym takes the initials of the name: "Student Records" gives "SR".
    QCOMPARE(page->acronym(), QStringLiteral("SR"));
    // The name given to the constructor is not the title, which stays empty until setTitle is
    // called.
    QCOMPARE(page->title(), QString());
    QVERIFY(!page->isSoloApp());
    QCOMPARE(page->overlayMode(), 0);
    QCOMPARE(page->keyboardMode(), ClassicApplicationWidget::RingMenuMode);

    QStackedLayout* overlay = page->overlayLayout();
    QCOMPARE(page->layout(), overlay);
    // StackAll keeps all layers of the overlay visible together, where the default mode would show
    // just the current one.
    QCOMPARE(overlay->stackingMode(), QStackedLayout::StackAll);
    QCOMPARE(overlay->widget(0)->objectName(), QStringLiteral("ClassicApplicationWidget"));
    QCOMPARE(overlay->widget(0)->windowTitle(), QStringLiteral("Form"));

    // These object names are the keys by which the tests find the widgets, so renaming one in the
    // page breaks lookups here. The name doubles as the failure message and tells which widget is
    // absent.
    for (const char* name :
         { "contentBar",      "formTitle",    "detachButton",  "helpButton",     "ringMenu",
           "scrollArea",      "scrollLayout", "pageContainer", "formBar",        "pageButtonBox",
           "resultSetButton", "tablesCombo",  "prevButton",    "rowStatusLabel", "nextButton",
           "pageStack",       "statusStack",  "errorPanel",    "errorIcon",      "errorLabel",
           "errorClose",      "statusPanel",  "statusIcon",    "statusLabel",    "blankStatusPanel" })
        QVERIFY2(probe.named(QString::fromLatin1(name)), name);
    QVERIFY(qobject_cast<RingMenuWidget*>(probe.named(QStringLiteral("ringMenu"))));
    QCOMPARE(probe.named(QStringLiteral("detachButton"))->toolTip(), QStringLiteral("Detach/Attach Window"));
    QCOMPARE(probe.named(QStringLiteral("helpButton"))->toolTip(), QStringLiteral("Help"));
    QCOMPARE(probe.named<QLabel>(QStringLiteral("rowStatusLabel"))->text(), QStringLiteral("0 of 0"));
    QCOMPARE(probe.named<QLabel>(QStringLiteral("errorLabel"))->text(),
             QStringLiteral("Something has gone wrong! Press [CTRL+W] for more information."));
    QCOMPARE(probe.named<QComboBox>(QStringLiteral("tablesCombo"))->count(), 0);

    // isHidden asks for the widget's own hidden flag, which has a meaning even though this page is
    // never shown. isVisible would be false for all its children and prove nothing.
    for (const char* hidden : { "pageContainer", "formBar", "statusPanel", "errorPanel", "helpButton" })
        QVERIFY2(probe.named(QString::fromLatin1(hidden))->isHidden(), hidden);
    // The shadow is a widget of its own and not a graphics effect on the container. An effect has
    // its whole source widget rendered again when something inside changes, which
    // repaintInsideThePageLeavesTheRestAlone rules out.
    QVERIFY(!probe.named(QStringLiteral("pageContainer"))->graphicsEffect());
    auto* shadow = probe.named<PaintedDropShadow>(QStringLiteral("pageContainerShadow"));
    QVERIFY(shadow);
    // shadowLooksAsTheEffectDid gives its reference effect the same radius, colour and offset, so
    // a change to these values has to be made there as well.
    QCOMPARE(shadow->blurRadius(), 4.0);
    QCOMPARE(shadow->color(), QColor(0, 0, 0, 50));
    QCOMPARE(shadow->offset(), QPoint(2, 2));
    QVERIFY(shadow->isHidden());

    // One page and its button from the start.
    QCOMPARE(page->pageBreaks(), QList<int> { 0 });
    QCOMPARE(probe.pageStack()->count(), 1);
    QCOMPARE(probe.pageStack()->widget(0)->objectName(), QStringLiteral("pageContents"));
    QCOMPARE(page->findChildren<QPushButton*>(QStringLiteral("formPageButton")).size(), 1);
    QCOMPARE(page->highlightTimer()->interval(), 200);
    QVERIFY(page->highlightTimer()->isSingleShot());
}

void TestClassicApplicationWidget::soloPageHasNoDetachButton_data()
{
    QTest::addColumn<bool>("solo");
    QTest::newRow("a solo page cannot be detached") << true;
    QTest::newRow("another page detaches from its button") << false;
}

void TestClassicApplicationWidget::soloPageHasNoDetachButton()
{
    QFETCH(bool, solo);
    ClassicApplicationWidget page(1, QStringLiteral("Grades"), solo);
    PageProbe probe(&page);
    QCOMPARE(page.isSoloApp(), solo);
    // Without a parent the page is not attached, whether solo or not.
    QVERIFY(!page.isAttached());
    auto* detach = probe.named<QPushButton>(QStringLiteral("detachButton"));
    QCOMPARE(detach->isHidden(), solo);

    QSignalSpy detachClicked(&page, &TaskPageWidget::detachClicked);
    detach->click();
    // click() also works on a hidden button, so the solo row shows that hiding is not all that
    // happens: even a click from code sends no signal.
    QCOMPARE(detachClicked.size(), solo ? 0 : 1);
}

// Opening the help takes both conditions, a solo page and a help address. One row has both, and
// the other two each drop one of them.
void TestClassicApplicationWidget::helpKeyOfTheRingMenu_data()
{
    QTest::addColumn<bool>("solo");
    QTest::addColumn<QByteArray>("help");
    QTest::addColumn<bool>("opensHelp");

    QTest::newRow("a solo page with a help address opens the help")
        << true << QByteArray("https://help.example.edu/g") << true;
    QTest::newRow("a solo page without a help address sends the key") << true << QByteArray() << false;
    QTest::newRow("another page sends the key") << false << QByteArray("https://help.example.edu/g") << false;
}

void TestClassicApplicationWidget::helpKeyOfTheRingMenu()
{
    QFETCH(bool, solo);
    QFETCH(QByteArray, help);
    QFETCH(bool, opensHelp);

    ClassicApplicationWidget page(1, QStringLiteral("Grades"), solo);
    QVERIFY(page.renderUi(inputScreen("Grades", help), 1, false, -1, -1));
    auto* ring = page.findChild<RingMenuWidget*>(QStringLiteral("ringMenu"));
    QSignalSpy helpRequested(&page, &ClassicApplicationWidget::helpRequested);
    QSignalSpy keyPressed(&page, &ClassicApplicationWidget::ringMenuKeyPressed);

    // Key 2020 goes one way or the other: the page either asks for help or passes the key on, and
    // the two counts add up to 1 in each row.
    emit ring->itemTriggered(false, 2020);
    QCOMPARE(helpRequested.size(), opensHelp ? 1 : 0);
    QCOMPARE(keyPressed.size(), opensHelp ? 0 : 1);
    // A key signal carries a third argument, the current field. mid(0, 2) cuts it off so that the
    // flag and the key can be compared as plain values.
    if (opensHelp)
        QCOMPARE(helpRequested.first().first().toString(), QString::fromLatin1(help));
    else
        QCOMPARE(keyPressed.first().mid(0, 2), (QVariantList { false, 2020 }));

    // Any other key goes to the session, with the current field.
    emit ring->itemTriggered(true, 3);
    // last() is used because the number of earlier signals depends on the row: this is the first
    // key signal if 2020 opened the help, and the second if it was passed on.
    QCOMPARE(keyPressed.last().mid(0, 2), (QVariantList { true, 3 }));
    // No field has had the focus yet, so the current field sent along is null.
    QCOMPARE(keyPressed.last().at(2).value<VuFieldWidget*>(), nullptr);
}

void TestClassicApplicationWidget::titleJoinsScreenAndApplication_data()
{
    QTest::addColumn<QByteArray>("screenTitle");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<bool>("withCurrentField");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("windowTitle");

    // The label joins title and screen title, "Registry - Enrolment", and the window title appends
    // the display name to that.
    QTest::newRow("T with screen title S and display name D")
        << QByteArray("Enrolment") << "Quenmark VU" << true << "Registry - Enrolment"
        << "Registry - Enrolment - Quenmark VU";
    QTest::newRow("the last screen's title without a current field")
        << QByteArray("Enrolment") << "Quenmark VU" << false << "Registry - Enrolment"
        << "Registry - Enrolment - Quenmark VU";
    // With neither a screen title nor a display name the label shows the bare title, with no
    // dangling separator, and the window title stays empty.
    QTest::newRow("T alone without a screen title") << QByteArray() << QString() << false << "Registry" << QString();
}

void TestClassicApplicationWidget::titleJoinsScreenAndApplication()
{
    QFETCH(QByteArray, screenTitle);
    QFETCH(QString, displayName);
    QFETCH(bool, withCurrentField);
    QFETCH(QString, shown);
    QFETCH(QString, windowTitle);

    QGuiApplication::setApplicationDisplayName(displayName);
    ClassicApplicationWidget page(1, QStringLiteral("Registry"), false);
    PageProbe probe(&page);
    QVERIFY(page.renderUi(inputScreen(screenTitle, QByteArray()), 1, false, -1, -1));
    if (withCurrentField) {
        // A later screen with another title must not hide the current field's own one.
        VuFieldWidget* name = openField(page, 1, QStringLiteral("name"));
        // Emitting the signal by hand is enough to make the field current, since openField has
        // made it writable.
        emit name->focusIn();
        QCOMPARE(page.currentField(), name);
        QVERIFY(page.renderUi(screen(extents(0, 5, 80, 2) + stringProperty("windowTitle", "Other"), QByteArray()), 2,
                              false, -1, -1));
    }

    QSignalSpy titleChanged(&page, &TaskPageWidget::titleChanged);
    page.setTitle(0, QStringLiteral("Registry"));
    QCOMPARE(titleChanged.size(), 1);
    // The signal and title() carry the bare title as it was set; the joined text appears just in
    // the label and the window title.
    QCOMPARE(titleChanged.first().first().toString(), QStringLiteral("Registry"));
    QCOMPARE(page.title(), QStringLiteral("Registry"));
    QCOMPARE(probe.named<QLabel>(QStringLiteral("formTitle"))->text(), shown);
    if (!windowTitle.isEmpty())
        QCOMPARE(page.windowTitle(), windowTitle);
    else
        QCOMPARE(page.windowTitle(), QString());
}

// The long rows cover two cases: words with spaces, where a line could be broken, and a single
// unbroken word, where it could not. The numbers are padded to four digits, from word0000 to
// word0349, so the words are equally long.
void TestClassicApplicationWidget::longTitleLeavesThePageNarrow_data()
{
    QTest::addColumn<QString>("title");
    QStringList words;
    for (int i = 0; i < 350; ++i)
        words << QStringLiteral("word%1").arg(i, 4, 10, QLatin1Char('0'));
    QTest::newRow("a short title shows whole") << QStringLiteral("Registry");
    QTest::newRow("3,500 characters") << words.join(QLatin1Char(' '));
    QTest::newRow("one word of 3,500 characters") << QString(3500, QLatin1Char('x'));
}

void TestClassicApplicationWidget::longTitleLeavesThePageNarrow()
{
    QFETCH(QString, title);
    ClassicApplicationWidget page(1, QStringLiteral("Registry"), false);
    PageProbe probe(&page);
    QVERIFY(page.renderUi(inputScreen(QByteArray(), QByteArray()), 1, false, -1, -1));
    // Measured after rendering, because the screen's fields may add to the minimum width, and
    // before the title is set, so that the title is the one thing that can change it.
    const int narrowest = page.minimumSizeHint().width();
    page.setTitle(0, title);
    // The title does not widen the page: it is shortened to the page's width.
    QCOMPARE(page.minimumSizeHint().width(), narrowest);
    // What fits depends on the label's real width, which the layout settles once the page has a
    // size and is shown.
    page.resize(800, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto* label = probe.named<ElidedLabel>(QStringLiteral("formTitle"));
    QVERIFY(label);
    // text() keeps the full title; elidedText() is the shortened form.
    QCOMPARE(label->text(), title);
    // The limit of 100 just separates "Registry", with 8 characters, from the long rows.
    if (title.size() < 100) {
        QCOMPARE(label->elidedText(), title);
    } else {
        // U+2026 is the single ellipsis character, not three dots.
        QVERIFY(label->elidedText().endsWith(QChar(0x2026)));
        QVERIFY(label->width() <= page.width());
    }
}

// The first argument of setTitle is a screen id. If that screen is a popup with a title label, the
// text goes there and the page's own title and signal are left alone; otherwise it is handled as
// the page's title.
void TestClassicApplicationWidget::popupTitleChangesOnlyItsLabel()
{
    ClassicApplicationWidget page(1, QStringLiteral("Registry"), false);
    PageProbe probe(&page);
    page.setTitle(0, QStringLiteral("Registry"));
    // Two popups are open at once: 7 from a fixture that has a title bar, and 8 built from bare
    // extents without one. Both are needed to show that the id picks the target and not merely the
    // presence of some popup label.
    QVERIFY(page.renderUi(fixture(QStringLiteral("popup_info")), 7, true, -1, -1));
    QVERIFY(page.renderUi(screen(extents(0, 20, 10, 2), QByteArray()), 8, true, -1, -1));

    QSignalSpy titleChanged(&page, &TaskPageWidget::titleChanged);
    page.setTitle(7, QStringLiteral("Withdraw?"));
    QCOMPARE(probe.named<QLabel>(QStringLiteral("popupTitleLabel"))->text(), QStringLiteral("Withdraw?"));
    QCOMPARE(page.title(), QStringLiteral("Registry"));
    QCOMPARE(titleChanged.size(), 0);

    // A popup without a title bar: the text becomes the page's title.
    page.setTitle(8, QStringLiteral("Registry 2"));
    QCOMPARE(page.title(), QStringLiteral("Registry 2"));
    QCOMPARE(titleChanged.size(), 1);
    QCOMPARE(probe.named<QLabel>(QStringLiteral("popupTitleLabel"))->text(), QStringLiteral("Withdraw?"));
}

// The rows follow the order of preference: the current field's own address, then that of its
// screen, then the one the page holds, and at last an empty text.
void TestClassicApplicationWidget::helpAddressFallsBack_data()
{
    QTest::addColumn<QByteArray>("screenHelp");
    QTest::addColumn<QString>("fieldHelp");
    QTest::addColumn<bool>("withCurrentField");
    QTest::addColumn<QString>("requested");

    QTest::newRow("nothing to offer gives an empty address") << QByteArray() << QString() << false << QString();
    QTest::newRow("the page's address without a current field")
        << QByteArray("https://help.example.edu/s") << QString() << false << "https://help.example.edu/s";
    QTest::newRow("the current field's screen address")
        << QByteArray("https://help.example.edu/s") << QString() << true << "https://help.example.edu/s";
    QTest::newRow("the current field's own address first")
        << QByteArray("https://help.example.edu/s") << "https://help.example.edu/f" << true
        << "https://help.example.edu/f";
}

void TestClassicApplicationWidget::helpAddressFallsBack()
{
    QFETCH(QByteArray, screenHelp);
    QFETCH(QString, fieldHelp);
    QFETCH(bool, withCurrentField);
    QFETCH(QString, requested);

    ClassicApplicationWidget page(1, QStringLiteral("Registry"), false);
    PageProbe probe(&page);
    QVERIFY(page.renderUi(inputScreen("Enrolment", screenHelp), 1, false, -1, -1));
    // The help button shows just when the screen brought an address.
    QCOMPARE(probe.named(QStringLiteral("helpButton"))->isHidden(), screenHelp.isEmpty());
    if (withCurrentField) {
        VuFieldWidget* name = openField(page, 1, QStringLiteral("name"));
        // An empty text leaves the field without an address of its own, so the request has to fall
        // back to its screen's.
        name->setPropHelpUrl(fieldHelp);
        emit name->focusIn();
        // A later screen without help keeps the page's address.
        QVERIFY(page.renderUi(screen(extents(0, 5, 80, 2), QByteArray()), 2, false, -1, -1));
    }

    QSignalSpy helpRequested(&page, &ClassicApplicationWidget::helpRequested);
    // In the row without any address the button is hidden, but click() still triggers it. The
    // signal is then sent with an empty address and not held back.
    probe.named<QPushButton>(QStringLiteral("helpButton"))->click();
    QCOMPARE(helpRequested.size(), 1);
    QCOMPARE(helpRequested.first().first().toString(), requested);
}

// Goes through the whole focus path with real focus events: the page holding the field comes to
// the front, the field becomes current, and a later key from the ring menu hands the focus back to
// it.
void TestClassicApplicationWidget::focusedFieldSwitchesPageAndBecomesCurrent()
{
    ClassicApplicationWidget page(1, QStringLiteral("Registry"), false);
    PageProbe probe(&page);
    page.resize(700, 300);
    QVERIFY(page.renderUi(fixture(QStringLiteral("screen_twopage")), 7, false, -1, -1));
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    VuFieldWidget* second = openField(page, 7, QStringLiteral("second_page_field"));
    second->setData(QStringLiteral("B"));
    auto* editor = second->findChild<QLineEdit*>(QStringLiteral("fieldLineEdit"));
    QVERIFY(editor);
    // Typing marks the field as modified, which gives the later check something to see: becoming
    // current clears that mark.
    QTest::keyClicks(editor, QStringLiteral("+"));
    QVERIFY(second->isModified());

    QSignalSpy focusChanged(&page, &ClassicApplicationWidget::fieldFocusChanged);
    second->setFocus();
    // Focus changes may arrive through the event loop, so the check is repeated until it holds or
    // times out.
    QTRY_COMPARE(page.currentField(), second);
    QCOMPARE(focusChanged.size(), 1);
    // The signal carries the field left and the field entered. Nothing was current before, so the
    // first is null.
    QCOMPARE(focusChanged.first().at(0).value<VuFieldWidget*>(), nullptr);
    QCOMPARE(focusChanged.first().at(1).value<VuFieldWidget*>(), second);
    QVERIFY(!second->isModified());
    QCOMPARE(probe.pageStack()->currentIndex(), 1);
    QVERIFY(page.findChildren<QPushButton*>(QStringLiteral("formPageButton")).at(1)->isChecked());

    // Scrolled into view.
    auto* scroll = probe.named<QScrollArea>(QStringLiteral("scrollArea"));
    // The field's rectangle is translated into the viewport's coordinates, where the visible part
    // is the viewport's own rect. Touching it is enough; the field need not be wholly in view.
    const QRect inView = QRect(second->mapTo(scroll->viewport(), QPoint(0, 0)), second->size());
    QVERIFY(scroll->viewport()->rect().intersects(inView));

    // Focus coming back to the current field reports nothing new.
    emit second->focusIn();
    QCOMPARE(focusChanged.size(), 1);

    // A ring-menu choice goes out with the current field, which gets the focus back.
    auto* ring = probe.named<RingMenuWidget>(QStringLiteral("ringMenu"));
    // The focus has to leave the field first, or its return after the key could not be told from
    // never having left.
    ring->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(!second->isAncestorOf(QApplication::focusWidget()));
    QSignalSpy keyPressed(&page, &ClassicApplicationWidget::ringMenuKeyPressed);
    emit ring->itemTriggered(false, 2001);
    QCOMPARE(keyPressed.size(), 1);
    QCOMPARE(keyPressed.first().at(2).value<VuFieldWidget*>(), second);
    // The focus rests on an editor inside the field, so the question is whether the field is an
    // ancestor of the focused widget, not whether it is that widget.
    QTRY_VERIFY(second->isAncestorOf(QApplication::focusWidget()));
}

// Focus on a read-only field still brings its page to the front and is still reported through
// fieldFocusChanged. The one thing withheld is the role of current field, which stays null.
void TestClassicApplicationWidget::readOnlyFieldDoesNotBecomeCurrent()
{
    ClassicApplicationWidget page(1, QStringLiteral("Registry"), false);
    PageProbe probe(&page);
    QVERIFY(page.renderUi(fixture(QStringLiteral("screen_twopage")), 7, false, -1, -1));
    VuFieldWidget* second = page.getField(7, QStringLiteral("second_page_field"));
    QVERIFY(second->isReadOnly());

    QSignalSpy focusChanged(&page, &ClassicApplicationWidget::fieldFocusChanged);
    emit second->focusIn();
    QCOMPARE(probe.pageStack()->currentIndex(), 1);
    QCOMPARE(focusChanged.size(), 1);
    QVERIFY(!page.currentField());
}

void TestClassicApplicationWidget::fieldSignalsReachThePage()
{
    ClassicApplicationWidget page(1, QStringLiteral("Registry"), false);
    QVERIFY(page.renderUi(inputScreen("Enrolment", QByteArray()), 1, false, -1, -1));
    VuFieldWidget* name = openField(page, 1, QStringLiteral("name"));
    VuFieldWidget* code = openField(page, 1, QStringLiteral("code"));

    QSignalSpy dropdown(&page, &ClassicApplicationWidget::fieldDropdownClicked);
    QSignalSpy idSec(&page, &ClassicApplicationWidget::idSecButtonClicked);
    QSignalSpy button(&page, &ClassicApplicationWidget::buttonFieldClicked);

    // A dropdown click makes its field current. The signal carries the previous current field
    // first, here null, and then the clicked one.
    emit name->dropdownClicked();
    QCOMPARE(dropdown.size(), 1);
    QCOMPARE(dropdown.first().at(0).value<VuFieldWidget*>(), nullptr);
    QCOMPARE(dropdown.first().at(1).value<VuFieldWidget*>(), name);
    QCOMPARE(page.currentField(), name);

    // A button click does not move the current field: the signal names "name" as current and
    // "code" as clicked, and "name" stays current afterwards.
    emit code->buttonClicked();
    QCOMPARE(button.size(), 1);
    QCOMPARE(button.first().at(0).value<VuFieldWidget*>(), name);
    QCOMPARE(button.first().at(1).value<VuFieldWidget*>(), code);
    QCOMPARE(page.currentField(), name);

    // Here the first argument is the clicked field itself, not the current one as in the two
    // signals above.
    emit code->idSecClicked();
    QCOMPARE(idSec.size(), 1);
    QCOMPARE(idSec.first().at(0).value<VuFieldWidget*>(), code);
}

void TestClassicApplicationWidget::errorCloseHidesTheErrorLine()
{
    ClassicApplicationWidget page(1, QStringLiteral("Registry"), false);
    PageProbe probe(&page);
    auto* panel = probe.named(QStringLiteral("errorPanel"));
    auto* label = probe.named<QLabel>(QStringLiteral("errorLabel"));
    // The panel is shown directly, without an error from a session. The label already holds its
    // default text from construction, so finding it empty later proves that closing clears it.
    panel->show();
    probe.named<QPushButton>(QStringLiteral("errorClose"))->click();
    QVERIFY(panel->isHidden());
    QCOMPARE(label->text(), QString());
}

void TestClassicApplicationWidget::pageDeletedWhileFocusingIsLeftAlone()
{
    // Focusing lets pending events run first; one of them may delete the page (its session
    // ended), and the page must not be touched after that.
    QPointer<ClassicApplicationWidget> page = new ClassicApplicationWidget(1, QStringLiteral("App"), false);
    page->renderUi(inputScreen("Screen", QByteArray()), 1, false, -1, -1);
    QVERIFY(openField(*page, 1, QStringLiteral("name")));
    QObject context;
    // A queued call waits for the event loop and does not run here. It fires when setFocusOnField
    // lets pending events through, so the page disappears in the middle of its own method.
    QMetaObject::invokeMethod(
        &context, [&page] { delete page.data(); }, Qt::QueuedConnection);
    page->setFocusOnField(1, QStringLiteral("name"));
    // No other step after queuing handles events, so a null pointer here shows that the deletion
    // happened inside the call and that the call returned all the same.
    QVERIFY(!page);
}

VU_TEST_MAIN(TestClassicApplicationWidget)
namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    int count = 0;

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // False lets the event go on to the widget, so counting does not stop it from painting.
        return false;
    }
};

// Takes the application's style sheet away again.
struct UnstyleLater
{
    static void cleanup(QObject*) { qApp->setStyleSheet(QString()); }
};

// Where two pictures differ by more than tolerance in any channel, outside skipped: the
// first such pixel, or an empty text.
QString differenceOver(const QImage& one, const QImage& other, int tolerance, const QRect& skipped = QRect())
{
    // Converting both to the same format makes the channels comparable, whatever format each
    // picture was grabbed in.
    const QImage a = one.convertToFormat(QImage::Format_ARGB32);
    const QImage b = other.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (skipped.contains(x, y))
                continue;
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // The worst channel decides. With a tolerance of 2, red 240 against 243 differs by 3
            // and is reported, while 240 against 242 passes.
            const int largest = std::max({ qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q)),
                                           qAbs(qBlue(p) - qBlue(q)), qAbs(qAlpha(p) - qAlpha(q)) });
            if (largest > tolerance) {
                return QStringLiteral("at %1,%2 of %3x%4: %5 against %6")
                    .arg(x)
                    .arg(y)
                    .arg(a.width())
                    .arg(a.height())
                    .arg(p, 8, 16)
                    .arg(q, 8, 16);
            }
        }
    }
    return QString();
}

} // namespace

void TestClassicApplicationWidget::shadowLooksAsTheEffectDid_data()
{
    QTest::addColumn<QString>("theme");
    QTest::newRow("light theme") << QStringLiteral("Default (Light)");
    QTest::newRow("dark theme") << QStringLiteral("Default (Dark)");
}

// Takes three pictures of the same area: with the painted shadow, with none, and with Qt's own
// drop shadow effect. The middle one shows that the effect leaves a mark at all; without it, two
// pictures lacking a shadow would match and pass.
void TestClassicApplicationWidget::shadowLooksAsTheEffectDid()
{
    QFETCH(QString, theme);
    // The page as the user sees it: under the application's style sheet.
    StyleManager::init();
    StyleManager::instance()->updateThemeName(theme);
    // Declared before the page and so destroyed after it: the style sheet is taken away once the
    // page is gone.
    const QScopedPointer<QObject, UnstyleLater> unstyle(qApp);
    ClassicApplicationWidget page(1, QStringLiteral("Registry"), false);
    PageProbe probe(&page);
    page.resize(900, 400);
    QVERIFY(page.renderUi(fixture(QStringLiteral("screen_twopage")), 7, false, -1, -1));
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The surrounding area is grabbed and not the container, because a shadow falls outside the
    // edges of the widget that casts it.
    QWidget* area = probe.named(QStringLiteral("scrollLayout"));
    QWidget* container = probe.named(QStringLiteral("pageContainer"));
    auto* painted = probe.named<PaintedDropShadow>(QStringLiteral("pageContainerShadow"));
    QVERIFY(painted->isVisible());
    const QImage withPainted = area->grab().toImage();

    // The painted shadow has to go before the next pictures, or it would add to the effect's and
    // appear in the picture meant to have none.
    painted->hide();
    const QImage without = area->grab().toImage();
    auto* effect = new QGraphicsDropShadowEffect;
    effect->setBlurRadius(4);
    effect->setColor(QColor(0, 0, 0, 50));
    effect->setOffset(2, 2);
    // The container takes ownership of the effect and deletes it.
    container->setGraphicsEffect(effect);
    const QImage withEffect = area->grab().toImage();

    QCOMPARE(withPainted.size(), withEffect.size());
    // The shadow is there to be compared...
    QVERIFY(!differenceOver(withEffect, without, 10).isEmpty());
    // ...and the painted one matches the effect's, but by the form bar: a plain panel, whose
    // inside the effect did not cast and whose frame lines it did.
    QWidget* bar = probe.named(QStringLiteral("formBar"));
    // The margin of 6 equals the blur radius of 4 plus the offset of 2, so the shadow cast around
    // the bar's edges is left out together with the bar.
    const QRect byTheBar = QRect(bar->mapTo(area, QPoint(0, 0)), bar->size()).adjusted(-6, -6, 6, 6);
    const QString difference = differenceOver(withPainted, withEffect, 2, byTheBar);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestClassicApplicationWidget::repaintInsideThePageLeavesTheRestAlone()
{
    ClassicApplicationWidget page(1, QStringLiteral("Registry"), false);
    page.resize(700, 300);
    QVERIFY(page.renderUi(inputScreen("Enrol", QByteArray()), 1, false, -1, -1));
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto* name = openField(page, 1, QStringLiteral("name"))->findChild<QLineEdit*>(QStringLiteral("fieldLineEdit"));
    auto* code = openField(page, 1, QStringLiteral("code"))->findChild<QLineEdit*>(QStringLiteral("fieldLineEdit"));
    QVERIFY(name && code);
    QTRY_VERIFY(name->isVisible() && code->isVisible());
    // Opening the fields and showing the page leave paint requests behind. They are worked off
    // before the counters are installed, or they would be counted as caused by the update below.
    QCoreApplication::processEvents();
    PaintCounter painted;
    code->installEventFilter(&painted);
    PaintCounter changed;
    name->installEventFilter(&changed);

    // A repaint of one field, as a caret blink or a keystroke asks for, paints that field...
    name->update();
    QTRY_VERIFY(changed.count > 0);
    // ...and not the rest of the page.
    QCoreApplication::processEvents();
    QCOMPARE(painted.count, 0);
}

#include "tst_classicapplicationwidget.moc"

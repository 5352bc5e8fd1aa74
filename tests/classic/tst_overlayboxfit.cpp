/*
 * Overlays of several kinds are shown on a real form page, and their boxes must stay within page
 * and screen, keep texts that fit untouched, and return to their natural size when a small page
 * grows. Page builds the form and turns a Texts value into the call its Kind needs; box() finds
 * the box, and stickingOut() and anyPartScrolls() examine it. Layout settles through the event
 * loop, so the tests wait until the window is exposed or active and process events before they
 * measure. Text widths depend on the fonts at hand, so sizes are compared with each other or with
 * the page.
 */
#include "base/StyleManager.h"
#include "classic/AbstractDraggableOverlay.h"
#include "classic/ClassicApplicationWidget.h"
#include "classic/PageOverlays.h"
#include "classic/TableLookupDialog.h"
#include "classic/VuFieldWidget.h"

#include "FormDescription.h"
#include "PictureBytes.h"
#include "support/AllocationMeter.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QtTest>

using vutest::pngOf;

namespace {

// Chooses the branch in Page::show(). Dialog and Selector use the same message and differ only in
// its type.
enum Kind
{
    Identity,
    Dialog,
    Selector,
    Pause,
    GridLookup,
    BlobEditor,
};

// What the server sends an overlay; an empty picture size sends no picture.
struct Texts
{
    // Each kind reads only the members it needs: a pause takes the prompt alone, a dialog or
    // selector the title, prompt and options.
    QString title;
    QString prompt;
    QStringList options;
    // A default QSize is -1 x -1 and so not valid, which is why {} in the tables below means no
    // picture.
    QSize picture;
    // The permitted persons of an identity overlay, or the second column of a grid lookup, one row
    // per name.
    QStringList names;
};

// Numbers the copies, so words("Title", 3) gives "Title0 Title1 Title2". With a line break as
// separator, the count sets the number of lines.
QString words(const char* word, int count, const QString& separator = QStringLiteral(" "))
{
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << QString::fromLatin1(word) + QString::number(i);
    return parts.join(separator);
}

// Puts the given text in place of one option: options(3, 1, text) gives "Option 0", the text,
// "Option 2". The default of -1 matches no position, so all stay short.
QStringList options(int count, int longOne = -1, const QString& text = QString())
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << (i == longOne ? text : QStringLiteral("Option %1").arg(i));
    return list;
}

// The texts travel as Latin-1 bytes. Characters outside that set would be lost, so test texts have
// to keep to it.
std::string latin1(const QString& text)
{
    return text.toLatin1().toStdString();
}

// A cleanup handler for QScopedPointer that does not delete the application it is given, but
// clears its style sheet. This runs even when a failed check leaves the test early, so the theme
// does not reach later tests.
struct UnstyleLater
{
    static void cleanup(QObject*) { qApp->setStyleSheet(QString()); }
};

// A shown form page of a given size with one screen of two fields.
struct Page
{
    ClassicApplicationWidget page { 0, QStringLiteral("Registry"), false };

    // The size is set before the form is rendered and shown, so the first layout already works
    // with the room the test asks for.
    explicit Page(QSize size)
    {
        page.resize(size);
        page.renderUi(vutest::screen(vutest::extents(0, 0, 80, 3),
                                     vutest::field("row=\"0\" column=\"10\" colspan=\"10\"", "name")
                                         + vutest::field("row=\"1\" column=\"10\" colspan=\"10\"", "code")),
                      1, false, -1, -1);
        page.show();
    }

    void show(Kind kind, const Texts& texts)
    {
        switch (kind) {
        case Identity: {
            Pb::IdSec message;
            message.set_title(latin1(texts.title));
            // The image field is left unset when there is no picture, instead of being sent with
            // no bytes.
            if (texts.picture.isValid())
                message.set_image(pngOf(texts.picture).toStdString());
            for (const QString& name : texts.names) {
                auto* person = message.add_permitted_person();
                person->set_name(latin1(name));
                // Every person gets the same category and permission; the names are the only thing
                // the tests vary.
                auto* category = person->add_category();
                category->set_name("Grades");
                category->add_permission("view");
            }
            page.showIdSecurity(message);
            break;
        }
        case Dialog:
        case Selector: {
            Pb::Dialog message;
            message.set_type(kind == Dialog ? 1 : 2);
            message.set_title(latin1(texts.title));
            message.set_prompt(latin1(texts.prompt));
            message.set_allow_cancel(true);
            for (int i = 0; i < texts.options.size(); ++i) {
                auto* option = message.add_option();
                option->set_text(latin1(texts.options.at(i)));
                // Keys run from a to z and then start again, so option 26 has the key of option 0.
                // Lists of 300 or 500 options therefore hold repeated keys, which is fine for
                // tests that only measure.
                option->set_key('a' + i % 26);
            }
            page.showDialog(message);
            break;
        }
        case Pause:
            page.showPausePopup(texts.prompt);
            break;
        case GridLookup: {
            auto* model = new QStandardItemModel(texts.names.size(), 2);
            model->setHorizontalHeaderLabels({ QStringLiteral("Id"), QStringLiteral("Name") });
            for (int row = 0; row < texts.names.size(); ++row) {
                model->setItem(row, 0, new QStandardItem(QString::number(row)));
                model->setItem(row, 1, new QStandardItem(texts.names.at(row)));
            }
            page.gridLookup(texts.title, model, {});
            break;
        }
        case BlobEditor:
            // This kind has no prompt of its own; the member carries the long text to be edited.
            page.editBlob(1, QStringLiteral("code"), false, texts.prompt);
            break;
        }
    }

    QWidget* overlay() const { return page.overlays()->overlay(); }
    // A draggable overlay hands out its box through widget(); in the others it is the child named
    // "dialogBox". With no overlay up the cast gives null, and so does the second branch.
    QWidget* box() const
    {
        if (auto* draggable = qobject_cast<AbstractDraggableOverlay*>(overlay()))
            return draggable->widget();
        return overlay() ? overlay()->findChild<QWidget*>(QStringLiteral("dialogBox")) : nullptr;
    }
};

// The widgets of the box that reach past it without a scroll area (under the box) that
// shows them in part, by name and place.
QStringList stickingOut(QWidget* box)
{
    QStringList out;
    for (QWidget* widget : box->findChildren<QWidget*>()) {
        // Asks whether the widget would show if the box did, so parts hidden on purpose are left
        // out.
        if (!widget->isVisibleTo(box))
            continue;
        bool scrolled = false;
        // Climbs from the parent towards the box until it meets a scroll area. An area that is the
        // widget's direct parent does not count: such a child, the viewport for one, is a part of
        // the area itself and has to fit. Content sits one level deeper, inside the viewport, and
        // may be larger.
        for (QWidget* up = widget->parentWidget(); up && up != box && !scrolled; up = up->parentWidget())
            scrolled = qobject_cast<QAbstractScrollArea*>(up) && widget->parentWidget() != up;
        // The place is worked out in the coordinates of the box. In a box 300 wide, a widget at x
        // 250 with a width of 80 ends at 330 and is reported.
        const QRect place(widget->mapTo(box, QPoint(0, 0)), widget->size());
        if (!scrolled && !box->rect().contains(place))
            out << QStringLiteral("%1 at %2,%3 %4x%5")
                       .arg(widget->objectName())
                       .arg(place.x())
                       .arg(place.y())
                       .arg(place.width())
                       .arg(place.height());
    }
    return out;
}

// True when the fitting put a part of the box in a scroll area of its own.
bool anyPartScrolls(QWidget* box)
{
    // Goes by object names ending in "Scroll". Tables are not QScrollArea objects, so their own
    // scrolling is not taken for a sign of fitting.
    return !box->findChildren<QScrollArea*>(QRegularExpression(QStringLiteral("Scroll$"))).isEmpty();
}

// The part of the screen left over by panels and task bars, which can be smaller than the page.
QSize screenSize(QWidget* widget)
{
    return widget->screen()->availableGeometry().size();
}

} // namespace

// The test table stores its values as QVariant, so both types must be known to the meta-type
// system before addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Texts)

class TestOverlayBoxFit : public QObject
{
    Q_OBJECT
private slots:
    void boxStaysWithinThePage_data();
    void boxStaysWithinThePage();
    void longIdentityTitleCostsNoMoreThanThePage();
    void textsThatFitAreLeftAsMade_data();
    void textsThatFitAreLeftAsMade();
    void boxComesBackWhenThePageGrows_data();
    void boxComesBackWhenThePageGrows();
    void fittedDialogKeepsItsFocusButton_data();
    void fittedDialogKeepsItsFocusButton();
};

void TestOverlayBoxFit::boxStaysWithinThePage_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QSize>("pageSize");
    QTest::addColumn<Texts>("texts");
    const QSize page(760, 560);
    const QSize small(420, 300);
    // The closing x keeps the blanks inside the text, so they count towards its width although
    // there is almost nothing to see.
    const QString blanks = QString(3500, QLatin1Char(' ')) + QLatin1Char('x');
    // A single word has no place to break, so wrapping at spaces cannot make it narrower.
    const QString word = QString(20000, QLatin1Char('w'));
    // This one tests the height: every line is short, but there are 5,000 of them.
    const QString lines = words("line", 5000, QStringLiteral("\n"));
    QTest::newRow("identity, a title of 3,500 blanks") << Identity << page << Texts { blanks, {}, {}, {}, { "Ann" } };
    QTest::newRow("identity, a long title on a small page")
        << Identity << small << Texts { words("Title", 300), {}, {}, {}, { "Ann" } };
    QTest::newRow("identity, a picture of 4000 x 3000")
        << Identity << page << Texts { "Ann", {}, {}, QSize(4000, 3000), { "Ann" } };
    QTest::newRow("identity, long names") << Identity << small << Texts { "Ann", {}, {}, {}, { word, lines } };
    QTest::newRow("dialog, a long title and prompt")
        << Dialog << page << Texts { words("Title", 300), words("prompt", 2000), options(3), {}, {} };
    QTest::newRow("dialog, a prompt of 5,000 lines") << Dialog << page << Texts { "Q", lines, options(2), {}, {} };
    QTest::newRow("dialog, one word of 20,000 letters") << Dialog << small << Texts { word, word, options(2), {}, {} };
    QTest::newRow("dialog, 300 options") << Dialog << page << Texts { "Q", "Which?", options(300), {}, {} };
    QTest::newRow("dialog, an option of 20,000 letters")
        << Dialog << small << Texts { "Q", "Which?", options(3, 1, word), {}, {} };
    QTest::newRow("selector, long title, prompt and option")
        << Selector << page << Texts { blanks, lines, options(5, 2, word), {}, {} };
    QTest::newRow("selector, 500 options on a small page")
        << Selector << small << Texts { "Q", "Which?", options(500), {}, {} };
    QTest::newRow("pause, 5,000 lines") << Pause << page << Texts { {}, lines, {}, {}, {} };
    QTest::newRow("pause, one word of 20,000 letters on a small page")
        << Pause << small << Texts { {}, word, {}, {}, {} };
    QTest::newRow("grid lookup, a long title and cell")
        << GridLookup << small << Texts { words("Title", 300), {}, {}, {}, { word, "Ann" } };
    QTest::newRow("blob editor, a long text") << BlobEditor << small << Texts { {}, lines, {}, {}, {} };
    QTest::newRow("dialog on a page larger than the screen")
        << Dialog << QSize(1600, 1200) << Texts { words("Title", 300), lines, options(300), {}, {} };
}

void TestOverlayBoxFit::boxStaysWithinThePage()
{
    QFETCH(Kind, kind);
    QFETCH(QSize, pageSize);
    QFETCH(Texts, texts);
    Page page(pageSize);
    page.show(kind, texts);
    QWidget* box = page.box();
    QVERIFY(box);
    QVERIFY(QTest::qWaitForWindowExposed(&page.page));
    QCoreApplication::processEvents();

    // boundedTo takes the smaller value in each direction. A page of 1600 x 1200 on a screen with
    // 1280 x 800 free leaves 1280 x 800 for the box.
    const QSize room = pageSize.boundedTo(screenSize(&page.page));
    QVERIFY2(box->width() <= room.width() && box->height() <= room.height(),
             qPrintable(QStringLiteral("%1x%2").arg(box->width()).arg(box->height())));
    // The size alone is not enough: a box that is small but placed half outside the overlay would
    // pass the check above.
    QVERIFY(QRect(QPoint(0, 0), page.overlay()->size()).contains(box->geometry()));
    const QStringList out = stickingOut(box);
    QVERIFY2(out.isEmpty(), qPrintable(out.join(QStringLiteral("; "))));

    // A title shows what it can of the text; the overlay keeps the whole of it.
    if (auto* title = box->findChild<QLabel*>(QStringLiteral("formTitle"))) {
        // A shortened title must really fit the inside of its label, or its end would be cut off
        // without a sign.
        QVERIFY(title->fontMetrics().horizontalAdvance(title->text()) <= title->contentsRect().width());
        if (kind != GridLookup && kind != BlobEditor)
            QCOMPARE(page.overlay()->property("titleText").toString(), texts.title);
    }
}

void TestOverlayBoxFit::longIdentityTitleCostsNoMoreThanThePage()
{
    // Without the counting of allocations there is no peak to compare, so the test is skipped
    // instead of passing without a check.
    if (!vutest::AllocationMeter::available())
        QSKIP("counting allocations needs the sanitizer build");
    const QSize pageSize(760, 560);
    Page page(pageSize);
    // The page's own first layout and painting are finished before the meter starts, so they are
    // not charged to the overlay.
    QVERIFY(QTest::qWaitForWindowExposed(&page.page));
    QCoreApplication::processEvents();
    Pb::IdSec message;
    message.set_title(latin1(QString(3500, QLatin1Char(' ')) + QLatin1Char('x')));
    message.add_permitted_person()->set_name("Ann");

    vutest::AllocationMeter meter;
    meter.start();
    page.page.showIdSecurity(message);
    // Painted as the user would see it, its drop shadow included.
    const QImage shown = page.page.grab().toImage();
    QCoreApplication::processEvents();
    // Read before the checks, so that the peak covers showing, painting and the events that
    // follow, and no more.
    const qint64 peak = meter.peak();
    QVERIFY(!shown.isNull());
    // The page's own pixels a few times over: the picture taken, the shadow's, the blur's.
    const qint64 pagePixels = qint64(pageSize.width()) * pageSize.height() * 4;
    // For 760 x 560 at four bytes a pixel the page takes 1,702,400 bytes, so the limit is
    // 27,238,400. A box laid out at the full width of the title would cost memory by the length of
    // the text instead.
    QVERIFY2(peak < 16 * pagePixels, qPrintable(QStringLiteral("%1 bytes at once").arg(peak)));
    QWidget* box = page.box();
    QVERIFY(box->width() <= pageSize.width() && box->height() <= pageSize.height());
}

void TestOverlayBoxFit::textsThatFitAreLeftAsMade_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Texts>("texts");
    const Texts identity { "Ann Smith", {}, {}, QSize(120, 160), { "Bob Smith", "Carol Jones" } };
    const Texts dialog { "Save changes",
                         "Save the changes to this student?\nThe record is locked until you answer.",
                         { "Yes", "No", "Cancel" },
                         {},
                         {} };
    const Texts selector { "Choose a report", "Which report?", options(10), {}, {} };
    const Texts pause { {}, QStringLiteral("Press any key to continue."), {}, {}, {} };
    const Texts lookup { "Students", {}, {}, {}, { "Ann", "Bob", "Carol" } };
    // Both themes are tried, because a style sheet changes fonts and margins and with them the
    // room a box needs.
    for (const char* theme : { "Default (Light)", "Default (Dark)" }) {
        QTest::addRow("%s, identity", theme) << theme << Identity << identity;
        QTest::addRow("%s, dialog", theme) << theme << Dialog << dialog;
        QTest::addRow("%s, selector", theme) << theme << Selector << selector;
        QTest::addRow("%s, pause", theme) << theme << Pause << pause;
        QTest::addRow("%s, grid lookup", theme) << theme << GridLookup << lookup;
    }
}

void TestOverlayBoxFit::textsThatFitAreLeftAsMade()
{
    QFETCH(QString, theme);
    QFETCH(Kind, kind);
    QFETCH(Texts, texts);
    StyleManager::init();
    StyleManager::instance()->updateThemeName(theme);
    // Made before any Page, so it is destroyed last and the style sheet goes only after the pages
    // have gone.
    const QScopedPointer<QObject, UnstyleLater> unstyle(qApp);

    // The same overlay on a page that just holds it and on one with room to spare.
    QImage pictures[2];
    QSize sizes[2];
    const QSize pageSizes[2] = { QSize(600, 540), QSize(790, 590) };
    for (int i = 0; i < 2; ++i) {
        // A fresh page for each round, so nothing from the first fitting can influence the second.
        Page page(pageSizes[i]);
        page.show(kind, texts);
        QVERIFY(QTest::qWaitForWindowExposed(&page.page));
        QCoreApplication::processEvents();
        QWidget* box = page.box();
        sizes[i] = box->size();
        pictures[i] = box->grab().toImage();
        // Nothing of it gave way: no text elided, wrapped or put in a scroll area.
        QVERIFY(!anyPartScrolls(box));
        // A loop instead of a single lookup: an overlay without a title label, such as a pause,
        // simply has nothing to compare.
        for (QLabel* label : box->findChildren<QLabel*>(QStringLiteral("formTitle")))
            QCOMPARE(label->text(), texts.title);
        // The label that holds the prompt has a different name from one kind to another, so each
        // name is tried and those not found are passed over.
        for (const char* name : { "dialogText", "formPrompt", "messageLabel" }) {
            if (auto* label = box->findChild<QLabel*>(QLatin1String(name))) {
                QCOMPARE(label->text(), texts.prompt);
                QVERIFY(!label->wordWrap());
            }
        }
        // 0x2026 is the ellipsis character, the mark of a text that was shortened.
        for (QAbstractButton* button : box->findChildren<QAbstractButton*>())
            QVERIFY(!button->text().contains(QChar(0x2026)));
    }
    // Sizes are compared first, so a difference in layout is reported as such and not just as two
    // unequal pictures.
    QCOMPARE(sizes[0], sizes[1]);
    QCOMPARE(pictures[0], pictures[1]);
}

void TestOverlayBoxFit::boxComesBackWhenThePageGrows_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Texts>("texts");
    const QString title = words("Title", 6);
    // One line of eight words followed by eight short lines: wide and tall enough to be squeezed
    // on the small page, yet within the large one.
    const QString prompt = words("prompt", 8) + QLatin1Char('\n') + words("line", 8, QStringLiteral("\n"));
    QTest::newRow("dialog") << Dialog << Texts { title, prompt, options(4), {}, {} };
    QTest::newRow("selector") << Selector << Texts { title, prompt, options(4), {}, {} };
    QTest::newRow("pause") << Pause << Texts { {}, prompt, {}, {}, {} };
    QTest::newRow("identity") << Identity << Texts { title, {}, {}, {}, { "Ann" } };
}

void TestOverlayBoxFit::boxComesBackWhenThePageGrows()
{
    QFETCH(Kind, kind);
    QFETCH(Texts, texts);
    // The texts fit a page of 790 x 590, not one of 300 x 240.
    Page reference(QSize(790, 590));
    reference.show(kind, texts);
    QVERIFY(QTest::qWaitForWindowExposed(&reference.page));
    QCoreApplication::processEvents();
    QVERIFY(!anyPartScrolls(reference.box()));
    // The size and picture of an overlay that was never squeezed are the goal the other page has
    // to reach after growing.
    const QSize natural = reference.box()->size();
    const QImage naturalPicture = reference.box()->grab().toImage();

    Page page(QSize(300, 240));
    page.show(kind, texts);
    QVERIFY(QTest::qWaitForWindowExposed(&page.page));
    QCoreApplication::processEvents();
    QVERIFY(page.box()->width() <= 300);
    // Proves that the small page did change the box. Otherwise the comparison after the resize
    // could succeed with nothing having been undone.
    QVERIFY(page.box()->size() != natural);
    page.page.resize(790, 590);
    // Retried for a while, because the new fitting need not be finished when resize() returns.
    QTRY_COMPARE(page.box()->size(), natural);
    QVERIFY(!anyPartScrolls(page.box()));
    // The table lays itself out again from the event loop.
    QTRY_VERIFY(page.box()->grab().toImage() == naturalPicture);
}

void TestOverlayBoxFit::fittedDialogKeepsItsFocusButton_data()
{
    QTest::addColumn<QSize>("pageSize");
    QTest::newRow("a page that holds the dialog") << QSize(790, 590);
    QTest::newRow("a page too small for it, whose row of buttons scrolls") << QSize(300, 240);
}

// Each row starts at one size and then switches to the other, so the focus is followed both into
// and out of the scrolling layout.
void TestOverlayBoxFit::fittedDialogKeepsItsFocusButton()
{
    QFETCH(QSize, pageSize);
    Page page(pageSize);
    // focusWidget() is null while no window of the application is active, so the test cannot start
    // earlier.
    QVERIFY(QTest::qWaitForWindowActive(&page.page));
    Pb::Dialog message;
    message.set_type(1);
    message.set_title("Save changes");
    message.set_prompt(latin1(words("prompt", 6)));
    for (const char* text : { "Yes", "No", "Cancel", "Print", "Later" }) {
        auto* option = message.add_option();
        option->set_text(text);
        // The key is the first letter in lower case, y for Yes. The five texts start with
        // different letters, so no two options share a key.
        option->set_key(QChar::fromLatin1(text[0]).toLower().unicode());
    }
    // The choice counts from 0, so 1 is the second option, "No".
    message.set_default_choice(1);
    page.page.showDialog(message);
    QCoreApplication::processEvents();
    // Through the resizes that fit the box, the default button keeps the keyboard.
    QTRY_VERIFY(QApplication::focusWidget());
    auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    QVERIFY(button);
    // The message said "No"; the ampersand is the button's shortcut mark, set before the letter
    // that is also its key.
    QCOMPARE(button->text(), QStringLiteral("&No"));
    // The limit of 400 only tells the two page sizes apart: at 300 a part must scroll, at 790 none
    // may.
    QCOMPARE(anyPartScrolls(page.box()), pageSize.width() < 400);
    page.page.resize(pageSize.width() < 400 ? QSize(790, 590) : QSize(300, 240));
    QTRY_COMPARE(anyPartScrolls(page.box()), pageSize.width() >= 400);
    // Compares the pointer, not the text: the same button must survive the refit, since a rebuilt
    // one would have lost the focus.
    QCOMPARE(QApplication::focusWidget(), button);
}

VU_TEST_MAIN(TestOverlayBoxFit)
#include "tst_overlayboxfit.moc"

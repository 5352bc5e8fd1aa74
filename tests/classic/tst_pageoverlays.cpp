/*
 * Puts overlays on a ClassicApplicationWidget page and checks what the page looks like while they
 * are up and after they go. Page builds a live page with a small screen, showKind() turns the
 * number from a test row into a show call, and the results are read from overlayMode(),
 * overlayLayout() and signal spies. Mode 0 means that nothing is up, and a show call made while a
 * dialog is up is refused with a warning. The table lookup list is a case apart: it is reached
 * through overlays()->tableLookup(), needs a current field, and leaves the page content enabled.
 */
#include "classic/ClassicApplicationWidget.h"
#include "classic/OverlayBlobEdit.h"
#include "classic/OverlayDialog.h"
#include "classic/OverlayGridLookup.h"
#include "classic/OverlayIdSec.h"
#include "classic/OverlayPause.h"
#include "classic/OverlaySelectorDialog.h"
#include "classic/PageOverlays.h"
#include "classic/RingMenuWidget.h"
#include "classic/TableLookupDialog.h"
#include "classic/VuFieldWidget.h"

#include "FormDescription.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>
#include <QtTest>

using vutest::LogCapture;

namespace {

// Builds a dialog with a single option, so the first button found in the overlay is "Yes" and its
// key is 'y' (121). The type is passed on unchecked, which lets a test send one that the page does
// not know, such as 3.
Pb::Dialog dialog(int type)
{
    Pb::Dialog message;
    message.set_type(type);
    message.set_title("Question");
    auto* yes = message.add_option();
    yes->set_text("Yes");
    yes->set_key('y');
    return message;
}

// The values under Qt::UserRole, 100 and 101, are what a grid lookup answers with, not the row
// texts. The model has no parent: gridLookup() takes it over and deletes it even when it refuses
// to open.
QStandardItemModel* twoRows()
{
    auto* model = new QStandardItemModel(2, 1);
    for (int r = 0; r < 2; ++r) {
        auto* item = new QStandardItem(QStringLiteral("row %1").arg(r));
        item->setData(100 + r, Qt::UserRole);
        model->setItem(r, 0, item);
    }
    return model;
}

// A shown page with one screen (id 1) whose fields "name" and "code" take input.
struct Page
{
    ClassicApplicationWidget page { 0, QStringLiteral("Registry"), false };

    Page()
    {
        page.resize(800, 600);
        const QByteArray description
            = vutest::screen(vutest::extents(0, 0, 80, 3),
                             vutest::field("row=\"0\" column=\"10\" colspan=\"10\"", "name")
                                 + vutest::field("row=\"1\" column=\"10\" colspan=\"10\"", "code"));
        // The screen id 1 given here is the one that getField() and editBlob() need later to find
        // the fields.
        page.renderUi(description, 1, false, -1, -1);
        for (const char* name : { "name", "code" }) {
            VuFieldWidget* found = page.getField(1, QString::fromLatin1(name));
            found->setReadOnly(false);
            found->setDisplayAttributes(0, VuFieldWidget::VUGUI_CHAR);
        }
        page.show();
        // Keyboard focus only moves within the active window, so the focus tests depend on this
        // activation.
        QApplication::setActiveWindow(&page);
    }

    VuFieldWidget* field(const char* name) { return page.getField(1, QString::fromLatin1(name)); }
    // The page content sits at index 0 of the layout and an overlay is added after it, so the
    // count is 1 without an overlay and 2 with one.
    QWidget* content() { return page.overlayLayout()->widget(0); }
    QWidget* overlay() { return page.overlays()->overlay(); }

    // Moves the focus to the field and waits up to five seconds for the page to take it as its
    // current field; false means that this did not happen. Wait for the page's window to be active
    // before calling it.
    bool makeCurrent(const char* name)
    {
        field(name)->setFocus();
        return QTest::qWaitFor([&] { return page.currentField() == field(name); }, 5000);
    }
};

} // namespace

class TestPageOverlays : public QObject
{
    Q_OBJECT
private slots:
    void eachShowOpensItsOverlay_data();
    void eachShowOpensItsOverlay();
    void secondShowIsRefused_data();
    void secondShowIsRefused();
    void closeWithoutItsOverlayIsRefused_data();
    void closeWithoutItsOverlayIsRefused();
    void dialogButtonAnswersAndTheDialogStays();
    void unknownDialogTypeLeavesThePageUsable();
    void focusAfterClosing();
    void pauseAnswersAfterItIsGone();
    void blobEditorAnswers();
    void blobFieldMissing();
    void gridLookupAnswers();
    void tableLookupWithoutCurrentField();
    void tableLookupAnswersOnceEvenWithoutItsField();
    void pageDeletedWithAnOverlayUp_data();
    void pageDeletedWithAnOverlayUp();
};

// The kind picks the show call in showKind() and equals the expected mode, except for 32: that is
// a dialog of type 2, which shares mode 3 with type 1 but is another class.
// pageDeletedWithAnOverlayUp_data() reuses these rows.
void TestPageOverlays::eachShowOpensItsOverlay_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("overlayClass");
    QTest::newRow("the identity display is mode 2") << 2 << 2 << "OverlayIdSec";
    QTest::newRow("a dialog of type 1 is mode 3") << 3 << 3 << "OverlayDialog";
    QTest::newRow("a dialog of type 2 is mode 3") << 32 << 3 << "OverlaySelectorDialog";
    QTest::newRow("a pause is mode 4") << 4 << 4 << "OverlayPause";
    QTest::newRow("the blob editor is mode 5") << 5 << 5 << "OverlayBlobEdit";
    QTest::newRow("a grid lookup is mode 6") << 6 << 6 << "OverlayGridLookup";
}

// A kind without a case shows nothing. closeWithoutItsOverlayIsRefused() relies on this when it
// passes 0 to get a page without an overlay.
static void showKind(ClassicApplicationWidget& page, int kind)
{
    switch (kind) {
    case 2:
        page.showIdSecurity(Pb::IdSec());
        break;
    case 3:
        page.showDialog(dialog(1));
        break;
    case 32:
        page.showDialog(dialog(2));
        break;
    case 4:
        page.showPausePopup(QStringLiteral("Wait"));
        break;
    case 5:
        // The field has to exist on screen 1, or the editor does not open and the mode stays 0.
        page.editBlob(1, QStringLiteral("code"), false, QStringLiteral("text"));
        break;
    case 6:
        page.gridLookup(QStringLiteral("Rows"), twoRows(), {});
        break;
    }
}

void TestPageOverlays::eachShowOpensItsOverlay()
{
    QFETCH(int, kind);
    QFETCH(int, mode);
    QFETCH(QString, overlayClass);
    Page page;
    showKind(page.page, kind);
    QCOMPARE(page.page.overlayMode(), mode);
    QVERIFY(page.overlay());
    // The meta object gives the exact class, so the two dialog types, which have the same mode,
    // are told apart here.
    QCOMPARE(QString::fromLatin1(page.overlay()->metaObject()->className()), overlayClass);
    // Being a child of the page is what makes the overlay go when the page is deleted.
    QCOMPARE(page.overlay()->parentWidget(), &page.page);
    QCOMPARE(page.page.overlayLayout()->currentWidget(), page.overlay());
    // Disabling the content keeps clicks and keys from reaching the fields under the overlay.
    QVERIFY(!page.content()->isEnabled());
    // The content stays visible underneath.
    QVERIFY(page.content()->isVisible());
    QVERIFY(page.overlay()->isVisible());
}

// Each expected warning ends in 3, the mode of the dialog that is already up, not the mode of the
// overlay being asked for.
void TestPageOverlays::secondShowIsRefused_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("warning");
    QTest::newRow("a pause under a dialog") << 4 << "ClassicApplicationWidget::showPausePopup() - invalid mode: 3";
    QTest::newRow("a second dialog") << 32 << "ClassicApplicationWidget::showDialog() - invalid mode: 3";
    QTest::newRow("an identity display") << 2 << "ClassicApplicationWidget::showImage() - invalid mode: 3";
    QTest::newRow("a blob editor") << 5 << "ClassicApplicationWidget::editBlob() - invalid mode: 3";
    QTest::newRow("a grid lookup, whose model goes") << 6 << "ClassicApplicationWidget::gridLookup() - invalid mode: 3";
}

void TestPageOverlays::secondShowIsRefused()
{
    QFETCH(int, kind);
    QFETCH(QString, warning);
    Page page;
    page.page.showDialog(dialog(1));
    // Kept to show that a refused call leaves the very same overlay in place instead of replacing
    // it with an equal one.
    QWidget* first = page.overlay();
    LogCapture log;
    // The grid lookup is called here and not through showKind(), because the test needs its own
    // pointer to the model. The QPointer must be null as soon as the refused call returns;
    // otherwise the model would leak.
    if (kind == 6) {
        QPointer<QStandardItemModel> model = twoRows();
        page.page.gridLookup(QStringLiteral("Rows"), model, {});
        QVERIFY(!model);
    } else {
        showKind(page.page, kind);
    }
    QVERIFY(log.contains(QtWarningMsg, warning));
    QCOMPARE(page.page.overlayMode(), 3);
    QCOMPARE(page.overlay(), first);
    // The content and the first dialog make 2. A refused overlay that had still been added to the
    // layout would make it 3.
    QCOMPARE(page.page.overlayLayout()->count(), 2);
}

void TestPageOverlays::closeWithoutItsOverlayIsRefused_data()
{
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("warning");
    QTest::newRow("end of dialog without a dialog")
        << 0 << "ClassicApplicationWidget::closeDialog() - Dialog not shown.";
    QTest::newRow("end of dialog over a pause") << 4 << "ClassicApplicationWidget::closeDialog() - Dialog not shown.";
}

// closeDialog() only ends a dialog. With nothing up, or with a pause up, it logs a warning,
// changes nothing and sends no answer.
void TestPageOverlays::closeWithoutItsOverlayIsRefused()
{
    QFETCH(int, shown);
    QFETCH(QString, warning);
    Page page;
    showKind(page.page, shown);
    QSignalSpy answers(&page.page, &ClassicApplicationWidget::dialogButtonPressed);
    LogCapture log;
    page.page.closeDialog();
    QVERIFY(log.contains(QtWarningMsg, warning));
    // Comparing the mode with the kind works because both are the same number in these rows, 0 and
    // 4.
    QCOMPARE(page.page.overlayMode(), shown);
    QCOMPARE(page.content()->isEnabled(), shown == 0);
    QCOMPARE(answers.count(), 0);
}

// A button press only reports its key. The dialog stays up until closeDialog() is called, so both
// halves are checked separately.
void TestPageOverlays::dialogButtonAnswersAndTheDialogStays()
{
    Page page;
    page.page.showDialog(dialog(1));
    QSignalSpy answers(&page.page, &ClassicApplicationWidget::dialogButtonPressed);
    LogCapture log;
    auto* yes = page.overlay()->findChild<QPushButton*>();
    QVERIFY(yes);
    QTest::mouseClick(yes, Qt::LeftButton);
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.at(0).at(0).toInt(), int('y'));
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("Dialog button pressed. Key: 121")));
    QCOMPARE(page.page.overlayMode(), 3);
    QVERIFY(page.overlay());

    page.page.closeDialog();
    QCOMPARE(page.page.overlayMode(), 0);
    QVERIFY(!page.overlay());
    // The overlay must leave the layout within closeDialog() itself, as no event loop runs between
    // the call and this check.
    QCOMPARE(page.page.overlayLayout()->count(), 1);
    QVERIFY(page.content()->isEnabled());
    QCOMPARE(page.page.overlayLayout()->currentWidget(), page.content());
}

void TestPageOverlays::unknownDialogTypeLeavesThePageUsable()
{
    Page page;
    LogCapture log;
    page.page.showDialog(dialog(3));
    QVERIFY(
        log.contains(QtCriticalMsg, QStringLiteral("ClassicApplicationWidget::showDialog() - Invalid dialog type")));
    QCOMPARE(page.page.overlayMode(), 0);
    QVERIFY(page.content()->isEnabled());
    QVERIFY(!page.overlay());
    // A mode or a disabled content left behind by the failed dialog would get this pause refused,
    // so it proves that the page has recovered.
    page.page.showPausePopup(QStringLiteral("Still usable"));
    QCOMPARE(page.page.overlayMode(), 4);
}

void TestPageOverlays::focusAfterClosing()
{
    Page page;
    QVERIFY(QTest::qWaitForWindowActive(&page.page));
    auto* ringMenu = page.page.findChild<RingMenuWidget*>(QStringLiteral("ringMenu"));
    // No current field: the ring menu takes the focus after a dialog.
    page.page.showDialog(dialog(1));
    page.page.closeDialog();
    // isAncestorOf() is false for the widget itself, so the menu holding the focus is tested apart
    // from one of its children holding it.
    QTRY_VERIFY(ringMenu->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == ringMenu);

    // With a current field, the field gets it back.
    QVERIFY(page.makeCurrent("code"));
    page.page.showIdSecurity(Pb::IdSec());
    QTRY_VERIFY(page.overlay()->isAncestorOf(QApplication::focusWidget())
                || QApplication::focusWidget() == page.overlay());
    // The identity display is closed by its own button, without a closeDialog() call.
    QTest::mouseClick(page.overlay()->findChild<QPushButton*>(QStringLiteral("closeButton")), Qt::LeftButton);
    QCOMPARE(page.page.overlayMode(), 0);
    QTRY_VERIFY(page.field("code")->isAncestorOf(QApplication::focusWidget()));
}

// The page must drop the pause and return to mode 0 before it emits the key, so that a receiver
// finds the page free, for instance to show the next overlay.
void TestPageOverlays::pauseAnswersAfterItIsGone()
{
    Page page;
    page.page.showPausePopup(QStringLiteral("Wait"));
    QPointer<QWidget> pause = page.overlay();
    int modeSeen = -1;
    bool goneSeen = false;
    // Runs during the emission and records the state at that moment. Checking after the key click
    // would not show whether the clean-up came before or after the signal.
    connect(&page.page, &ClassicApplicationWidget::charModeKeyPressed, this, [&](int) {
        modeSeen = page.page.overlayMode();
        goneSeen = pause.isNull();
    });
    QSignalSpy keys(&page.page, &ClassicApplicationWidget::charModeKeyPressed);
    QTest::keyClick(pause, Qt::Key_A);
    QCOMPARE(keys.count(), 1);
    // 65 is the value of Qt::Key_A.
    QCOMPARE(keys.at(0).at(0).toInt(), 65);
    QCOMPARE(modeSeen, 0);
    QVERIFY(goneSeen);
    QVERIFY(page.content()->isEnabled());
}

// The answer tells saving from closing by the kind of string: an empty but non-null string is a
// text saved empty, a null string means that nothing was saved.
void TestPageOverlays::blobEditorAnswers()
{
    Page page;
    QSignalSpy answers(&page.page, &ClassicApplicationWidget::blobEditComplete);
    page.page.editBlob(1, QStringLiteral("code"), false, QStringLiteral("old"));
    auto* text = page.overlay()->findChild<QPlainTextEdit*>(QStringLiteral("textEdit"));
    text->selectAll();
    QTest::keyClick(text, Qt::Key_Delete);
    QTest::mouseClick(page.overlay()->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.at(0).at(0).toString(), QString());
    // QString compares a null and an empty string as equal, so the comparison above cannot tell
    // them apart and this check is needed.
    QVERIFY(!answers.at(0).at(0).toString().isNull());
    QCOMPARE(page.page.overlayMode(), 0);
    QVERIFY(!page.overlay());

    page.page.editBlob(1, QStringLiteral("code"), true, QStringLiteral("old"));
    QTest::mouseClick(page.overlay()->findChild<QPushButton*>(QStringLiteral("closeButton")), Qt::LeftButton);
    QCOMPARE(answers.count(), 2);
    QVERIFY(answers.at(1).at(0).toString().isNull());
    QCOMPARE(page.page.overlayMode(), 0);
}

void TestPageOverlays::blobFieldMissing()
{
    Page page;
    LogCapture log;
    page.page.editBlob(1, QStringLiteral("nowhere"), false, QStringLiteral("x"));
    QVERIFY(log.contains(QtDebugMsg,
                         QStringLiteral("ClassicApplicationWidget::editBlob() - field not found: 1 \"nowhere\"")));
    QCOMPARE(page.page.overlayMode(), 0);
    QVERIFY(page.content()->isEnabled());
}

void TestPageOverlays::gridLookupAnswers()
{
    Page page;
    QSignalSpy answers(&page.page, &ClassicApplicationWidget::gridLookupComplete);
    page.page.gridLookup(QStringLiteral("Rows"), twoRows(), {});
    QPointer<QWidget> grid = page.overlay();
    // Return chooses the current row. That is the first one here, so the answer is its user value,
    // 100.
    QTest::keyClick(grid->findChild<QTableView*>(QStringLiteral("tableView")), Qt::Key_Return);
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.at(0).at(0), QVariant(100));
    QCOMPARE(page.page.overlayMode(), 0);
    QVERIFY(!page.overlay());
    // Deleted from the event loop, not inside its own key handling.
    QVERIFY(grid);
    QTRY_VERIFY(!grid);

    page.page.gridLookup(QStringLiteral("Rows"), twoRows(), {});
    // The C key ends the lookup without a choice, which is answered with an invalid variant, so a
    // receiver can tell it from any chosen value.
    QTest::keyClick(page.overlay()->findChild<QTableView*>(QStringLiteral("tableView")), Qt::Key_C);
    QCOMPARE(answers.count(), 2);
    QVERIFY(!answers.at(1).at(0).isValid());
}

void TestPageOverlays::tableLookupWithoutCurrentField()
{
    Page page;
    LogCapture log;
    page.page.setTableLookup({ QStringLiteral("A") });
    QVERIFY(log.contains(
        QtWarningMsg,
        QStringLiteral("ClassicApplicationWidget::setTableLookup() - No current field to attach table to.")));
    QCOMPARE(page.page.overlayMode(), 0);
    QVERIFY(!page.page.overlays()->tableLookup());
}

// The list must answer exactly once, whatever happens after the first choice, and also when the
// field it was opened for is already gone.
void TestPageOverlays::tableLookupAnswersOnceEvenWithoutItsField()
{
    Page page;
    QVERIFY(QTest::qWaitForWindowActive(&page.page));
    QVERIFY(page.makeCurrent("code"));
    // The field holds the value of the second entry, so the answer "A" can only come from the
    // click and not from the field's old content.
    page.field("code")->setData(QStringLiteral("B"));
    QSignalSpy answers(&page.page, &ClassicApplicationWidget::lookupSelected);
    page.page.setTableLookup({ QStringLiteral("A\tAlpha"), QStringLiteral("B\tBeta") });
    QPointer<TableLookupDialog> list = page.page.overlays()->tableLookup();
    QVERIFY(list);
    QCOMPARE(list->parentWidget(), &page.page);
    QCOMPARE(page.page.overlayMode(), 1);
    // The content is not disabled under the list.
    QVERIFY(page.content()->isEnabled());

    // The clicks below are aimed with visualRect(), which needs the list to be laid out on the
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(list));
    delete page.field("code");
    auto* view = list->findChild<QTreeView*>(QStringLiteral("dropdownComboBox"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(view->model()->index(0, 0)).center());
    // This second click and the reject() after it both come after the answer. The count must stay
    // at 1, and the answer is only the part of the entry before the tab.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(view->model()->index(1, 0)).center());
    list->reject();
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.at(0).at(0).toString(), QStringLiteral("A"));
    QCOMPARE(page.page.overlayMode(), 0);
    QTRY_VERIFY(!list);
}

void TestPageOverlays::pageDeletedWithAnOverlayUp_data()
{
    eachShowOpensItsOverlay_data();
    // The list has no class to compare; the test reads only the kind.
    QTest::newRow("the table lookup list is mode 1") << 1 << 1 << QString();
}

void TestPageOverlays::pageDeletedWithAnOverlayUp()
{
    QFETCH(int, kind);
    // Created on the heap so that the page can be deleted in the middle of the test while its
    // overlay is still up.
    auto* page = new Page;
    if (kind == 1) {
        QVERIFY(QTest::qWaitForWindowActive(&page->page));
        QVERIFY(page->makeCurrent("name"));
        page->page.setTableLookup({ QStringLiteral("A") });
    } else {
        showKind(page->page, kind);
    }
    // The list is not one of the layout's overlays, so it has its own accessor. The QPointer turns
    // null when the widget is destroyed, which shows that it went with the page.
    QPointer<QWidget> overlay = kind == 1 ? page->page.overlays()->tableLookup() : page->overlay();
    QVERIFY(overlay);
    delete page;
    QVERIFY(!overlay);
    // Runs deferred deletions that are still queued, so that trouble from one left behind by the
    // page shows up in this test and not in a later one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

VU_TEST_MAIN(TestPageOverlays)
#include "tst_pageoverlays.moc"

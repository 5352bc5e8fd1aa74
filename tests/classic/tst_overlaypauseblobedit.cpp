/*
 * Exercises the pause overlay and the blob editor on their own, over a plain widget with no server
 * behind them, and checks what they show and which signals they emit. Each test builds its own
 * Page, adds an overlay to it and finds the inner widgets by object name, so renaming a widget in
 * an overlay breaks the tests that look it up. Keys, clicks or a helper then drive the overlay,
 * and its answer is read from a signal spy connected beforehand.
 */
#include "classic/OverlayBlobEdit.h"
#include "classic/OverlayPause.h"

#include "BlobEditorActions.h"
#include "support/TestMain.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Stands in for the classic page under an overlay. It lives on the test's stack and is the parent
// of the overlays, so they are deleted with it when the test returns, also after a failed check.
struct Page
{
    QWidget page;

    Page()
    {
        page.resize(800, 600);
        page.show();
        // A widget gets the keyboard focus only in the active window, so this comes before add()
        // asks for it.
        QApplication::setActiveWindow(&page);
    }

    // Returns the overlay it was given, which still belongs to its parent. The parent is already
    // visible by then, and Qt leaves a child created later hidden, so the overlay has to be shown
    // here; no layout sizes it either.
    template<class Overlay> Overlay* add(Overlay* overlay)
    {
        overlay->resize(page.size());
        overlay->show();
        overlay->setFocus(Qt::OtherFocusReason);
        return overlay;
    }
};

} // namespace

class TestOverlayPauseBlobEdit : public QObject
{
    Q_OBJECT
private slots:
    void pauseShowsItsMessage();
    void pauseAnswersOneKey_data();
    void pauseAnswersOneKey();
    void blobEditorSaveFollowsModification();
    void blobEditorAnswers_data();
    void blobEditorAnswers();
    void readOnlyBlobEditorOnlyCancels_data();
    void readOnlyBlobEditorOnlyCancels();
    void blobEditorBoxStartsAtTheField();
};

void TestOverlayPauseBlobEdit::pauseShowsItsMessage()
{
    Page page;
    auto* pause = page.add(new OverlayPause(QStringLiteral("Press a key"), &page.page));
    QCOMPARE(pause->findChild<QLabel*>(QStringLiteral("messageLabel"))->text(), QStringLiteral("Press a key"));
    QVERIFY(pause->widget() == pause->findChild<QWidget*>(QStringLiteral("pauseBox")));
}

// An answer of 0 stands for no signal at all. The letter row sends the text "a" and expects 65,
// the code of "A".
void TestOverlayPauseBlobEdit::pauseAnswersOneKey_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("answer");
    QTest::newRow("a letter answers its upper-case code") << int(Qt::Key_A) << QStringLiteral("a") << 65;
    QTest::newRow("a digit answers its code") << int(Qt::Key_7) << QStringLiteral("7") << 55;
    QTest::newRow("Esc answers the abort code") << int(Qt::Key_Escape) << QString() << 2000;
    QTest::newRow("an unmapped key answers nothing") << int(Qt::Key_F35) << QString() << 0;
}

void TestOverlayPauseBlobEdit::pauseAnswersOneKey()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(int, answer);
    Page page;
    auto* pause = page.add(new OverlayPause(QStringLiteral("Wait"), &page.page));
    QSignalSpy spy(pause, &OverlayPause::keyPressed);
    // Sent straight to the overlay, so the result does not depend on which widget has the focus.
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(pause, &event);
    // Holds for the unmapped key too: an ignored key event would travel on to the parent, the page
    // below.
    QVERIFY(event.isAccepted());
    if (answer == 0) {
        QCOMPARE(spy.count(), 0);
    } else {
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), answer);
    }
}

void TestOverlayPauseBlobEdit::blobEditorSaveFollowsModification()
{
    Page page;
    auto* editor = page.add(new OverlayBlobEdit(QStringLiteral("abc"), false, QPoint(), &page.page));
    auto* save = editor->findChild<QPushButton*>(QStringLiteral("saveButton"));
    auto* text = editor->findChild<QPlainTextEdit*>(QStringLiteral("textEdit"));
    QCOMPARE(text->toPlainText(), QStringLiteral("abc"));
    QVERIFY(!save->isEnabled());
    // With the cursor at the end the typed letter gives "abcd", wherever the editor had left the
    // cursor.
    text->moveCursor(QTextCursor::End);
    QTest::keyClicks(text, QStringLiteral("d"));
    QVERIFY(save->isEnabled());
    QVERIFY(editor->isModified());
    // Undo brings back the opening text, and Save has to go off again with it: off at "abc", on at
    // "abcd", off at "abc".
    text->undo();
    QCOMPARE(text->toPlainText(), QStringLiteral("abc"));
    QVERIFY(!save->isEnabled());
    // Opens wide: the box takes the whole width between the margins.
    auto* grid = editor->findChild<QGridLayout*>(QStringLiteral("gridLayout_2"));
    QVERIFY(editor->findChild<QCheckBox*>(QStringLiteral("wideCheckbox"))->isChecked());
    QCOMPARE(grid->columnStretch(1), 1);
    // Unticking the box moves the stretch from column 1 to column 0, so the spare width goes
    // beside the editor's box.
    editor->findChild<QCheckBox*>(QStringLiteral("wideCheckbox"))->setChecked(false);
    QCOMPARE(grid->columnStretch(0), 1);
    QCOMPARE(grid->columnStretch(1), 0);
}

// The result column counts only in the accepted rows; a rejection carries no text to compare.
void TestOverlayPauseBlobEdit::blobEditorAnswers_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("result");
    QTest::newRow("Save sends the full edited text") << QStringLiteral("save") << true << QStringLiteral("abcd");
    QTest::newRow("Save of an emptied text sends an empty, non-null text")
        << QStringLiteral("empty") << true << QStringLiteral("");
    QTest::newRow("Cancel rejects") << QStringLiteral("cancelButton") << false << QString();
    QTest::newRow("the close button rejects") << QStringLiteral("closeButton") << false << QString();
    QTest::newRow("Esc rejects") << QStringLiteral("esc") << false << QString();
}

void TestOverlayPauseBlobEdit::blobEditorAnswers()
{
    QFETCH(QString, action);
    QFETCH(bool, accepted);
    QFETCH(QString, result);
    Page page;
    QVERIFY(QTest::qWaitForWindowActive(&page.page));
    auto* editor = page.add(new OverlayBlobEdit(QStringLiteral("abc"), false, QPoint(), &page.page));
    auto* text = editor->findChild<QPlainTextEdit*>(QStringLiteral("textEdit"));
    QSignalSpy acceptedSpy(editor, &OverlayBlobEdit::accepted);
    QSignalSpy rejectedSpy(editor, &OverlayBlobEdit::rejected);
    text->moveCursor(QTextCursor::End);
    QTest::keyClicks(text, QStringLiteral("d"));
    vutest::finishBlobEdit(editor, action);

    if (accepted) {
        QCOMPARE(acceptedSpy.count(), 1);
        const QString edited = acceptedSpy.at(0).at(0).toString();
        QCOMPARE(edited, result);
        // QCOMPARE takes a null and an empty string as equal, so the emptied text needs this check
        // of its own.
        QVERIFY(!edited.isNull());
        QCOMPARE(rejectedSpy.count(), 0);
    } else {
        QTRY_COMPARE(rejectedSpy.count(), 1);
        QCOMPARE(acceptedSpy.count(), 0);
    }
}

void TestOverlayPauseBlobEdit::readOnlyBlobEditorOnlyCancels_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return cancels") << int(Qt::Key_Return);
    QTest::newRow("Enter cancels") << int(Qt::Key_Enter);
    QTest::newRow("Esc cancels") << int(Qt::Key_Escape);
    QTest::newRow("the close button cancels") << 0;
}

// Letters must neither change the text nor close the editor; only after that does the row's key or
// click have to give exactly one rejection.
void TestOverlayPauseBlobEdit::readOnlyBlobEditorOnlyCancels()
{
    QFETCH(int, key);
    Page page;
    QVERIFY(QTest::qWaitForWindowActive(&page.page));
    auto* editor = page.add(new OverlayBlobEdit(QStringLiteral("abc"), true, QPoint(), &page.page));
    auto* text = editor->findChild<QPlainTextEdit*>(QStringLiteral("textEdit"));
    // isHidden() asks about the widget itself, while isVisible() is also false when a parent is
    // hidden, so the next check holds whichever of them hides Save.
    QVERIFY(editor->findChild<QWidget*>(QStringLiteral("formMenuLayout"))->isHidden());
    QVERIFY(!editor->findChild<QPushButton*>(QStringLiteral("saveButton"))->isVisible());
    QSignalSpy rejectedSpy(editor, &OverlayBlobEdit::rejected);
    text->setFocus();
    QTest::keyClicks(text, QStringLiteral("xyz"));
    QCOMPARE(text->toPlainText(), QStringLiteral("abc"));
    QCOMPARE(rejectedSpy.count(), 0);
    // Key 0 marks the mouse row. Enter is the key of the number pad, so it is sent with the keypad
    // modifier a real one carries.
    if (key == 0)
        QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("closeButton")), Qt::LeftButton);
    else
        QTest::keyClick(text, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QTRY_COMPARE(rejectedSpy.count(), 1);
}

// The editor is given the field's place in global coordinates. It covers the page from the top
// left corner, so a field at y 150 in the page puts the box at y 150 in the editor, and one at the
// page's top puts it at 0.
void TestOverlayPauseBlobEdit::blobEditorBoxStartsAtTheField()
{
    Page page;
    // The global position depends on where the window stands, so the window has to be on the
    // screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&page.page));
    const QPoint field = page.page.mapToGlobal(QPoint(100, 150));
    auto* editor = page.add(new OverlayBlobEdit(QStringLiteral("abc"), false, field, &page.page));
    auto* box = editor->findChild<QWidget*>(QStringLiteral("dialogBox"));
    QTRY_COMPARE(box->mapTo(editor, QPoint(0, 0)).y(), 150);

    auto* top
        = page.add(new OverlayBlobEdit(QStringLiteral("abc"), false, page.page.mapToGlobal(QPoint()), &page.page));
    QTRY_COMPARE(top->findChild<QWidget*>(QStringLiteral("dialogBox"))->mapTo(top, QPoint(0, 0)).y(), 0);
}

VU_TEST_MAIN(TestOverlayPauseBlobEdit)
#include "tst_overlaypauseblobedit.moc"

/*
 * Hands bytes to MainWindow::viewData, finds the FileViewer this opens among the top-level
 * windows, and compares both the text on display and the file its Save button writes. The two can
 * differ, so each data row gives the bytes and the expected text separately. A viewer is found by
 * search and not returned by the call, so the tests keep at most one open at a time.
 */
#include "connection/MainConnection.h"
#include "files/FileViewer.h"
#include "shell/MainWindow.h"

#include "ViewerFixtures.h"
#include "base/StyleManager.h"
#include "support/HostileMarkup.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

using namespace vutest;

namespace {

// Returns the first match in a list without a promised order, so the result is certain only while
// a single viewer exists. Null means none is open.
FileViewer* openViewer()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* viewer = qobject_cast<FileViewer*>(top))
            return viewer;
    return nullptr;
}

} // namespace

// The text viewer as the main window opens it for a server file: it shows the text up to
// the first zero byte, read as Latin-1, markup formatted but loading nothing; Save writes
// the file exactly as it was downloaded.
class TestTextViewerSave : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { StyleManager::init(); }
    void cleanup()
    {
        // Deleting at once takes the widget off the top-level list, which is what ends this loop;
        // with deleteLater the same viewer would be found again and again.
        while (FileViewer* viewer = openViewer())
            delete viewer;
    }
    void saveWritesTheDownloadedBytes_data();
    void saveWritesTheDownloadedBytes();
    void markupLoadsNothing();
};

void TestTextViewerSave::saveWritesTheDownloadedBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9 \xe2\x82\xac\n")
                           << QStringLiteral("caf\u00c3\u00a9 \u00e2\u0082\u00ac\n");
    QTest::newRow("Latin-1") << QByteArray("caf\xe9\n\xff") << QStringLiteral("caf\u00e9\n\u00ff");
    // The length is given because a QByteArray made from a plain literal stops at the first zero
    // byte. Here 4 + 1 + 4 + 1 + 1 makes 11 bytes, of which only the first four are shown.
    QTest::newRow("zero bytes") << QByteArray("head\0tail\0\xe9", 11) << QStringLiteral("head");
    QTest::newRow("markup") << QByteArray("<b>caf\xe9</b> <i>line</i>") << QStringLiteral("caf\u00e9 line");
    QTest::newRow("markup and a zero byte") << QByteArray("<p>a</p>\0<b>b</b>", 17) << QStringLiteral("a");
}

void TestTextViewerSave::saveWritesTheDownloadedBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    MainConnection menu;
    MainWindow window(&menu, nullptr);
    window.viewData(QStringLiteral("notes.txt"), bytes);
    FileViewer* viewer = openViewer();
    QVERIFY(viewer);
    QCOMPARE(viewer->windowTitle(), QStringLiteral("notes.txt"));
    auto* text = viewer->findChild<QTextEdit*>(QStringLiteral("textEdit"));
    QCOMPARE(text->toPlainText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')), shown);

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("saved.txt"));
    // Must exist before the click, which runs the save and its dialog before it returns.
    SaveDialogAnswer answer(target);
    viewer->findChild<QAbstractButton*>(QStringLiteral("buttonSave"))->click();
    QVERIFY(answer.answered());
    QFile saved(target);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), bytes);
}

void TestTextViewerSave::markupLoadsNothing()
{
    HostileMarkup hostile;
    QVERIFY(hostile.isReady());
    MainConnection menu;
    MainWindow window(&menu, nullptr);
    for (const QString& name : HostileMarkup::names()) {
        const QByteArray bytes = (QStringLiteral("<p>Report</p>") + hostile.text(name)).toLatin1();
        window.viewData(QStringLiteral("report.txt"), bytes);
        FileViewer* viewer = openViewer();
        QVERIFY(viewer);
        // Painted before the check, since a rich text document may ask for its images only when it
        // is laid out or drawn.
        QVERIFY(paintAndAnswer(viewer));
        QVERIFY2(!hostile.baitOpened(), qPrintable(name));
        // Shows that the document really was displayed, so an empty viewer cannot pass.
        QVERIFY(viewer->findChild<QTextEdit*>(QStringLiteral("textEdit"))->toPlainText().startsWith("Report"));
        // Makes way for the next round, where openViewer could otherwise return this viewer again.
        delete viewer;
    }
}

VU_TEST_MAIN(TestTextViewerSave)
#include "tst_textviewersave.moc"

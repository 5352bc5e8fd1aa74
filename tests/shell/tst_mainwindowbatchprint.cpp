/*
 * Prints texts through the main window while its file browser is partway through printing a batch
 * of files, and checks when the print dialog appears. The fixture logs in, lists three files and
 * starts the batch with file answers held, so each test begins at a known point. One test then
 * releases the answers in turn and counts dialogs and print jobs. The other drops the connection
 * midway and checks that the next text asks again.
 */
#include "../files/BrowserRig.h"
#include "base/StyleManager.h"
#include "shell/MainWindow.h"
#include "support/ModalAnswerer.h"
#include "support/TestMain.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using vutest::ModalAnswerer;

namespace {

// A window whose file browser has started printing three files, the first answer held.
struct BatchUnderWay
{
    // Members are destroyed in reverse order: the spy and the window go first, then the directory
    // holding the window's PDF and the rig whose menu the window was given.
    BrowserRig rig;
    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<QSignalSpy> progress;

    // Returns true only with the first file's answer held and one progress signal seen; callers
    // must check it before using the window or the spy.
    bool start()
    {
        const QStringList files { "a.txt", "b.txt", "c.txt" };
        rig.server->setHomeDirectory(QStringLiteral("/home/u"));
        for (const QString& file : files)
            rig.server->addFile(QStringLiteral("/home/u/") + file, file.toLatin1());
        Menu::PrinterData printers;
        printers.add_printer()->set_name("laser");
        printers.set_def_printer("laser");
        rig.server->setPrinters(printers);
        if (!rig.logIn())
            return false;

        window = std::make_unique<MainWindow>(rig.menu(), nullptr);
        window->printer()->setOutputFormat(QPrinter::PdfFormat);
        window->printer()->setOutputFileName(dir.filePath(QStringLiteral("out.pdf")));
        rig.browser = window->fileBrowser();
        if (window->fileBrowser() != rig.browser.data())
            return false;
        rig.browser->show();
        if (!QTest::qWaitForWindowExposed(rig.browser) || !rig.waitForListing(QStringLiteral("/home/u"), files)
            || !QTest::qWaitFor([this] { return rig.menu()->printers().size() == 1; }))
            return false;

        progress = std::make_unique<QSignalSpy>(rig.browser.data(), &FileBrowser::batchPrintInProgress);
        rig.select(files);
        // Holding starts only after the log-in and listing are complete, just before the click, so
        // the batch stops at its first file.
        rig.server->setHoldFileAnswers(true);
        ModalAnswerer printPrompt(QStringLiteral("okButton"));
        rig.button("buttonPrint")->click();
        return printPrompt.answered() && QTest::qWaitFor([this] { return rig.server->heldCount() == 1; })
            && progress->count() == 1;
    }
};

} // namespace

// The print dialog of texts printed while the window's file browser runs a print batch.
class TestMainWindowBatchPrint : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { StyleManager::init(); }

    void theDialogIsAskedOncePerBatch_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("jobs");
        QTest::newRow("accepted: the batch goes on and asks no more") << "Print" << 3;
        QTest::newRow("cancelled: the batch stops after the file in flight") << "Cancel" << 1;
    }
    void theDialogIsAskedOncePerBatch()
    {
        QFETCH(QString, answer);
        QFETCH(int, jobs);
        BatchUnderWay batch;
        QVERIFY(batch.start());
        BrowserRig& rig = batch.rig;
        MainWindow* window = batch.window.get();
        QSignalSpy& progress = *batch.progress;

        int dialogs = 0;
        // Must exist before printDocument() is called, since the dialog is answered while that
        // call runs.
        ModalAnswerer dialog([&](QWidget* modal) {
            ++dialogs;
            ModalAnswerer::pressButton(modal, answer);
        });
        dialog.ignoreProgressDialogs();
        window->printDocument(QStringLiteral("printed by a session during the batch"));
        QVERIFY(dialog.answered());
        // Any further dialog of this batch would be a fault; this one only catches it.
        ModalAnswerer unexpected(QStringLiteral("Cancel"), 2000);
        unexpected.ignoreProgressDialogs();
        // The second progress signal marks the end of the batch. With "Print" the answers for a, b
        // and c are released in three turns, and a text is printed in each without a new dialog.
        // With "Cancel" the first release ends it.
        while (progress.count() < 2) {
            QTRY_VERIFY(rig.server->heldCount() > 0 || progress.count() == 2);
            rig.server->releaseHeld(false);
            if (answer == QLatin1String("Print"))
                window->printDocument(QStringLiteral("another text"));
            QTRY_VERIFY_WITH_TIMEOUT(rig.server->heldCount() > 0 || progress.count() == 2, 10000);
        }
        rig.server->setHoldFileAnswers(false);
        rig.server->releaseHeld(false);
        QCOMPARE(dialogs, 1);
        QVERIFY(!unexpected.answered());
        // The texts are not counted here: with "Print" four are printed, yet the server has three
        // jobs, one per file.
        QCOMPARE(rig.server->printJobs().size(), jobs);
        window->filebrowserBatchPrint(false);
    }

    void aDroppedConnectionEndsTheBatch()
    {
        BatchUnderWay batch;
        QVERIFY(batch.start());
        // Accepting matters: if this answer outlived the batch, the later text would print unasked
        // and the last check would fail.
        ModalAnswerer accept(QStringLiteral("Print"));
        accept.ignoreProgressDialogs();
        batch.window->printDocument(QStringLiteral("printed during the batch"));
        QVERIFY(accept.answered());

        // The browser goes with the connection, before its batch could end.
        batch.rig.peer->dropConnection();
        QTRY_VERIFY(!batch.rig.browser);

        // A text printed afterwards belongs to no batch: the user is asked again.
        ModalAnswerer asked(QStringLiteral("Cancel"));
        batch.window->printDocument(QStringLiteral("printed after the drop"));
        QVERIFY(asked.answered());
    }
};

VU_TEST_MAIN(TestMainWindowBatchPrint)
#include "tst_mainwindowbatchprint.moc"

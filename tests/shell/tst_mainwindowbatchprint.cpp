#include "../files/BrowserRig.h"
#include "settings/StyleManager.h"
#include "shell/MainWindow.h"
#include "support/ModalAnswerer.h"
#include "support/TestMain.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using vutest::ModalAnswerer;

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
        BrowserRig rig;
        rig.server->setHomeDirectory(QStringLiteral("/home/u"));
        const QStringList files { "a.txt", "b.txt", "c.txt" };
        for (const QString& file : files)
            rig.server->addFile(QStringLiteral("/home/u/") + file, file.toLatin1());
        Menu::PrinterData printers;
        printers.add_printer()->set_name("laser");
        printers.set_def_printer("laser");
        rig.server->setPrinters(printers);
        QVERIFY(rig.logIn());

        MainWindow window(rig.menu(), nullptr);
        QTemporaryDir dir;
        window.printer()->setOutputFormat(QPrinter::PdfFormat);
        window.printer()->setOutputFileName(dir.filePath(QStringLiteral("out.pdf")));
        rig.browser = window.fileBrowser();
        QCOMPARE(window.fileBrowser(), rig.browser.data());
        rig.browser->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.browser));
        QVERIFY(rig.waitForListing(QStringLiteral("/home/u"), files));
        QTRY_COMPARE(rig.menu()->printers().size(), 1);

        QSignalSpy progress(rig.browser.data(), &FileBrowser::batchPrintInProgress);
        rig.select(files);
        rig.server->setHoldFileAnswers(true);
        ModalAnswerer printPrompt(QStringLiteral("okButton"));
        rig.button("buttonPrint")->click();
        QVERIFY(printPrompt.answered());
        QTRY_COMPARE(rig.server->heldCount(), 1);
        QCOMPARE(progress.count(), 1);

        int dialogs = 0;
        ModalAnswerer dialog([&](QWidget* modal) {
            ++dialogs;
            ModalAnswerer::pressButton(modal, answer);
        });
        window.printDocument(QStringLiteral("printed by a session during the batch"));
        QVERIFY(dialog.answered());
        // Any further dialog of this batch would be a fault; this one only catches it.
        ModalAnswerer unexpected(QStringLiteral("Cancel"), 2000);
        while (progress.count() < 2) {
            QTRY_VERIFY(rig.server->heldCount() > 0 || progress.count() == 2);
            rig.server->releaseHeld(false);
            if (answer == QLatin1String("Print"))
                window.printDocument(QStringLiteral("another text"));
            QTRY_VERIFY_WITH_TIMEOUT(rig.server->heldCount() > 0 || progress.count() == 2, 10000);
        }
        rig.server->setHoldFileAnswers(false);
        rig.server->releaseHeld(false);
        QCOMPARE(dialogs, 1);
        QVERIFY(!unexpected.answered());
        QCOMPARE(rig.server->printJobs().size(), jobs);
        window.filebrowserBatchPrint(false);
    }
};

VU_TEST_MAIN(TestMainWindowBatchPrint)
#include "tst_mainwindowbatchprint.moc"

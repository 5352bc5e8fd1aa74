/*
 * Drives SaveFileHelper through its dialogs and message boxes and checks what is left behind: the
 * bytes on disk, the folder kept in the downloadLocation setting and the text shown to the user.
 * The answerer objects act from inside the event loop, so a saveAs that waits in a dialog can
 * finish without a user. Tests of the dialog and the remembered folder go through saveAs, while
 * two tests of failing writes call writeFile directly. One temporary folder and the application's
 * settings are shared by the tests, so each works on file names of its own.
 */
#include "files/SaveFileHelper.h"
#include "support/LogCapture.h"
#include "support/ModalAnswerer.h"
#include "support/TestMain.h"
#include "ViewerFixtures.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

using vutest::ModalAnswerer;
using vutest::SaveDialogAnswer;

class TestSaveFileHelper : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test. A folder remembered by an earlier test would otherwise become the
    // start folder of the next one.
    void init()
    {
        QVERIFY(m_dir.isValid());
        QSettings().remove(QStringLiteral("downloadLocation"));
    }

    void startsAtHomeThenAtTheRememberedFolder()
    {
        QCOMPARE(SaveFileHelper::startFolder(), QDir::homePath());

        const QString target = m_dir.filePath(QStringLiteral("report.txt"));
        SaveDialogAnswer answer(target);
        QVERIFY(SaveFileHelper::saveAs(nullptr, QStringLiteral("report.txt"), "first"));
        QVERIFY(answer.answered());
        QCOMPARE(answer.caption(), QStringLiteral("Save As"));
        QCOMPARE(answer.proposed(), QDir::home().absoluteFilePath(QStringLiteral("report.txt")));
        QCOMPARE(QSettings().value(QStringLiteral("downloadLocation")).toString(), m_dir.path());
        QCOMPARE(SaveFileHelper::startFolder(), m_dir.path());

        // The dialog proposes other.txt in the remembered folder, but the answer picks report.txt
        // again, so this save replaces five bytes with fourteen.
        SaveDialogAnswer again(target);
        QVERIFY(SaveFileHelper::saveAs(nullptr, QStringLiteral("other.txt"), "second, longer"));
        QCOMPARE(again.proposed(), m_dir.filePath(QStringLiteral("other.txt")));
        QCOMPARE(readAll(target), QByteArray("second, longer"));
    }

    void cancelKeepsTheRememberedFolder()
    {
        // Filled in first, so that a cancelled save which cleared or changed the setting would
        // show.
        QSettings().setValue(QStringLiteral("downloadLocation"), m_dir.path());
        SaveDialogAnswer answer { QString() };
        QVERIFY(!SaveFileHelper::saveAs(nullptr, QStringLiteral("x.txt"), "data"));
        QVERIFY(answer.answered());
        QCOMPARE(QSettings().value(QStringLiteral("downloadLocation")).toString(), m_dir.path());
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("x.txt"))));
    }

    void aParentClosedWhileTheDialogWaitsSavesNothing()
    {
        QSettings().setValue(QStringLiteral("downloadLocation"), m_dir.path());
        // The QPointer turns null when the answerer deletes the widget while saveAs still waits in
        // its dialog, so the deletion can be confirmed without touching a dangling pointer.
        QPointer<QWidget> parent = new QWidget;
        ModalAnswerer dialog([&parent](QWidget*) { delete parent.data(); });
        QVERIFY(!SaveFileHelper::saveAs(parent, QStringLiteral("closed.txt"), "data"));
        QVERIFY(dialog.answered());
        QCOMPARE(dialog.seenClass(), QStringLiteral("QFileDialog"));
        QVERIFY(!parent);
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("closed.txt"))));
    }

    void anUnwritableFileIsReportedAndLeftAlone()
    {
        // A folder other than the target's, so that a failed save which stored its own folder is
        // noticed at the end.
        QSettings().setValue(QStringLiteral("downloadLocation"), QStringLiteral("/elsewhere"));
        QDir(m_dir.path()).mkdir(QStringLiteral("ro"));
        const QString target = m_dir.filePath(QStringLiteral("ro/locked.txt"));
        writeAll(target, "old content");
        vutest::UnwritableFile locked(target);
        if (!locked.isUnwritable())
            QSKIP("this file system cannot make a file unwritable for this user");

        SaveDialogAnswer answer(target);
        std::unique_ptr<ModalAnswerer> box;
        QTimer chain;
        // The box comes after the dialog has gone; watch for it only then.
        connect(&chain, &QTimer::timeout, this, [&] {
            if (answer.answered() && !box) {
                box = std::make_unique<ModalAnswerer>(QStringLiteral("OK"));
                chain.stop();
            }
        });
        chain.start(5);
        QVERIFY(!SaveFileHelper::saveAs(nullptr, QStringLiteral("locked.txt"), "new"));
        // Checked without waiting, so the box has to be answered before saveAs returns.
        QVERIFY(box && box->answered());
        QCOMPARE(box->seenTitle(), QStringLiteral("File not writable"));
        QCOMPARE(box->seenText(), QStringLiteral("Unable to write to file '%1'").arg(target));
        QCOMPARE(readAll(target), QByteArray("old content"));
        QCOMPARE(QSettings().value(QStringLiteral("downloadLocation")).toString(), QStringLiteral("/elsewhere"));
    }

    void aFileThatCannotBeCreatedShowsTheCriticalBox()
    {
        // A folder that is a plain file: nobody, root included, can create files in it.
        const QString notAFolder = m_dir.filePath(QStringLiteral("plain"));
        writeAll(notAFolder, "x");
        const QString target = notAFolder + QStringLiteral("/out.txt");
        vutest::LogCapture log;
        // Made before the call and awaited after it, so it does not matter whether the box is
        // answered during writeFile or once the event loop runs again.
        ModalAnswerer box(QStringLiteral("OK"));
        QVERIFY(!SaveFileHelper::writeFile(nullptr, target, "data"));
        QTRY_VERIFY(box.answered());
        QCOMPARE(box.seenClass(), QStringLiteral("QMessageBox"));
        QCOMPARE(box.seenText(), QStringLiteral("Could not write file '%1'").arg(target));
        QCOMPARE(log.countContaining(QtWarningMsg, QStringLiteral("Cannot open file for writing!")), 1);
    }

    // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored the write returns an error instead, and 64 KiB of data cannot fit under 4096 bytes.
    void aWriteCutShortKeepsTheOldContent()
    {
        QDir(m_dir.path()).mkdir(QStringLiteral("limited"));
        const QString target = m_dir.filePath(QStringLiteral("limited/kept.txt"));
        writeAll(target, "old content");
        const QByteArray big(64 * 1024, 'n');

        // The file-size limit makes the write itself fail after a successful open.
        auto* previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved {};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise
        // the soft one again without privileges.
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool written = SaveFileHelper::writeFile(nullptr, target, big);
        // The limit and the signal handler apply to the whole process. They are put back before
        // the result is checked, because a failing QVERIFY leaves the function at once.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);

        QVERIFY(!written);
        ModalAnswerer box(QStringLiteral("OK"));
        QTRY_VERIFY(box.answered());
        QCOMPARE(box.seenText(), QStringLiteral("Could not write file '%1'").arg(target));
        QCOMPARE(readAll(target), QByteArray("old content"));
        // No temporary file is left behind either.
        QCOMPARE(QDir(m_dir.filePath(QStringLiteral("limited"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList({ QStringLiteral("kept.txt") }));
    }

private:
    // The marker text keeps a missing or unreadable file from comparing equal to an empty one.
    static QByteArray readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    static void writeAll(const QString& path, const QByteArray& data)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    // Lives as long as the test object, so files made by one test are still there in the next.
    QTemporaryDir m_dir;
};

VU_TEST_MAIN(TestSaveFileHelper)
#include "tst_savefilehelper.moc"

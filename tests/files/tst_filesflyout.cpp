/*
 * Feeds hand-built file lists to the pop-up through its static `showFiles()` and reads the outcome
 * back from the widget tree by object name. Rows are checked through their title labels, and menus
 * through the button that carries the whole file name as a property. Most tests pass a null
 * browser and look at the widgets alone. Two build a `BrowserRig` with a scripted server and
 * follow a click through to the dialog or request it causes. The pop-up is shared static state, so
 * `cleanup()` takes it down between tests.
 */
#include "BrowserRig.h"
#include "ModalScript.h"

#include "files/FilesFlyout.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>

namespace {

// The returned entry belongs to `data`, as with other repeated protobuf fields, so callers must
// not delete it and it lives no longer than the message. Without the last two arguments it is a
// plain file of 10 bytes.
Menu::FileInfoData_FileInfo*
addEntry(Menu::FileInfoData& data, const QString& name, const char* date, const char* time, int size = 10,
         Menu::FileInfoData_FileInfo_FileType type = Menu::FileInfoData_FileInfo_FileType_FILE)
{
    Menu::FileInfoData_FileInfo* info = data.add_fileinfo();
    info->set_type(type);
    info->set_name(name.toStdString());
    info->set_date(date);
    info->set_time(time);
    info->set_size(size);
    return info;
}

// The order is that of the object tree, which `findChildren()` walks child by child, not of
// positions on the screen. The tests of the sort order rest on rows being added from top to
// bottom.
QStringList rowTitles(const FilesFlyout* flyout)
{
    QStringList titles;
    for (const QLabel* label : flyout->findChildren<QLabel*>(QStringLiteral("fileTitle")))
        titles.append(label->text());
    return titles;
}

// Matches the button's "filename" property, not the visible title, so a row is found by its whole
// name even when the title is shortened. Returns null when no row has that name.
QPushButton* menuButtonOf(const FilesFlyout* flyout, const QString& name)
{
    for (QPushButton* button : flyout->findChildren<QPushButton*>(QStringLiteral("fileMenuButton"))) {
        if (button->property("filename").toString() == name)
            return button;
    }
    return nullptr;
}

// The name must be that of a shown row: the button is used without a null check here and in
// `trigger()`.
QStringList actionTexts(const FilesFlyout* flyout, const QString& name)
{
    QStringList texts;
    for (const QAction* action : menuButtonOf(flyout, name)->menu()->actions())
        texts.append(action->text());
    return texts;
}

// The text must match exactly. An entry that is not in the menu is passed over silently, so a
// caller has to check for an effect of the action and not rely on this call to fail.
void trigger(const FilesFlyout* flyout, const QString& name, const QString& text)
{
    for (QAction* action : menuButtonOf(flyout, name)->menu()->actions()) {
        if (action->text() == text)
            action->trigger();
    }
}

const QRect Anchor(20, 200, 40, 40);

} // namespace

// The "Recent Files" pop-up: which files it shows, their menus, and what each entry does
// in the file browser against the scripted menu server.
class TestFilesFlyout : public QObject
{
    Q_OBJECT

private slots:
    // When this check fails, Qt Test runs none of the test functions, so no rig tries to connect
    // without certificates.
    void initTestCase() { QVERIFY(PeerCertificates::ensure()); }
    void cleanup();

    void eightNewestFilesNewestFirst();
    void foldersOnlyGiveNoRecentFiles();
    void viewAndDownloadOnlyUpToTheLimit();
    void actionsReachTheBrowser();
    void nothingHappensOnceTheBrowserIsGone();
    void secondShowReplacesTheFirst();
    void longNamesKeepItNarrow_data();
    void longNamesKeepItNarrow();
};

// Runs after a failed test as well, so a pop-up left open by an early return does not reach the
// next test through `current()`. The wait gives the event loop a chance to finish the closing.
void TestFilesFlyout::cleanup()
{
    FilesFlyout::hideFiles();
    QTRY_VERIFY(!FilesFlyout::current());
}

// Fourteen files compete for eight rows. Days 12, 11 and 10 come first, then the three files of
// day 9, where 12:00 beats 09:30, then days 8 and 7. The two files of equal time keep the order in
// which they were listed, b before a, so the sort has to be stable.
void TestFilesFlyout::eightNewestFilesNewestFirst()
{
    Menu::FileInfoData data;
    // Twelve files over twelve days in a shuffled order, a folder newer than all of them,
    // and two files of the same time, listed b before a.
    const int days[] = { 5, 1, 9, 3, 12, 7, 2, 11, 4, 8, 6, 10 };
    // Pads the day to two digits, so 5 gives "03/05/2024". The temporary behind `qPrintable()`
    // lives until the call ends, and by then the entry has its own copy.
    for (int day : days)
        addEntry(data, QStringLiteral("day%1").arg(day),
                 qPrintable(QStringLiteral("03/%1/2024").arg(day, 2, 10, QLatin1Char('0'))), "09:30:00");
    addEntry(data, QStringLiteral("folder"), "12/31/2030", "10:00:00", 0, Menu::FileInfoData_FileInfo_FileType_DIR);
    // These times have no seconds, unlike the others. Both forms must be understood, or the two
    // files would not sort ahead of day9 at 09:30:00.
    addEntry(data, QStringLiteral("same-b"), "03/09/2024", "12:00", 5);
    addEntry(data, QStringLiteral("same-a"), "03/09/2024", "12:00", 5);

    FilesFlyout::showFiles(data, Anchor, nullptr);
    FilesFlyout* flyout = FilesFlyout::current();
    QVERIFY(flyout);
    QCOMPARE(flyout->objectName(), QStringLiteral("filesFlyout"));
    QCOMPARE(flyout->findChild<QLabel*>(QStringLiteral("headerText"))->text(), QStringLiteral("Recent Files"));
    QCOMPARE(rowTitles(flyout), QStringList({ "day12", "day11", "day10", "same-b", "same-a", "day9", "day8", "day7" }));
    // Only the top row's time is compared, that of day12. The expected text comes from `QDateTime`
    // with the same format, so the month's name is spelled as Qt spells it.
    const QStringList times { flyout->findChildren<QLabel*>(QStringLiteral("fileTime")).first()->text() };
    QCOMPARE(times.first(), QDateTime(QDate(2024, 3, 12), QTime(9, 30)).toString(QStringLiteral("MMM dd hh:mm")));
    // One divider under the header, one between rows, one above the footer.
    QCOMPARE(flyout->findChildren<QFrame*>(QStringLiteral("dividerLineH")).size(), 1 + 7 + 1);
    QCOMPARE(flyout->findChild<QLabel*>(QStringLiteral("footerText"))->text(), QStringLiteral("Browse Files"));
}

// Folders and links do not count as recent files. With no rows left the header changes its text
// and a single divider remains, but the footer button is still there to open the browser.
void TestFilesFlyout::foldersOnlyGiveNoRecentFiles()
{
    Menu::FileInfoData data;
    addEntry(data, QStringLiteral("a"), "01/01/2024", "10:00:00", 0, Menu::FileInfoData_FileInfo_FileType_DIR);
    addEntry(data, QStringLiteral("l"), "01/01/2024", "10:00:00", 0, Menu::FileInfoData_FileInfo_FileType_LINK);
    FilesFlyout::showFiles(data, Anchor, nullptr);
    FilesFlyout* flyout = FilesFlyout::current();
    QCOMPARE(flyout->findChild<QLabel*>(QStringLiteral("headerText"))->text(), QStringLiteral("No recent files"));
    QVERIFY(rowTitles(flyout).isEmpty());
    QCOMPARE(flyout->findChildren<QFrame*>(QStringLiteral("dividerLineH")).size(), 1);
    QVERIFY(flyout->findChild<QPushButton*>(QStringLiteral("browseButton")));
}

// The limit is 8388608 bytes (8 * 1024 * 1024) and is inclusive: a file of exactly that size keeps
// View and Download, one byte more loses both. The other four entries do not depend on the size.
void TestFilesFlyout::viewAndDownloadOnlyUpToTheLimit()
{
    Menu::FileInfoData data;
    addEntry(data, QStringLiteral("exact"), "01/01/2024", "10:00:00", 8388608);
    addEntry(data, QStringLiteral("over"), "01/01/2024", "10:00:00", 8388609);
    FilesFlyout::showFiles(data, Anchor, nullptr);
    FilesFlyout* flyout = FilesFlyout::current();
    QCOMPARE(actionTexts(flyout, "exact"), QStringList({ "View", "Rename", "Copy", "Delete", "Download", "Print" }));
    QCOMPARE(actionTexts(flyout, "over"), QStringList({ "Rename", "Copy", "Delete", "Print" }));
    for (const QAction* action : menuButtonOf(flyout, "exact")->menu()->actions())
        QVERIFY(action->shortcut().isEmpty());
}

// The script has to exist before an entry is triggered, because the prompts are modal and need
// something to answer them. What an entry starts is waited for, since it does not run inside the
// trigger itself.
void TestFilesFlyout::actionsReachTheBrowser()
{
    BrowserRig rig;
    rig.server->addDirectory(QStringLiteral("/sub"));
    rig.server->addFile(QStringLiteral("/report.txt"), "contents");
    QVERIFY(rig.logIn());
    QVERIFY(rig.openBrowser());
    // The browser shows another folder: the pop-up's entries name files of "/".
    rig.doubleClick(QStringLiteral("sub"));
    QVERIFY(rig.waitForListing(QStringLiteral("/sub"), {}));

    Menu::FileInfoData data;
    addEntry(data, QStringLiteral("report.txt"), "01/01/2024", "10:00:00", 8);
    FilesFlyout::showFiles(data, Anchor, rig.browser);
    FilesFlyout* flyout = FilesFlyout::current();

    rig.server->clearReceived();
    // A spy records only what is emitted after its construction, so it is set up before the entry
    // is triggered.
    QSignalSpy viewed(rig.browser.data(), &FileBrowser::viewData);
    vutest::LogCapture log;
    trigger(flyout, "report.txt", "View");
    QVERIFY(viewed.wait(10000));
    QCOMPARE(viewed.first().at(0).toString(), QStringLiteral("report.txt"));
    QCOMPARE(viewed.first().at(1).toByteArray(), QByteArray("contents"));
    QVERIFY(log.countContaining(QtDebugMsg, "VIEW clicked") == 1);

    // Each prompt asks first; the dialog it opens shows the entry reached the browser.
    const QList<QPair<QString, QString>> prompts { { "Rename", "FileDialogRename" },
                                                   { "Copy", "FileDialogCopy" },
                                                   { "Delete", "FileDialogDelete" },
                                                   { "Download", "QFileDialog" },
                                                   { "Print", "FileDialogPrint" } };
    for (const auto& prompt : prompts) {
        // A dialog opening closes the pop-up, as a click outside it does: each entry is
        // chosen from a fresh one.
        FilesFlyout::showFiles(data, Anchor, rig.browser);
        ModalScript script({ ModalScript::close() });
        trigger(FilesFlyout::current(), "report.txt", prompt.first);
        QTRY_VERIFY2(script.finished(), qPrintable(prompt.first));
        QCOMPARE(script.seen().first().className, prompt.second);
    }
    // Download proposes the entry's name.
    QString proposed;
    // The proposed name is read while the dialog is still open; the second call then closes it, so
    // nothing is downloaded.
    ModalScript save({ [&](QWidget* modal) {
        proposed = qobject_cast<QFileDialog*>(modal)->selectedFiles().value(0);
        ModalScript::close()(modal);
    } });
    FilesFlyout::showFiles(data, Anchor, rig.browser);
    trigger(FilesFlyout::current(), "report.txt", "Download");
    QTRY_VERIFY(save.finished());
    QCOMPARE(QFileInfo(proposed).fileName(), QStringLiteral("report.txt"));

    // The footer lists the browser's folder again and shows it.
    rig.browser->hide();
    // The count doubles as an index: with n listings received so far, the next one is number n
    // counted from zero, which is what `listedDirectory()` is asked for below.
    const int listings = rig.server->countReceived(BrowserRig::Listing);
    FilesFlyout::showFiles(data, Anchor, rig.browser);
    FilesFlyout::current()->findChild<QPushButton*>(QStringLiteral("browseButton"))->click();
    QVERIFY(rig.browser->isVisible());
    QVERIFY(rig.waitForRequests(BrowserRig::Listing, listings + 1));
    QCOMPARE(rig.listedDirectory(listings), QStringLiteral("/sub"));
}

// The pop-up can outlive the browser it was opened for. Its menu and footer can still be clicked
// then, and must neither open a dialog nor send a request.
void TestFilesFlyout::nothingHappensOnceTheBrowserIsGone()
{
    BrowserRig rig;
    rig.server->addFile(QStringLiteral("/f"), "x");
    QVERIFY(rig.logIn());
    QVERIFY(rig.openBrowser());
    Menu::FileInfoData data;
    addEntry(data, QStringLiteral("f"), "01/01/2024", "10:00:00", 1);
    FilesFlyout::showFiles(data, Anchor, rig.browser);
    FilesFlyout* flyout = FilesFlyout::current();
    // Deleted directly while the pop-up is open. The rig's guarded pointer turns null by itself,
    // which the next line confirms.
    delete rig.browser.data();
    QVERIFY(!rig.browser);

    rig.server->clearReceived();
    // A script without steps answers nothing; it is here to record a dialog that should not
    // appear.
    ModalScript script({});
    for (const QString& text : actionTexts(flyout, "f"))
        trigger(flyout, "f", text);
    flyout->findChild<QPushButton*>(QStringLiteral("browseButton"))->click();
    // What the entries forward runs from the event loop, before this.
    bool passed = false;
    QTimer::singleShot(0, this, [&passed] { passed = true; });
    QTRY_VERIFY(passed);
    QVERIFY(script.seen().isEmpty());
    QCOMPARE(rig.server->received().size(), 0);
}

// The new pop-up is current as soon as `showFiles()` returns, while the old one may still exist
// for a moment, provided it is hidden. The guarded pointer then shows that it is really deleted
// once the event loop runs, not merely hidden.
void TestFilesFlyout::secondShowReplacesTheFirst()
{
    Menu::FileInfoData first;
    addEntry(first, QStringLiteral("one"), "01/01/2024", "10:00:00");
    Menu::FileInfoData second;
    addEntry(second, QStringLiteral("two"), "01/01/2024", "10:00:00");
    FilesFlyout::showFiles(first, Anchor, nullptr);
    QPointer<FilesFlyout> one = FilesFlyout::current();
    FilesFlyout::showFiles(second, Anchor, nullptr);
    QVERIFY(FilesFlyout::current() != one);
    QCOMPARE(rowTitles(FilesFlyout::current()), QStringList({ "two" }));
    QVERIFY(!one || !one->isVisible());
    QTRY_VERIFY(!one);
    FilesFlyout::hideFiles();
    QVERIFY(!FilesFlyout::current());
}

// The first name has 5004 characters and no place to break; the second repeats 19 characters 250
// times and has 4754 with the extension, with spaces at which a label could wrap. Both must end up
// narrow.
void TestFilesFlyout::longNamesKeepItNarrow_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("one word") << QString(5000, QLatin1Char('n')) + QStringLiteral(".pdf");
    QTest::newRow("words") << QStringLiteral("report of the term ").repeated(250) + QStringLiteral(".pdf");
}

// A file name as long as the server likes shows shortened in the middle, its extension in
// view: the pop-up is no wider than the screen, and its menu acts on the whole name.
void TestFilesFlyout::longNamesKeepItNarrow()
{
    QFETCH(QString, name);
    Menu::FileInfoData data;
    addEntry(data, QStringLiteral("short.txt"), "01/01/2024", "10:00:00");
    // Dated one day after short.txt, so the long name takes row 0 and short.txt row 1.
    addEntry(data, name, "01/02/2024", "10:00:00");
    FilesFlyout::showFiles(data, Anchor, nullptr);
    FilesFlyout* flyout = FilesFlyout::current();
    QVERIFY(flyout);
    const QStringList titles = rowTitles(flyout);
    QCOMPARE(titles.size(), 2);
    QCOMPARE(titles.at(1), QStringLiteral("short.txt"));
    QVERIFY2(titles.at(0).size() < 200, qPrintable(QString::number(titles.at(0).size())));
    QVERIFY(titles.at(0).endsWith(QStringLiteral(".pdf")));
    QVERIFY(titles.at(0).startsWith(name.left(10)));
    // The size hint is checked besides the actual width: a window cut to the screen could still
    // ask for more room and grow at the next layout.
    const int screenWidth = flyout->screen()->availableGeometry().width();
    QVERIFY2(flyout->width() <= screenWidth, qPrintable(QString::number(flyout->width())));
    QVERIFY2(flyout->sizeHint().width() <= screenWidth, qPrintable(QString::number(flyout->sizeHint().width())));
    // The title is shortened but the button's property is not, so the menu acts on the file the
    // server knows.
    QVERIFY(menuButtonOf(flyout, name));
}

VU_TEST_MAIN(TestFilesFlyout)
#include "tst_filesflyout.moc"

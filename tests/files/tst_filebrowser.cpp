/*
 * Qt Test cases that drive a FileBrowser dialog, mostly through double clicks, keys and buttons,
 * and check both what it shows and which requests reach a scripted server. A typical test fills
 * the server with entries, logs in, opens the browser, waits for a listing and then acts on it.
 * The server keeps the requests in order, so index 0 is the first listing, asked with an empty
 * directory, and later indexes trace the navigation. Stored settings, the theme and the font scale
 * outlive a single test, so they are cleared or put back around the tests that depend on them.
 */
#include "BrowserRig.h"

#include "base/StyleManager.h"
#include "base/WindowTextFit.h"
#include "support/LogCapture.h"
#include "support/ModalAnswerer.h"
#include "support/FontScales.h"
#include "support/TestMain.h"

#include <QDateTime>
#include <QHeaderView>
#include <QIcon>
#include <QSettings>
#include <QPushButton>
#include <QSignalSpy>

using Kind = PeerMenuServer::Kind;
using FileType = Menu::FileInfoData_FileInfo_FileType;

namespace {

// QIcon has no equality operator, so icons are compared by their pixels at one fixed size. Both
// sides of a comparison have to come through here to have the same dimensions.
QImage iconImage(const QIcon& icon)
{
    return icon.pixmap(16, 16).toImage();
}

// Looks the row up by name at the time of the call, so the result stays right after a sort or a
// new listing has moved the rows.
QImage rowIcon(const BrowserRig& rig, const QString& name)
{
    return iconImage(rig.value(rig.rowOf(name), 0, Qt::DecorationRole).value<QIcon>());
}

} // namespace

// The file browser's window, listing and navigation against the scripted menu server.
class TestFileBrowser : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs private slots as tests in the order declared here, apart from these three:
    // initTestCase() runs once, init() and cleanup() around each test and each of its data rows. A
    // slot ending in _data supplies the rows for the test of the same name, so the two names must
    // change together.
    void initTestCase();
    void init();
    void cleanup();

    void firstListing_data();
    void firstListing();
    void navigationHistory();
    void activatingWhatIsNotAFolderDoesNothing();
    void theKeyboardOpensAFolder();
    void rowsOfEveryKind();
    void modifiedSortsAsADateTime();
    void modifiedReadsAsTheGeneralParsers_data();
    void modifiedReadsAsTheGeneralParsers();
    void emptyListingLeavesSortingOff();
    void sortAndGeometryComeBack_data();
    void sortAndGeometryComeBack();
    void themeChangeRedecoratesByTypeText();
    void selectionRule_data();
    void selectionRule();
    void viewUpToTheSizeLimit_data();
    void viewUpToTheSizeLimit();
    void failedViewIsReported();
    void removedFolderListsThePreviousOneAgain();
    void failingFirstListingSendsNothingMore();
    void lateAnswersLeaveTheCurrentFolderShown_data();
    void lateAnswersLeaveTheCurrentFolderShown();
    void closingHidesAndKeepsTheBrowser();
    void actionLabelsAreWholeAtEveryFontScale_data();
    void actionLabelsAreWholeAtEveryFontScale();

private:
    // Replaced by init() for each run, so a server's entries, recorded requests and history cannot
    // reach the next test.
    std::unique_ptr<BrowserRig> m_rig;
};

// Styles are set up once, before a browser exists, because the tests look up theme: icons and
// switch themes through StyleManager.
void TestFileBrowser::initTestCase()
{
    StyleManager::init();
}

// The stored group holds the sort column, direction and geometry. Left in place, a descending size
// sort saved by one test would change the row order that the next one expects.
void TestFileBrowser::init()
{
    QSettings().remove(QStringLiteral("FileBrowser"));
    m_rig = std::make_unique<BrowserRig>();
}

// This also runs after a failed test and after each data row, so protocol violations noted by the
// server fail the very row that caused them. They have to be read before the reset destroys the
// server.
void TestFileBrowser::cleanup()
{
    if (m_rig)
        QCOMPARE(m_rig->server->violations(), QStringList());
    m_rig.reset();
}

// The home directory decides the state of Up: "/" has no parent, while "/home/u" has one.
void TestFileBrowser::firstListing_data()
{
    QTest::addColumn<QString>("home");
    QTest::addColumn<bool>("upEnabled");
    QTest::newRow("the root disables Up") << "/" << false;
    QTest::newRow("a folder below the root enables Up") << "/home/u" << true;
}

// Holding the answers splits the opening into two observable moments: the request is out but
// nothing is shown, then the listing arrives. Without the hold the answer could come before the
// checks for an empty window.
void TestFileBrowser::firstListing()
{
    QFETCH(QString, home);
    QFETCH(bool, upEnabled);
    BrowserRig& rig = *m_rig;
    rig.server->addFile(home + QStringLiteral("/notes.txt"), "hello");
    rig.server->setHomeDirectory(home);
    QVERIFY(rig.logIn());
    // Drops what the login sent, so the listing counts below start from zero.
    rig.server->clearReceived();
    rig.server->setHoldFileAnswers(true);
    // The constructor alone sends the first listing request; no show or other call is needed
    // before the wait below.
    rig.browser = new FileBrowser(rig.menu(), nullptr);
    QVERIFY(rig.waitForRequests(BrowserRig::Listing, 1));

    const Menu::FileInfoDataRequest request = rig.server->receivedWith(BrowserRig::Listing).at(0).fileinfodatarequest();
    // The values compared next equal the protobuf defaults, so a field left unset would pass those
    // comparisons too. Only the has_ checks show that the browser really sends the fields.
    QVERIFY(request.has_directory() && request.has_include_hidden() && request.has_filter()
            && request.has_request_id());
    QCOMPARE(request.directory(), std::string());
    QCOMPARE(request.include_hidden(), false);
    QCOMPARE(request.filter(), std::string());
    // Nothing is shown before the answer.
    QCOMPARE(rig.path(), QString());
    QCOMPARE(rig.rowCount(), 0);

    // Holding ends before the release, so anything asked after this point is answered straight
    // away.
    rig.server->setHoldFileAnswers(false);
    rig.server->releaseHeld(false);
    // The request named no directory, so the path shown here can only have come from the server's
    // answer.
    QVERIFY(rig.waitForListing(home, { QStringLiteral("notes.txt") }));
    QVERIFY(!rig.button("buttonBack")->isEnabled());
    QVERIFY(!rig.button("buttonForward")->isEnabled());
    QCOMPARE(rig.button("buttonUp")->isEnabled(), upEnabled);
    // Still one request: showing the answer does not make the browser ask again.
    QCOMPARE(rig.server->countReceived(BrowserRig::Listing), 1);
}

// Walks one history through double clicks, Back, Forward and Up, waiting for each listing before
// the next step. The wait matters because the next double click needs its row to be present. The
// request list compared at the end then proves the whole route.
void TestFileBrowser::navigationHistory()
{
    BrowserRig& rig = *m_rig;
    rig.server->addDirectory(QStringLiteral("/a/b/c"));
    rig.server->addDirectory(QStringLiteral("/b"));
    QVERIFY(rig.logIn());
    QVERIFY(rig.openBrowser());
    QAbstractButton* back = rig.button("buttonBack");
    QAbstractButton* forward = rig.button("buttonForward");
    QAbstractButton* up = rig.button("buttonUp");
    QVERIFY(rig.waitForListing("/", { "a", "b" }));

    // In "/" a folder's path gets no second slash.
    rig.doubleClick("b");
    QVERIFY(rig.waitForListing("/b", {}));
    QVERIFY(back->isEnabled());
    // Back lists "/" again with a new request instead of showing remembered rows, which is why "/"
    // follows "/b" in the list at the end.
    back->click();
    QVERIFY(rig.waitForListing("/", { "a", "b" }));
    QVERIFY(forward->isEnabled());

    // A new activation clears the forward history.
    rig.doubleClick("a");
    QVERIFY(rig.waitForListing("/a", { "b" }));
    QVERIFY(!forward->isEnabled());
    rig.doubleClick("b");
    QVERIFY(rig.waitForListing("/a/b", { "c" }));

    // Up adds a history entry rather than going back.
    up->click();
    // The history is now "/", "/a", "/a/b", "/a" with the last entry current. That is why Back
    // next leads to "/a/b"; had Up merely stepped back, it would lead to "/".
    QVERIFY(rig.waitForListing("/a", { "b" }));
    QVERIFY(back->isEnabled());
    QVERIFY(!forward->isEnabled());
    back->click();
    QVERIFY(rig.waitForListing("/a/b", { "c" }));
    QVERIFY(forward->isEnabled());
    forward->click();
    QVERIFY(rig.waitForListing("/a", { "b" }));
    QVERIFY(!forward->isEnabled());

    // Up from "/a" reaches "/", where Up ends.
    QVERIFY(up->isEnabled());
    up->click();
    QVERIFY(rig.waitForListing("/", { "a", "b" }));
    QVERIFY(!up->isEnabled());

    // Refresh asks for the folder shown, so it adds a second "/" after the one from Up. Counting
    // the first listing, that makes ten requests.
    rig.button("buttonRefresh")->click();
    QVERIFY(rig.waitForRequests(BrowserRig::Listing, 10));

    // The first entry is empty because the browser asked for its home without knowing the path;
    // the later ones are full paths. A doubled slash such as "//b" would show up here.
    QStringList asked;
    for (int i = 0; i < rig.server->countReceived(BrowserRig::Listing); ++i)
        asked.append(rig.listedDirectory(i));
    QCOMPARE(asked, (QStringList { "", "/b", "/", "/a", "/a/b", "/a", "/a/b", "/a", "/", "/" }));
}

// Proving that nothing was sent needs a later request as a marker: were the double clicks to send
// a listing, it would stand at index 1 in place of the refresh.
void TestFileBrowser::activatingWhatIsNotAFolderDoesNothing()
{
    BrowserRig& rig = *m_rig;
    rig.server->addFile(QStringLiteral("/report.txt"), "r");
    rig.server->addEntry(QStringLiteral("/shortcut"), Menu::FileInfoData_FileInfo_FileType_LINK);
    rig.server->addDirectory(QStringLiteral("/docs"));
    QVERIFY(rig.logIn());
    QVERIFY(rig.openBrowser());
    QVERIFY(rig.waitForListing("/", { "docs", "report.txt", "shortcut" }));

    rig.doubleClick("report.txt");
    rig.doubleClick("shortcut");
    // The next request is the refresh: the two activations sent nothing.
    rig.button("buttonRefresh")->click();
    QVERIFY(rig.waitForRequests(BrowserRig::Listing, 2));
    QCOMPARE(rig.server->countReceived(BrowserRig::Listing), 2);
    QCOMPARE(rig.listedDirectory(1), QStringLiteral("/"));
    QCOMPARE(rig.path(), QStringLiteral("/"));
    // Back stays off, so the two activations left no history entry either.
    QVERIFY(!rig.button("buttonBack")->isEnabled());
}

// Enter on the current row has to do what a double click does, with the folder taken from the
// table's current index.
void TestFileBrowser::theKeyboardOpensAFolder()
{
    BrowserRig& rig = *m_rig;
    rig.server->addDirectory(QStringLiteral("/a"));
    rig.server->addFile(QStringLiteral("/b/inner.txt"), "i");
    QVERIFY(rig.logIn());
    QVERIFY(rig.openBrowser());
    QVERIFY(rig.waitForListing("/", { "a", "b" }));
    // Sorting by name puts b directly below a, so one press of Down is sure to land on it.
    rig.table()->sortByColumn(0, Qt::AscendingOrder);
    rig.select({ "a" });
    // Down to the next row, and Return opens it.
    QTest::keyClick(rig.table(), Qt::Key_Down);
    QCOMPARE(rig.table()->currentIndex().row(), rig.rowOf("b"));
    QTest::keyClick(rig.table(), Qt::Key_Return);
    QVERIFY(rig.waitForListing("/b", { "inner.txt" }));
    QCOMPARE(rig.listedDirectory(1), QStringLiteral("/b"));
}

// Puts one entry of each type into a single listing and checks the cells by column: 0 carries the
// icon, 1 the modified time, 2 the type text and 3 the size. The differing sizes 10 to 14 keep a
// value from passing in the wrong row.
void TestFileBrowser::rowsOfEveryKind()
{
    BrowserRig& rig = *m_rig;
    rig.server->addDirectory(QStringLiteral("/folder"));
    rig.server->addFile(QStringLiteral("/file.txt"), QByteArray(1234, 'x'));
    rig.server->addEntry(QStringLiteral("/device"), Menu::FileInfoData_FileInfo_FileType_DEVICE, 10);
    rig.server->addEntry(QStringLiteral("/socket"), Menu::FileInfoData_FileInfo_FileType_SOCKET, 11);
    rig.server->addEntry(QStringLiteral("/pipe"), Menu::FileInfoData_FileInfo_FileType_PIPE, 12);
    rig.server->addEntry(QStringLiteral("/link"), Menu::FileInfoData_FileInfo_FileType_LINK, 13);
    rig.server->addEntry(QStringLiteral("/odd"), Menu::FileInfoData_FileInfo_FileType_UNKNOWN, 14);
    rig.server->setModified(QStringLiteral("/file.txt"), QStringLiteral("02/29/2024"), QStringLiteral("08:30"));
    QVERIFY(rig.logIn());
    QVERIFY(rig.openBrowser());
    QVERIFY(rig.waitForListing("/", { "device", "file.txt", "folder", "link", "odd", "pipe", "socket" }));

    const QImage folderIcon = iconImage(QIcon(QStringLiteral("theme:folder_page.svg")));
    const QImage fileIcon = iconImage(QIcon(QStringLiteral("theme:file_page.svg")));
    // Guards the comparisons below: if the icons failed to load or looked alike, matching a row
    // against either of them would prove nothing.
    QVERIFY(!folderIcon.isNull() && folderIcon != fileIcon);

    const QList<QPair<QString, QString>> kinds {
        { "device", "Device" }, { "socket", "Socket" }, { "pipe", "Pipe" },   { "link", "Link" },
        { "folder", "Folder" }, { "file.txt", "File" }, { "odd", "Unknown" },
    };
    // Folder is the one type with an icon of its own; devices, sockets, pipes, links and unknown
    // entries share the file icon.
    for (const auto& kind : kinds) {
        QCOMPARE(rig.cell(kind.first, 2), kind.second);
        QCOMPARE(rowIcon(rig, kind.first), kind.second == "Folder" ? folderIcon : fileIcon);
    }
    // Sizes are numbers, shown right-aligned; a folder has no size cell at all.
    const int folder = rig.rowOf("folder");
    const int file = rig.rowOf("file.txt");
    QVERIFY(!rig.value(folder, 3).isValid());
    QVERIFY(!rig.value(folder, 3, Qt::TextAlignmentRole).isValid());
    const QVariant size = rig.value(file, 3);
    // The type is checked apart from the text because a string "1234" would read the same but sort
    // as text, placing "1234" before "13".
    QCOMPARE(size.type(), QVariant::Int);
    QCOMPARE(size.toString(), QStringLiteral("1234"));
    QCOMPARE(rig.value(file, 3, Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(rig.cell("link", 3), QStringLiteral("13"));
    const QVariant modified = rig.value(file, 1);
    // The cell holds a real date-time in local time, not display text. The server's "08:30" has no
    // seconds and still has to give a valid time.
    QCOMPARE(modified.type(), QVariant::DateTime);
    QCOMPARE(modified.toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(8, 30), Qt::LocalTime));
    // Column 4 gives no value for text, icon or alignment, even in a file's row where the other
    // columns are filled.
    for (int role : { Qt::DisplayRole, Qt::DecorationRole, Qt::TextAlignmentRole })
        QVERIFY(!rig.value(file, 4, role).isValid());
}

// The entries differ first by year and then by one second. As text "01/02/2024" comes before
// "12/31/2023", and "10:00:00" before "9:59:59", so a text sort would give newest, middle, oldest
// in ascending order.
void TestFileBrowser::modifiedSortsAsADateTime()
{
    BrowserRig& rig = *m_rig;
    // As text these would sort the other way round.
    const QList<QStringList> entries {
        { "/newest", "01/02/2024", "09:00" },
        { "/middle", "12/31/2023", "10:00:00" },
        { "/oldest", "12/31/2023", "9:59:59" },
    };
    for (const QStringList& entry : entries) {
        rig.server->addFile(entry.at(0), "x");
        rig.server->setModified(entry.at(0), entry.at(1), entry.at(2));
    }
    QVERIFY(rig.logIn());
    QVERIFY(rig.openBrowser());
    QVERIFY(rig.waitForListing("/", { "newest", "middle", "oldest" }));
    rig.table()->sortByColumn(1, Qt::AscendingOrder);
    QCOMPARE(rig.names(), (QStringList { "oldest", "middle", "newest" }));
    rig.table()->sortByColumn(1, Qt::DescendingOrder);
    QCOMPARE(rig.names(), (QStringList { "newest", "middle", "oldest" }));
}

// The rows mix well-formed values with ones that a hand-written parser easily treats differently:
// days that do not exist, zero fields, single digits, missing seconds, signs and foreign
// separators. They carry no expected result, since the test works it out itself.
void TestFileBrowser::modifiedReadsAsTheGeneralParsers_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::newRow("the listing's own form") << "02/29/2024"
                                            << "08:30:00";
    QTest::newRow("first moment of a year") << "01/01/1970"
                                            << "00:00:00";
    QTest::newRow("last moment of a day") << "12/31/2023"
                                          << "23:59:59";
    QTest::newRow("no such day") << "02/30/2023"
                                 << "10:00:00";
    QTest::newRow("month 13") << "13/01/2023"
                              << "10:00:00";
    QTest::newRow("month and day 0") << "00/00/2023"
                                     << "10:00:00";
    QTest::newRow("year 0") << "01/01/0000"
                            << "10:00:00";
    QTest::newRow("one-digit fields") << "1/2/2024"
                                      << "9:05:00";
    QTest::newRow("time without seconds") << "01/02/2024"
                                          << "09:00";
    QTest::newRow("time with milliseconds") << "01/02/2024"
                                            << "09:00:00.250";
    QTest::newRow("hour 24") << "01/02/2024"
                             << "24:00:00";
    QTest::newRow("minute 60") << "01/02/2024"
                               << "10:60:00";
    QTest::newRow("letters in place of digits") << "0a/02/2024"
                                                << "1x:00:00";
    QTest::newRow("other separators") << "01-02-2024"
                                      << "10.00.00";
    QTest::newRow("signs in the fields") << "+1/-2/2024"
                                         << "+1:-2:03";
    QTest::newRow("empty") << ""
                           << "";
}

// The expectation comes from Qt's own parsers, so the rule is agreement with them and not a fixed
// table of answers. A faster or stricter modifiedTime() must still match them on malformed input.
void TestFileBrowser::modifiedReadsAsTheGeneralParsers()
{
    QFETCH(QString, date);
    QFETCH(QString, time);
    Menu::FileInfoData_FileInfo info;
    info.set_date(date.toStdString());
    info.set_time(time.toStdString());
    // QDateTime turns an invalid time into midnight when the date is valid. For "01/02/2024" with
    // "10:60:00" the expected value is therefore a valid 00:00 on that day, and modifiedTime() has
    // to give the same.
    const QDateTime expected(QDate::fromString(date, QStringLiteral("MM/dd/yyyy")),
                             QTime::fromString(time, Qt::TextDate), Qt::LocalTime);
    const QDateTime read = FileBrowser::modifiedTime(info);
    // Date, time and validity are compared separately, so a mismatch in one part shows even where
    // the whole value is invalid.
    QCOMPARE(read.date(), expected.date());
    QCOMPARE(read.time(), expected.time());
    QCOMPARE(read.isValid(), expected.isValid());
}

// An empty folder turns the table's sorting off, and the next filled listing has to turn it on
// again with the order chosen earlier. The order is therefore set once, in "/", and checked only
// after the empty folder has been visited.
void TestFileBrowser::emptyListingLeavesSortingOff()
{
    BrowserRig& rig = *m_rig;
    rig.server->addDirectory(QStringLiteral("/empty"));
    rig.server->addFile(QStringLiteral("/full/a.txt"), "aaaa");
    rig.server->addFile(QStringLiteral("/full/b.txt"), "b");
    rig.server->addFile(QStringLiteral("/full/c.txt"), "cc");
    QVERIFY(rig.logIn());
    QVERIFY(rig.openBrowser());
    QVERIFY(rig.waitForListing("/", { "empty", "full" }));
    rig.table()->sortByColumn(3, Qt::DescendingOrder);

    rig.doubleClick("empty");
    QVERIFY(rig.waitForListing("/empty", {}));
    QVERIFY(!rig.table()->isSortingEnabled());

    rig.button("buttonBack")->click();
    QVERIFY(rig.waitForListing("/", { "empty", "full" }));
    rig.doubleClick("full");
    QVERIFY(rig.waitForListing("/full", { "a.txt", "b.txt", "c.txt" }));
    QVERIFY(rig.table()->isSortingEnabled());
    // The sizes are 4, 1 and 2 bytes for a, b and c, so descending by size gives a, c, b. That
    // differs from both name orders, so it cannot come about by a sort on the name.
    QCOMPARE(rig.names(), (QStringList { "a.txt", "c.txt", "b.txt" }));
}

// Escape reaches a dialog as a rejection and not as a close, so the two ways out need a row each
// to show that both save the settings.
void TestFileBrowser::sortAndGeometryComeBack_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("closed") << false;
    QTest::newRow("dismissed with Escape") << true;
}

// Runs two browsers in turn over the same settings. The first must write its state while being
// dismissed, and the second must read it back when it opens.
void TestFileBrowser::sortAndGeometryComeBack()
{
    QFETCH(bool, escape);
    BrowserRig& rig = *m_rig;
    rig.server->addFile(QStringLiteral("/a.txt"), "aaaa");
    rig.server->addFile(QStringLiteral("/b.txt"), "b");
    rig.server->addFile(QStringLiteral("/c.txt"), "cc");
    QVERIFY(rig.logIn());
    QVERIFY(rig.openBrowser());
    QVERIFY(rig.waitForListing("/", { "a.txt", "b.txt", "c.txt" }));
    QCOMPARE(rig.names(), (QStringList { "a.txt", "b.txt", "c.txt" }));

    rig.table()->sortByColumn(3, Qt::DescendingOrder);
    rig.browser->resize(700, 420);
    // Taken after the resize and before the window goes away, so it is the exact value that the
    // browser should store.
    const QByteArray geometry = rig.browser->saveGeometry();
    if (escape)
        QTest::keyClick(rig.table(), Qt::Key_Escape);
    else
        rig.browser->close();
    // The dismissed browser still exists, only hidden, so the settings read below were written at
    // dismissal and not by its destructor.
    QVERIFY(rig.browser);
    QVERIFY(!rig.browser->isVisible());
    QSettings settings;
    QCOMPARE(settings.value("FileBrowser/sortColumn").toInt(), 3);
    // The direction is stored as the number of Qt::SortOrder, where 1 is descending.
    QCOMPARE(settings.value("FileBrowser/sortDirection").toInt(), 1);
    QCOMPARE(settings.value("FileBrowser/geometry").toByteArray(), geometry);
    // Deletes the hidden browser, so that what the next one shows must come from the settings and
    // not from a window that was kept.
    delete rig.browser.data();

    QVERIFY(rig.openBrowser());
    QVERIFY(rig.waitForListing("/", { "a.txt", "b.txt", "c.txt" }));
    QCOMPARE(rig.names(), (QStringList { "a.txt", "c.txt", "b.txt" }));
    QCOMPARE(rig.table()->horizontalHeader()->sortIndicatorSection(), 3);
    QCOMPARE(rig.table()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(rig.browser->size(), QSize(700, 420));
}

// Rows already listed have to take the new theme's icons without another listing. The old images
// are kept first, since after the switch they can no longer be read from the table.
void TestFileBrowser::themeChangeRedecoratesByTypeText()
{
    BrowserRig& rig = *m_rig;
    rig.server->addDirectory(QStringLiteral("/folder"));
    rig.server->addFile(QStringLiteral("/file.txt"), "f");
    rig.server->addEntry(QStringLiteral("/link"), Menu::FileInfoData_FileInfo_FileType_LINK);
    QVERIFY(rig.logIn());
    QVERIFY(rig.openBrowser());
    QVERIFY(rig.waitForListing("/", { "folder", "file.txt", "link" }));
    const QImage oldFolderIcon = rowIcon(rig, "folder");
    const QImage oldFileIcon = rowIcon(rig, "file.txt");
    // The table is told that every row's icon changed, so that it paints them again.
    QSignalSpy changed(rig.table()->model(), &QAbstractItemModel::dataChanged);

    // The target is whichever of the two default themes is not current, so the switch is a real
    // change whatever theme the test starts with.
    const QString before = StyleManager::currentThemeName();
    const QString other = before == QLatin1String("Default (Dark)") ? QStringLiteral("Default (Light)")
                                                                    : QStringLiteral("Default (Dark)");
    StyleManager::instance()->updateThemeName(other);
    QCOMPARE(StyleManager::currentThemeName(), other);

    const QImage folderIcon = iconImage(QIcon(QStringLiteral("theme:folder_page.svg")));
    const QImage fileIcon = iconImage(QIcon(QStringLiteral("theme:file_page.svg")));
    // If both themes drew the same icons, rows that had not been redecorated would still pass the
    // checks below.
    QVERIFY(folderIcon != oldFolderIcon && fileIcon != oldFileIcon);
    // One signal covers the whole range from row 0 to the last row, starting at the icon column.
    // Its arguments are the top left index, the bottom right index and the changed roles.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 0);
    QCOMPARE(changed.at(0).at(1).toModelIndex().row(), rig.rowCount() - 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex().column(), 0);
    QVERIFY(changed.at(0).at(2).value<QVector<int>>().contains(Qt::DecorationRole));
    QCOMPARE(rowIcon(rig, "folder"), folderIcon);
    QCOMPARE(rowIcon(rig, "file.txt"), fileIcon);
    QCOMPARE(rowIcon(rig, "link"), fileIcon);
    // The theme belongs to the whole process, so it is put back for the tests that follow.
    StyleManager::instance()->updateThemeName(before);
}

// Each row names a selection and the six expected button states. View, Rename and Copy need
// exactly one file, Delete, Download and Print accept several, and one entry that is not a file
// turns off the whole set.
void TestFileBrowser::selectionRule_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<bool>("printers");
    // View, Rename, Copy, Delete, Download, Print
    QTest::addColumn<QList<bool>>("enabled");
    const QList<bool> none { false, false, false, false, false, false };
    QTest::newRow("one file enables all six")
        << QStringList { "a.txt" } << true << QList<bool> { true, true, true, true, true, true };
    QTest::newRow("one file without printers leaves Print off")
        << QStringList { "a.txt" } << false << QList<bool> { true, true, true, true, true, false };
    QTest::newRow("two files allow Delete, Download and Print")
        << QStringList { "a.txt", "b.txt" } << true << QList<bool> { false, false, false, true, true, true };
    QTest::newRow("a file with a folder allows nothing") << QStringList { "a.txt", "docs" } << true << none;
    QTest::newRow("a file with a link allows nothing") << QStringList { "a.txt", "link" } << true << none;
    QTest::newRow("a device alone allows nothing") << QStringList { "dev" } << true << none;
    QTest::newRow("nothing selected allows nothing") << QStringList {} << true << none;
}

// Print depends on two things at once, the selection and whether a printer is known, so the same
// file is tried with and without one.
void TestFileBrowser::selectionRule()
{
    QFETCH(QStringList, selected);
    QFETCH(bool, printers);
    QFETCH(QList<bool>, enabled);
    BrowserRig& rig = *m_rig;
    rig.server->addFile(QStringLiteral("/a.txt"), "a");
    rig.server->addFile(QStringLiteral("/b.txt"), "b");
    rig.server->addDirectory(QStringLiteral("/docs"));
    rig.server->addEntry(QStringLiteral("/link"), Menu::FileInfoData_FileInfo_FileType_LINK);
    rig.server->addEntry(QStringLiteral("/dev"), Menu::FileInfoData_FileInfo_FileType_DEVICE);
    Menu::PrinterData printerData;
    if (printers)
        printerData.add_printer()->set_name("laser");
    rig.server->setPrinters(printerData);
    QVERIFY(rig.logIn());
    // The printer list comes from the server and may arrive after logIn() returns, so the browser
    // is opened only once the menu has the expected number.
    QVERIFY(QTest::qWaitFor([&] { return rig.menu()->printers().size() == (printers ? 1 : 0); }));
    QVERIFY(rig.openBrowser());
    QVERIFY(rig.waitForListing("/", { "a.txt", "b.txt", "docs", "link", "dev" }));

    // Something else first, so that the rule is seen to switch buttons both ways.
    rig.select(selected.isEmpty() ? QStringList { "a.txt" } : QStringList { "docs" });
    rig.select(selected);
    // The order must match that of the enabled lists in selectionRule_data(), because the two are
    // paired by index.
    const char* const names[]
        = { "buttonView", "buttonRename", "buttonCopy", "buttonDelete", "buttonDownload", "buttonPrint" };
    for (int i = 0; i < 6; ++i)
        QVERIFY2(rig.button(names[i])->isEnabled() == enabled.at(i), names[i]);
    // Upload and Refresh act on the folder and not on the selected rows, so they stay on for every
    // selection here, the empty one included.
    QVERIFY(rig.button("buttonUpload")->isEnabled());
    QVERIFY(rig.button("buttonRefresh")->isEnabled());
}

// The limit is inclusive: 8 * 1024 * 1024 = 8388608 bytes still goes through, and 8388609 does
// not.
void TestFileBrowser::viewUpToTheSizeLimit_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("fetched");
    QTest::newRow("8 MiB exactly is fetched and handed on") << 8388608 << true;
    QTest::newRow("one byte more is refused") << 8388609 << false;
}

// Follows one click on View to either of its ends: the file is downloaded and handed on through
// viewData, or a message box refuses it and no download request is sent.
void TestFileBrowser::viewUpToTheSizeLimit()
{
    QFETCH(int, size);
    QFETCH(bool, fetched);
    BrowserRig& rig = *m_rig;
    QByteArray contents(size, 'v');
    // Distinct first and last bytes make a transfer that is cut short or shifted at either end
    // differ from the original.
    contents[0] = 'A';
    contents[size - 1] = 'Z';
    rig.server->addFile(QStringLiteral("/docs/big.bin"), contents);
    QVERIFY(rig.logIn());
    QVERIFY(rig.openBrowser());
    rig.doubleClick("docs");
    QVERIFY(rig.waitForListing("/docs", { "big.bin" }));
    QSignalSpy views(rig.browser.data(), &FileBrowser::viewData);
    rig.select({ "big.bin" });

    // Has to exist before the click, because a modal box would otherwise hold up click() with
    // nobody to press OK.
    vutest::ModalAnswerer answer(QStringLiteral("OK"));
    rig.button("buttonView")->click();
    if (fetched) {
        // The wait allows 20 seconds, as the full 8 MiB must arrive before the signal is sent.
        QVERIFY(views.wait(20000));
        QCOMPARE(views.at(0).at(0).toString(), QStringLiteral("big.bin"));
        QCOMPARE(views.at(0).at(1).toByteArray(), contents);
        const Menu::FileRequest request = rig.server->receivedWith(BrowserRig::Download).at(0).filerequest();
        QCOMPARE(request.filename(), std::string("/docs/big.bin"));
        // No box appeared, so the largest allowed file is not questioned either.
        QVERIFY(!answer.answered());
    } else {
        // The box was modal: it has been answered by the time the click returns.
        QVERIFY(answer.answered());
        QCOMPARE(answer.seenTitle(), QStringLiteral("File Too Large"));
        QCOMPARE(answer.seenText(), QStringLiteral("File too big to download using RO Zazeva."));
        QCOMPARE(views.count(), 0);
        QCOMPARE(rig.server->countReceived(BrowserRig::Download), 0);
    }
}

// The size check passes here and the server refuses the download itself, so the error comes back
// as an answer and is shown in a box that does not block the browser.
void TestFileBrowser::failedViewIsReported()
{
    BrowserRig& rig = *m_rig;
    rig.server->addFile(QStringLiteral("/gone.txt"), "soon gone");
    QVERIFY(rig.logIn());
    QVERIFY(rig.openBrowser());
    QVERIFY(rig.waitForListing("/", { "gone.txt" }));
    // Set after the first listing has arrived, so the failure falls on the download that View
    // starts.
    rig.server->failNext(Kind::Download, QStringLiteral("Permission denied"));
    QSignalSpy views(rig.browser.data(), &FileBrowser::viewData);
    rig.select({ "gone.txt" });
    rig.button("buttonView")->click();

    QTRY_COMPARE(rig.failureBoxes().size(), 1);
    QMessageBox* box = rig.failureBoxes().at(0);
    QCOMPARE(box->text(), QStringLiteral("Could not access file '/gone.txt'"));
    QCOMPARE(box->informativeText(), QStringLiteral("Permission denied"));
    QVERIFY(!box->isModal());
    // The listing is asked for again.
    QVERIFY(rig.waitForRequests(BrowserRig::Listing, 2));
    QCOMPARE(views.count(), 0);
}

// The folder vanishes on the server while its row is still shown, so the double click asks for a
// path that is gone. The browser then drops that entry from its history and lists the one before
// it.
void TestFileBrowser::removedFolderListsThePreviousOneAgain()
{
    BrowserRig& rig = *m_rig;
    rig.server->addFile(QStringLiteral("/a/old/x.txt"), "x");
    rig.server->addFile(QStringLiteral("/a/y.txt"), "y");
    QVERIFY(rig.logIn());
    QVERIFY(rig.openBrowser());
    rig.doubleClick("a");
    QVERIFY(rig.waitForListing("/a", { "old", "y.txt" }));
    rig.server->removeDirectory(QStringLiteral("/a/old"));
    rig.doubleClick("old");

    QTRY_COMPARE(rig.failureBoxes().size(), 1);
    QMessageBox* box = rig.failureBoxes().at(0);
    QCOMPARE(box->text(), QStringLiteral("Could not access directory '/a/old'"));
    QCOMPARE(box->informativeText(), QStringLiteral("No such directory: /a/old"));
    QCOMPARE(box->icon(), QMessageBox::Critical);
    QVERIFY(!box->isModal());
    QVERIFY(box->windowTitle().isEmpty());
    // The box is not modal and nobody waits for its result, so it has to delete itself when
    // closed.
    QVERIFY(box->testAttribute(Qt::WA_DeleteOnClose));

    // The four requests are the home, "/a", the failed "/a/old" and "/a" again, which puts the
    // repeated listing at index 3.
    QVERIFY(rig.waitForRequests(BrowserRig::Listing, 4));
    QCOMPARE(rig.listedDirectory(3), QStringLiteral("/a"));
    QVERIFY(rig.waitForListing("/a", { "y.txt" }));
    // The history is back to "/" and "/a": Forward does not offer the missing folder, and one step
    // back leads to "/".
    QVERIFY(rig.button("buttonBack")->isEnabled());
    QVERIFY(!rig.button("buttonForward")->isEnabled());
    rig.button("buttonBack")->click();
    QVERIFY(rig.waitForListing("/", { "a" }));
}

// With the first listing failed there is no earlier folder to fall back to, so the browser must
// stay empty and not ask again in a loop.
void TestFileBrowser::failingFirstListingSendsNothingMore()
{
    BrowserRig& rig = *m_rig;
    QVERIFY(rig.logIn());
    // Has to be set before the browser is built, since construction sends the listing that should
    // fail.
    rig.server->failNext(Kind::Listing, QStringLiteral("Home folder missing"));
    rig.server->clearReceived();
    rig.browser = new FileBrowser(rig.menu(), nullptr);
    QTRY_COMPARE(rig.failureBoxes().size(), 1);
    QCOMPARE(rig.failureBoxes().at(0)->text(), QStringLiteral("Could not access directory ''"));
    QCOMPARE(rig.failureBoxes().at(0)->informativeText(), QStringLiteral("Home folder missing"));

    // Refresh has no folder to list either; only an unrelated request follows.
    rig.button("buttonRefresh")->click();
    // Called directly because the empty table has no row to select for View. Its request is sent
    // after the Refresh click, so once it has arrived, a listing sent by Refresh would have been
    // counted too.
    rig.browser->downloadAndView(QStringLiteral("probe"), QStringLiteral("/probe"));
    QVERIFY(rig.waitForRequests(BrowserRig::Download, 1));
    QCOMPARE(rig.server->countReceived(BrowserRig::Listing), 1);
    QCOMPARE(rig.path(), QString());
    QCOMPARE(rig.rowCount(), 0);
    QVERIFY(!rig.button("buttonUp")->isEnabled());
}

// The two rows share the same order of events and differ in whether the late answer is a listing
// or an error, which the browser handles in different ways.
void TestFileBrowser::lateAnswersLeaveTheCurrentFolderShown_data()
{
    QTest::addColumn<bool>("leftFolderFails");
    QTest::newRow("a folder already left answers after the current one") << false;
    QTest::newRow("a folder already left fails after the current one answered") << true;
}

// Answers are matched to the folder now wanted, not to the order in which they arrive. Otherwise
// the late answer for "/a/b" would replace the rows of "/a", which the user has already gone back
// to.
void TestFileBrowser::lateAnswersLeaveTheCurrentFolderShown()
{
    QFETCH(bool, leftFolderFails);
    BrowserRig& rig = *m_rig;
    rig.server->addFile(QStringLiteral("/a/b/inner.txt"), "i");
    rig.server->addFile(QStringLiteral("/a/outer.txt"), "o");
    QVERIFY(rig.logIn());
    QVERIFY(rig.openBrowser());
    rig.doubleClick("a");
    QVERIFY(rig.waitForListing("/a", { "b", "outer.txt" }));
    if (leftFolderFails)
        rig.server->removeDirectory(QStringLiteral("/a/b"));
    // Starts capturing before the late answer can arrive, as the dropped listing leaves a log line
    // as its one trace.
    vutest::LogCapture log;

    // Into b and straight back: the answers come last asked first.
    rig.server->setHoldFileAnswers(true);
    rig.doubleClick("b");
    rig.button("buttonBack")->click();
    // Both requests must be held before the release, with "/a/b" first and "/a" second. Releasing
    // them in reverse then answers "/a" before "/a/b".
    QTRY_COMPARE(rig.server->heldCount(), 2);
    rig.server->setHoldFileAnswers(false);
    rig.server->releaseHeld(true);

    // Waiting for the box or the log line makes sure that the late answer has been handled.
    // Checking the rows sooner could pass merely because it had not arrived yet.
    if (leftFolderFails) {
        QTRY_COMPARE(rig.failureBoxes().size(), 1);
        QCOMPARE(rig.failureBoxes().at(0)->text(), QStringLiteral("Could not access directory '/a/b'"));
    } else {
        QTRY_COMPARE(log.countContaining(QtInfoMsg, QStringLiteral("FileBrowser::fileRespInfoData() - dropping")), 1);
    }
    // In the failing row b was removed before "/a" was listed again, so its new listing holds just
    // outer.txt.
    const QStringList inA = leftFolderFails ? QStringList { "outer.txt" } : QStringList { "b", "outer.txt" };
    QVERIFY(rig.waitForListing("/a", inA));
    // The failure of a folder no longer current neither took a history entry nor listed again.
    rig.button("buttonRefresh")->click();
    // The five are the home, "/a", "/a/b", "/a" by Back and this refresh. A listing repeated
    // because of the late failure would make six.
    QVERIFY(rig.waitForRequests(BrowserRig::Listing, 5));
    QCOMPARE(rig.server->countReceived(BrowserRig::Listing), 5);
    QVERIFY(rig.waitForListing("/a", inA));
    // Back still leads to "/" and Forward to "/a/b", so the history is the one that the user's own
    // steps made.
    QVERIFY(rig.button("buttonBack")->isEnabled());
    QVERIFY(rig.button("buttonForward")->isEnabled());
}

void TestFileBrowser::closingHidesAndKeepsTheBrowser()
{
    BrowserRig& rig = *m_rig;
    QVERIFY(rig.logIn());
    QVERIFY(rig.openBrowser());
    QSignalSpy rejected(rig.browser.data(), &QDialog::rejected);
    QVERIFY(rig.browser->close());
    QVERIFY(!rig.browser->isVisible());
    // Delivers a pending deleteLater() at once. Without it, a browser set to delete itself on
    // close would still exist at the next check and the test would pass wrongly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(rig.browser);
    // A plain QDialog rejects itself when it is closed while visible. The browser hides without
    // that, so code listening for rejected() hears nothing on a close.
    QCOMPARE(rejected.count(), 0);
}

// The rows must supply an int column named scale, since the test fetches it by that name.
void TestFileBrowser::actionLabelsAreWholeAtEveryFontScale_data()
{
    vutest::addFontScaleRows();
}

// Opened at every font scale the settings offer, and kept open through every theme, the
// browser gives each action's label the room its font needs: the text beside the icon
// within the button's contents, whole in both directions.
void TestFileBrowser::actionLabelsAreWholeAtEveryFontScale()
{
    QFETCH(int, scale);
    BrowserRig& rig = *m_rig;
    // Set before the browser is built, so it opens at this scale; the theme, in contrast, changes
    // while it is open.
    StyleManager::updateFontScale(scale);
    QVERIFY(rig.logIn());
    QVERIFY(rig.openBrowser());
    for (const QString& theme : StyleManager::availableThemeNames()) {
        StyleManager::instance()->updateThemeName(theme);
        // A theme change can leave layout requests waiting in the event queue. Delivering them
        // here makes the measured button sizes those of the new theme.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (const char* name : { "buttonView", "buttonRename", "buttonCopy", "buttonDelete", "buttonDownload",
                                  "buttonPrint", "buttonUpload" }) {
            auto* button = qobject_cast<QPushButton*>(rig.button(name));
            QVERIFY(button);
            const QRect contents = WindowTextFit::buttonContents(button);
            const QFontMetrics metrics(button->font());
            // TextShowMnemonic leaves out the ampersand that marks a shortcut, which is not drawn
            // and would make the label seem wider than it is.
            const QSize text = metrics.size(Qt::TextShowMnemonic, button->text());
            // The icon takes its width plus 4 pixels beside the text. With a 16 pixel icon and a
            // 60 pixel label the contents must be at least 60 + 20 = 80 wide; a button without an
            // icon needs just the 60.
            const int iconWidth = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
            // Built before the checks so that a failure names the theme, scale and button along
            // with both sizes; without it, a failure inside these loops could not be placed.
            const QString seen = QStringLiteral("%1, %2: %3 needs %4 x %5 beside its icon, has %6 x %7")
                                     .arg(theme)
                                     .arg(scale)
                                     .arg(button->text())
                                     .arg(text.width())
                                     .arg(text.height())
                                     .arg(contents.width() - iconWidth)
                                     .arg(contents.height());
            QVERIFY2(contents.width() >= text.width() + iconWidth, qPrintable(seen));
            QVERIFY2(contents.height() >= text.height(), qPrintable(seen));
        }
    }
    // Theme and font scale hold for the whole process, so fixed values are set again for whatever
    // runs next.
    StyleManager::instance()->updateThemeName(QStringLiteral("Default (Light)"));
    StyleManager::updateFontScale(100);
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// below, after the full definition, or its meta-object code would be missing at link time.
VU_TEST_MAIN(TestFileBrowser)
#include "tst_filebrowser.moc"

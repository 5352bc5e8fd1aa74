/*
 * Drives the file browser's buttons and prompts through a BrowserRig and checks both ends: the
 * requests that reached the scripted server and what the user is shown. init() builds a fresh rig
 * for each test row, openHome() logs in and shows "/home/u", and a test then arms its answers
 * before it clicks, because the click returns only after a modal dialog has closed. Received
 * requests pile up in the server's log, so tests clear it before counting, and flush() sends a
 * Refresh behind everything else so that a count of zero means something. cleanup() finally
 * compares the server's list of violations with an empty one.
 */
#include "BrowserRig.h"

#include "base/StyleManager.h"
#include "support/ModalAnswerer.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

using Kind = PeerMenuServer::Kind;

namespace {

// A message box's buttons with their roles, in the order of the roles yes, destructive,
// reject, which is the order the browser adds them in (the box itself lists them by role).
QStringList buttonTexts(QWidget* modal)
{
    // The list is searched from front to back, once over the box's buttons for each role, so the
    // texts come out in this order whatever order the box uses. A button whose role is not listed
    // here is left out of the result.
    const QList<QPair<QMessageBox::ButtonRole, QString>> roles { { QMessageBox::YesRole, "yes" },
                                                                 { QMessageBox::DestructiveRole, "destructive" },
                                                                 { QMessageBox::RejectRole, "reject" },
                                                                 { QMessageBox::NoRole, "no" },
                                                                 { QMessageBox::AcceptRole, "accept" } };
    QStringList texts;
    // The cast result is used without a check, so the modal handed in has to be a message box.
    auto* box = qobject_cast<QMessageBox*>(modal);
    for (const auto& role : roles) {
        for (QAbstractButton* button : box->buttons()) {
            if (box->buttonRole(button) == role.first)
                texts.append(QStringLiteral("%1 (%2)").arg(button->text(), role.second));
        }
    }
    return texts;
}

// A modal answer that types text into a line edit of the dialog and then presses a button.
vutest::ModalAnswerer::Action typeAndPress(const char* edit, const QString& text, const QString& button)
{
    // The action runs later, from inside the dialog's event loop, so it keeps its own copies of
    // both strings. The edit's name is kept as a bare pointer and must outlive the action, which
    // the string literals passed here do. If the dialog has no such line edit, nothing is typed
    // and the button is still pressed.
    return [edit, text, button](QWidget* modal) {
        if (auto* line = modal->findChild<QLineEdit*>(QLatin1String(edit)))
            line->setText(text);
        vutest::ModalAnswerer::pressButton(modal, button);
    };
}

// Presses Cancel or Abort on a modal that outlived the browser, once the browser is gone.
class CloseWhenGone : public QObject
{
public:
    // Takes the browser to watch and the modal to close afterwards. Neither is owned.
    CloseWhenGone(const QPointer<FileBrowser>& browser, QWidget* modal)
        : m_browser(browser)
        , m_modal(modal)
    {
        // A modal dialog runs an event loop of its own, and the timer fires inside it, which is
        // what allows the dialog to be closed from here while the test is still waiting for its
        // click to return.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (m_browser)
                return;
            // Stopped before pressing, so the press happens once even if closing the dialog lets
            // more events run.
            m_timer.stop();
            // "Abort" is tried when pressing "cancelButton" reports no success. A modal that has
            // gone together with the browser has cleared its pointer, and then nothing is pressed.
            if (m_modal && !vutest::ModalAnswerer::pressButton(m_modal, QStringLiteral("cancelButton")))
                vutest::ModalAnswerer::pressButton(m_modal, QStringLiteral("Abort"));
        });
        // Polling, rather than a reaction to the browser's end, means the button is pressed from a
        // later turn of the event loop, when the browser's destructor is no longer running.
        m_timer.start(5);
    }

private:
    // Both pointers turn null when their object is destroyed, which is the signal the timer waits
    // for in the browser's case and a guard in the modal's.
    QPointer<FileBrowser> m_browser;
    QPointer<QWidget> m_modal;
    QTimer m_timer;
};

} // namespace

// Rename, copy, delete and print from the file browser against the scripted menu server,
// and the browser's end while any of its questions is open.
class TestFileOperations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls init() and cleanup() around each row of a test's data, not just around each
    // test function, so rows share no server, connection or browser.
    void init();
    void cleanup();

    void renameAndCopy_data();
    void renameAndCopy();
    void copyOnAFolderRowDoesNothing();
    void promptsUseTheGivenFolder_data();
    void promptsUseTheGivenFolder();
    void deleteQuestion_data();
    void deleteQuestion();
    void deletePromptAsksWithTheDialog();
    void rowsShownBeforeTheNextListingKeepTheirFolder_data();
    void rowsShownBeforeTheNextListingKeepTheirFolder();
    void listingArrivingWhileAskingChangesNothing_data();
    void listingArrivingWhileAskingChangesNothing();
    void failedFileInABatch_data();
    void failedFileInABatch();
    void abortOnTheProgressDialog();
    void printBatch_data();
    void printBatch();
    void cancelledPrintDialogDoesNothing();
    void typedNamesOutsideLatin1_data();
    void typedNamesOutsideLatin1();
    void connectionDropsWhileAsking_data();
    void connectionDropsWhileAsking();

private:
    // Logs in and shows the browser on "/home/u" with these files.
    bool openHome(const QStringList& files);
    // Clicks Refresh and waits for its listing: whatever was to be sent before it has been.
    bool flush();

    // Made by init() and released by cleanup(); the tests bind a reference to it for their
    // duration.
    std::unique_ptr<BrowserRig> m_rig;
};

void TestFileOperations::initTestCase()
{
    StyleManager::init();
}

void TestFileOperations::init()
{
    // A new rig also drops whatever the previous row left armed or held on its server, such as a
    // failNext() that was not used up.
    m_rig = std::make_unique<BrowserRig>();
}

void TestFileOperations::cleanup()
{
    // Checked while the server still exists. A failing QCOMPARE returns from cleanup() at once,
    // and the next init() then replaces the rig instead of the reset below.
    if (m_rig)
        QCOMPARE(m_rig->server->violations(), QStringList());
    m_rig.reset();
}

// Sets the server up completely before logging in, then returns true only if the login, the
// opening of the browser and the first listing all succeed. The folder docs is always there, so
// expected listings have to name it besides the files.
bool TestFileOperations::openHome(const QStringList& files)
{
    BrowserRig& rig = *m_rig;
    rig.server->setHomeDirectory(QStringLiteral("/home/u"));
    rig.server->addDirectory(QStringLiteral("/home/u/docs"));
    // Each file's contents are its own name in Latin-1 bytes, so a test can tell from the contents
    // whether a file was replaced by another.
    for (const QString& file : files)
        rig.server->addFile(QStringLiteral("/home/u/") + file, file.toLatin1());
    // The default printer is the second one added, so a print request for "ink" shows that the
    // default was taken and not simply the first in the list.
    Menu::PrinterData printers;
    printers.add_printer()->set_name("laser");
    printers.add_printer()->set_name("ink");
    printers.set_def_printer("ink");
    rig.server->setPrinters(printers);
    return rig.logIn() && rig.openBrowser() && rig.waitForListing("/home/u", QStringList(files) << "docs");
}

// Used before checking that something was not sent. Without it, a count of zero could just mean
// that the request had not arrived yet.
bool TestFileOperations::flush()
{
    BrowserRig& rig = *m_rig;
    // The count is read before the click because the log may already hold listings. With two of
    // them logged, the wait is for a third.
    const int before = rig.server->countReceived(BrowserRig::Listing);
    rig.button("buttonRefresh")->click();
    return rig.waitForRequests(BrowserRig::Listing, before + 1);
}

// An empty refusal lets the server carry the request out. An empty listedAfter means that the row
// does not wait for a particular listing.
void TestFileOperations::renameAndCopy_data()
{
    QTest::addColumn<bool>("copy");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("newPath");
    QTest::addColumn<QStringList>("listedAfter");
    QTest::newRow("rename a.txt to b.txt")
        << false << "b.txt" << QString() << "/home/u/b.txt" << QStringList { "b.txt", "docs" };
    QTest::newRow("copy a.txt to b.txt") << true << "b.txt" << QString() << "/home/u/b.txt"
                                         << QStringList { "a.txt", "b.txt", "docs" };
    QTest::newRow("a refused rename names the full path") << false << "b.txt"
                                                          << "Permission denied"
                                                          << "/home/u/b.txt" << QStringList { "a.txt", "docs" };
    QTest::newRow("a refused copy names the full path") << true << "b.txt"
                                                        << "Disk full"
                                                        << "/home/u/b.txt" << QStringList { "a.txt", "docs" };
    // The new path is the folder followed by what was typed, so "/home/u/" and an empty name give
    // "/home/u/" itself.
    QTest::newRow("an empty name sends the folder") << false << "" << QString() << "/home/u/" << QStringList {};
}

void TestFileOperations::renameAndCopy()
{
    QFETCH(bool, copy);
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    QFETCH(QString, newPath);
    QFETCH(QStringList, listedAfter);
    BrowserRig& rig = *m_rig;
    QVERIFY(openHome({ "a.txt" }));
    // Armed before the click, since the request leaves as soon as the dialog is accepted.
    if (!refusal.isEmpty())
        rig.server->failNext(copy ? Kind::Copy : Kind::Rename, refusal);
    rig.select({ "a.txt" });
    // From here on index 0 in the log is the rename or copy and index 1 the listing that follows
    // it. The listings of openHome() would shift both.
    rig.server->clearReceived();

    // Both requests leave before any answer comes.
    rig.server->setHoldFileAnswers(true);
    // Has to exist before the click, which opens the dialog and comes back only when it has been
    // answered.
    vutest::ModalAnswerer answer(typeAndPress("destinationEdit", typed, QStringLiteral("okButton")));
    rig.button(copy ? "buttonCopy" : "buttonRename")->click();
    QVERIFY(answer.answered());
    QCOMPARE(answer.seenClass(), QLatin1String(copy ? "FileDialogCopy" : "FileDialogRename"));
    // The answer to the rename or copy is still held, so a listing request seen here proves that
    // the browser does not wait for the outcome before asking for the folder again.
    QVERIFY(rig.waitForRequests(BrowserRig::Listing, 1));
    const int field = copy ? BrowserRig::Copy : BrowserRig::Rename;
    QCOMPARE(rig.server->receivedFields(), (QList<int> { field, BrowserRig::Listing }));
    QCOMPARE(rig.listedDirectory(0), QStringLiteral("/home/u"));
    const Menu::Envelope sent = rig.server->received().at(0);
    if (copy) {
        QCOMPARE(sent.copyfile().sourcename(), std::string("/home/u/a.txt"));
        QCOMPARE(sent.copyfile().destname(), newPath.toStdString());
        // The optional fields must be absent, which is stricter than comparing them with false: a
        // field set to false would still count as present.
        QVERIFY(!sent.copyfile().has_allow_hidden() && !sent.copyfile().has_allow_overwrite());
    } else {
        QCOMPARE(sent.renamefile().currentname(), std::string("/home/u/a.txt"));
        QCOMPARE(sent.renamefile().newname(), newPath.toStdString());
        QVERIFY(!sent.renamefile().has_allow_hidden() && !sent.renamefile().has_allow_overwrite());
    }
    // Holding ends first, so that requests made from now on, such as the one of flush(), are
    // answered directly. Then the two held answers go out.
    rig.server->setHoldFileAnswers(false);
    rig.server->releaseHeld(false);

    // In the refused rows the listing still shows a.txt and no b.txt, as the server has changed
    // nothing.
    if (!listedAfter.isEmpty())
        QVERIFY(rig.waitForListing("/home/u", listedAfter));
    if (!refusal.isEmpty()) {
        // The box appears when the refusal has come back over the connection, hence the retrying
        // compare.
        QTRY_COMPARE(rig.failureBoxes().size(), 1);
        QMessageBox* box = rig.failureBoxes().at(0);
        QCOMPARE(box->text(),
                 copy ? QStringLiteral("Could not copy file '/home/u/a.txt'")
                      : QStringLiteral("Could not rename file '/home/u/a.txt'"));
        QCOMPARE(box->informativeText(), refusal);
        QCOMPARE(box->icon(), QMessageBox::Critical);
        // Being non-modal, the box needs no ModalAnswerer and can stay open while flush() clicks
        // Refresh below.
        QVERIFY(!box->isModal());
    }
    // Nothing more is listed after the answer, whatever it was.
    QVERIFY(flush());
    // Counted since clearReceived(): one listing from the operation itself and one from flush(). A
    // third would mean that the answer had triggered another.
    QCOMPARE(rig.server->countReceived(BrowserRig::Listing), 2);
}

void TestFileOperations::copyOnAFolderRowDoesNothing()
{
    BrowserRig& rig = *m_rig;
    QVERIFY(openHome({ "a.txt" }));
    rig.select({ "a.txt" });
    // The current row can differ from the selected one.
    rig.table()->selectionModel()->setCurrentIndex(rig.table()->model()->index(rig.rowOf("docs"), 0),
                                                   QItemSelectionModel::NoUpdate);
    // NoUpdate moved the current row to docs and left a.txt selected, so the button stays enabled
    // although the click will find a folder as the current row.
    QVERIFY(rig.button("buttonCopy")->isEnabled());
    // Here as a safety net: if a dialog did open, this would cancel it and the check below would
    // fail instead of the test hanging in the dialog.
    vutest::ModalAnswerer answer(QStringLiteral("cancelButton"));
    rig.button("buttonCopy")->click();
    QVERIFY(!answer.answered());
    QVERIFY(flush());
    QCOMPARE(rig.server->countReceived(BrowserRig::Copy), 0);
}

void TestFileOperations::promptsUseTheGivenFolder_data()
{
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<int>("field");
    QTest::newRow("rename") << "rename" << int(BrowserRig::Rename);
    QTest::newRow("copy") << "copy" << int(BrowserRig::Copy);
    QTest::newRow("print") << "print" << int(BrowserRig::Print);
}

// Calls the prompts directly with a folder that is not the one shown, and checks that the paths
// sent are built from the argument and not from the browser's current folder.
void TestFileOperations::promptsUseTheGivenFolder()
{
    QFETCH(QString, prompt);
    QFETCH(int, field);
    BrowserRig& rig = *m_rig;
    QVERIFY(openHome({ "a.txt" }));
    // Put on the server behind the browser's back. The table of /home/u has no row for x.txt, so
    // the prompts cannot take anything from a selection.
    rig.server->addFile(QStringLiteral("/home/u/docs/x.txt"), "x");
    rig.server->clearReceived();
    const char* edit = prompt == QLatin1String("print") ? "formEdit" : "destinationEdit";
    // One typed text serves all three prompts: "y.txt" is the new name for rename and copy and the
    // form type for print.
    vutest::ModalAnswerer answer(typeAndPress(edit, QStringLiteral("y.txt"), QStringLiteral("okButton")));
    // The browser shows /home/u; the file is elsewhere, as the recent-files list gives it.
    const QString folder = QStringLiteral("/home/u/docs/");
    if (prompt == QLatin1String("rename"))
        rig.browser->renamePrompt(folder, QStringLiteral("x.txt"));
    else if (prompt == QLatin1String("copy"))
        rig.browser->copyPrompt(folder, QStringLiteral("x.txt"));
    else
        rig.browser->printPrompt(folder, QStringLiteral("x.txt"));
    QVERIFY(answer.answered());
    QVERIFY(rig.waitForRequests(field, 1));
    const Menu::Envelope sent = rig.server->receivedWith(field).at(0);
    if (field == BrowserRig::Rename) {
        QCOMPARE(sent.renamefile().currentname(), std::string("/home/u/docs/x.txt"));
        QCOMPARE(sent.renamefile().newname(), std::string("/home/u/docs/y.txt"));
    } else if (field == BrowserRig::Copy) {
        QCOMPARE(sent.copyfile().sourcename(), std::string("/home/u/docs/x.txt"));
        QCOMPARE(sent.copyfile().destname(), std::string("/home/u/docs/y.txt"));
    } else {
        QCOMPARE(sent.printfile().filename(), std::string("/home/u/docs/x.txt"));
        // The printer was not touched in the dialog, so this is the default one from openHome().
        QCOMPARE(sent.printfile().printer(), std::string("ink"));
        QCOMPARE(sent.printfile().formtype(), std::string("y.txt"));
    }
    // What is listed afterwards is still the browser's own folder.
    QVERIFY(rig.waitForRequests(BrowserRig::Listing, 1));
    QCOMPARE(rig.listedDirectory(0), QStringLiteral("/home/u"));
}

void TestFileOperations::deleteQuestion_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("left");
    const QString one = QStringLiteral("Are you sure you want to permanently delete this file?");
    const QString many = QStringLiteral("Are you sure you want to permanently delete these files?");
    QTest::newRow("one file: the singular question")
        << QStringList { "b.txt" } << "&Yes" << one << QStringList { "a.txt", "c.txt", "docs" };
    // Selected in the order c, a, so that a batch following the order of selection would differ
    // from the table order expected below.
    QTest::newRow("two files: the plural question")
        << QStringList { "c.txt", "a.txt" } << "&Yes" << many << QStringList { "b.txt", "docs" };
    QTest::newRow("Cancel deletes nothing")
        << QStringList { "a.txt", "b.txt" } << "Cancel" << many << QStringList { "a.txt", "b.txt", "c.txt", "docs" };
}

void TestFileOperations::deleteQuestion()
{
    QFETCH(QStringList, selected);
    QFETCH(QString, answer);
    QFETCH(QString, question);
    QFETCH(QStringList, left);
    BrowserRig& rig = *m_rig;
    QVERIFY(openHome({ "a.txt", "b.txt", "c.txt" }));
    rig.select(selected);
    rig.server->clearReceived();
    QString title;
    QList<QMessageBox::StandardButton> buttons;
    QString defaultButton;
    // Everything about the question is copied out here, while the box exists; the checks follow
    // after the click, when it is closed.
    vutest::ModalAnswerer asked([&](QWidget* modal) {
        title = modal->windowTitle();
        auto* box = qobject_cast<QMessageBox*>(modal);
        for (QAbstractButton* button : box->buttons())
            buttons.append(box->standardButton(button));
        defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        // remove() changes answer in place, and the lambda holds it by reference. After the modal
        // has been answered "&Yes" has become "Yes", which is what the comparison further down
        // relies on.
        vutest::ModalAnswerer::pressButton(modal, answer.remove(QLatin1Char('&')));
    });
    rig.button("buttonDelete")->click();
    QVERIFY(asked.answered());
    QCOMPARE(asked.seenText(), question);
    QCOMPARE(title, QStringLiteral("Delete VU Files"));
    // A message box orders its buttons by the platform's layout. Sorting by enum value, where Yes
    // is lower than Cancel, makes the comparison independent of that.
    std::sort(buttons.begin(), buttons.end());
    QCOMPARE(buttons, (QList<QMessageBox::StandardButton> { QMessageBox::Yes, QMessageBox::Cancel }));
    QCOMPARE(defaultButton.remove(QLatin1Char('&')), QStringLiteral("Yes"));

    if (answer == QLatin1String("Yes")) {
        QVERIFY(rig.waitForListing("/home/u", left));
        // The files go in table order, then the folder is listed once.
        QStringList deleted;
        for (const Menu::Envelope& envelope : rig.server->receivedWith(BrowserRig::Delete))
            deleted.append(QString::fromStdString(envelope.deletefile().filename()));
        // Built in table order from the selection: for c.txt and a.txt selected it becomes a.txt,
        // c.txt.
        QStringList expected;
        for (const QString& name : { "a.txt", "b.txt", "c.txt" }) {
            if (selected.contains(name))
                expected.append(QStringLiteral("/home/u/") + name);
        }
        QCOMPARE(deleted, expected);
        // One listing for the whole batch, so two deleted files still give a count of 1.
        QCOMPARE(rig.server->countReceived(BrowserRig::Listing), 1);
    } else {
        // After Cancel no request is expected, so flush() provides the point by which a delete
        // would have arrived.
        QVERIFY(flush());
        QCOMPARE(rig.server->countReceived(BrowserRig::Delete), 0);
    }
    // Looks at the server's own files as well, which catches a wrong file being deleted even if
    // the listing seemed right.
    for (const QString& name : { "a.txt", "b.txt", "c.txt" })
        QCOMPARE(rig.server->hasFile(QStringLiteral("/home/u/") + name), left.contains(name));
}

void TestFileOperations::deletePromptAsksWithTheDialog()
{
    BrowserRig& rig = *m_rig;
    QVERIFY(openHome({ "a.txt", "b.txt" }));
    rig.server->clearReceived();
    vutest::ModalAnswerer answer(QStringLiteral("okButton"));
    rig.browser->deletePrompt(QStringLiteral("/home/u/"), QStringLiteral("b.txt"));
    QVERIFY(answer.answered());
    QCOMPARE(answer.seenClass(), QStringLiteral("FileDialogDelete"));
    // No question follows the dialog: the request goes out at once.
    QCOMPARE(rig.server->countReceived(BrowserRig::Delete), 0);
    // The count was still zero when the prompt returned, since the request needs the event loop to
    // reach the server. This wait runs it.
    QVERIFY(rig.waitForRequests(BrowserRig::Delete, 1));
    QCOMPARE(rig.server->receivedWith(BrowserRig::Delete).at(0).deletefile().filename(), std::string("/home/u/b.txt"));
    QVERIFY(rig.waitForListing("/home/u", { "a.txt", "docs" }));

    vutest::ModalAnswerer cancel(QStringLiteral("cancelButton"));
    rig.browser->deletePrompt(QStringLiteral("/home/u/"), QStringLiteral("a.txt"));
    QVERIFY(cancel.answered());
    QVERIFY(flush());
    // The log was not cleared in between, so the 1 is the earlier delete of b.txt and the
    // cancelled prompt has added nothing.
    QCOMPARE(rig.server->countReceived(BrowserRig::Delete), 1);
}

void TestFileOperations::rowsShownBeforeTheNextListingKeepTheirFolder_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("path");
    QTest::newRow("delete") << "delete" << int(BrowserRig::Delete) << "/home/u/a.txt";
    QTest::newRow("view") << "view" << int(BrowserRig::Download) << "/home/u/a.txt";
    QTest::newRow("open a folder") << "open" << int(BrowserRig::Listing) << "/home/u/docs";
}

// Acts on the old rows in the gap between opening a folder and receiving its listing, when the
// browser's path and its table belong to different folders.
void TestFileOperations::rowsShownBeforeTheNextListingKeepTheirFolder()
{
    QFETCH(QString, action);
    QFETCH(int, field);
    QFETCH(QString, path);
    BrowserRig& rig = *m_rig;
    QVERIFY(openHome({ "a.txt" }));
    // The folder being opened gets an a.txt and a docs of its own. A path wrongly built from the
    // new folder would therefore exist on the server and raise no error, and just the comparison
    // of paths can expose it.
    rig.server->addFile(QStringLiteral("/home/u/docs/a.txt"), "another a");
    rig.server->addDirectory(QStringLiteral("/home/u/docs/docs"));
    // docs is being opened; until its listing comes the table shows /home/u.
    rig.server->setHoldFileAnswers(true);
    rig.doubleClick("docs");
    QTRY_COMPARE(rig.server->heldCount(), 1);
    // The path has already moved on to docs although the rows are still those of /home/u.
    QCOMPARE(rig.path(), QStringLiteral("/home/u/docs"));
    // Removes the held request for docs from the log, so that in the "open" row index 0 is the
    // listing asked for by the second double click.
    rig.server->clearReceived();

    if (action == QLatin1String("open")) {
        rig.doubleClick("docs");
    } else {
        rig.select({ "a.txt" });
        // Needed for the delete question. The click on buttonDelete returns after it, so the
        // answerer may end with this block.
        vutest::ModalAnswerer answer(QStringLiteral("Yes"));
        rig.button(action == QLatin1String("view") ? "buttonView" : "buttonDelete")->click();
    }
    QVERIFY(rig.waitForRequests(field, 1));
    const Menu::Envelope sent = rig.server->receivedWith(field).at(0);
    const std::string sentPath = field == BrowserRig::Delete ? sent.deletefile().filename()
        : field == BrowserRig::Download                      ? sent.filerequest().filename()
                                                             : sent.fileinfodatarequest().directory();
    // For "open" the expected path is "/home/u/docs"; taking the new path as the base would have
    // given "/home/u/docs/docs".
    QCOMPARE(QString::fromStdString(sentPath), path);
    QVERIFY(rig.server->hasFile(QStringLiteral("/home/u/docs/a.txt")));
}

void TestFileOperations::listingArrivingWhileAskingChangesNothing_data()
{
    QTest::addColumn<bool>("print");
    QTest::newRow("delete") << false;
    QTest::newRow("print") << true;
}

void TestFileOperations::listingArrivingWhileAskingChangesNothing()
{
    QFETCH(bool, print);
    BrowserRig& rig = *m_rig;
    QVERIFY(openHome({ "a.txt", "b.txt", "c.txt" }));
    // A listing on its way (as after a rename) comes in while the question is open and
    // fills the table anew, with another file in front.
    rig.server->addFile(QStringLiteral("/home/u/0.txt"), "0");
    rig.server->setHoldFileAnswers(true);
    rig.button("buttonRefresh")->click();
    // Waits until the refresh is really among the held answers. Ending the hold earlier would let
    // its listing be answered at once, before any question is open.
    QTRY_COMPARE(rig.server->heldCount(), 1);
    // Later requests are answered normally again, while the answer already held stays back until
    // releaseHeld().
    rig.server->setHoldFileAnswers(false);
    rig.select({ "c.txt" });
    rig.server->clearReceived();
    // The click below does not return until this has run, so capturing the local variables by
    // reference holds.
    vutest::ModalAnswerer answer([&](QWidget* modal) {
        rig.server->releaseHeld(false);
        // Waiting for 0.txt on row 0 proves that the table has been refilled before the question
        // is answered. The rows have moved by then, so a row number remembered from before the
        // click would stand for another file.
        QVERIFY(QTest::qWaitFor([&] { return rig.rowOf("0.txt") == 0; }));
        vutest::ModalAnswerer::pressButton(modal, print ? QStringLiteral("okButton") : QStringLiteral("Yes"));
    });
    rig.button(print ? "buttonPrint" : "buttonDelete")->click();
    QVERIFY(answer.answered());
    const int field = print ? BrowserRig::Print : BrowserRig::Delete;
    QVERIFY(rig.waitForRequests(field, 1));
    const Menu::Envelope sent = rig.server->receivedWith(field).at(0);
    QCOMPARE(print ? sent.printfile().filename() : sent.deletefile().filename(), std::string("/home/u/c.txt"));
    // One request and no more: the batch was fixed when the question was asked and neither grew
    // nor was repeated.
    QCOMPARE(rig.server->countReceived(field), 1);
}

// The offered texts have the form made by buttonTexts(), and requests lists the delete requests in
// the order sent, repeats included.
void TestFileOperations::failedFileInABatch_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("Skip goes on with the third file")
        << QStringList { "a.txt", "b.txt", "c.txt" } << "Skip"
        << QStringList { "Retry (yes)", "Skip (destructive)", "Abort (reject)" }
        << QStringList { "a.txt", "b.txt", "c.txt" } << QStringList { "b.txt", "docs" };
    // The armed failure is used up by the first request for b.txt, so the repeated one succeeds
    // and just docs is left.
    QTest::newRow("Retry sends the same file again")
        << QStringList { "a.txt", "b.txt", "c.txt" } << "Retry"
        << QStringList { "Retry (yes)", "Skip (destructive)", "Abort (reject)" }
        << QStringList { "a.txt", "b.txt", "b.txt", "c.txt" } << QStringList { "docs" };
    QTest::newRow("Abort ends the batch")
        << QStringList { "a.txt", "b.txt", "c.txt" } << "Abort"
        << QStringList { "Retry (yes)", "Skip (destructive)", "Abort (reject)" } << QStringList { "a.txt", "b.txt" }
        << QStringList { "b.txt", "c.txt", "docs" };
    QTest::newRow("the last file offers no Skip")
        << QStringList { "b.txt" } << "Abort" << QStringList { "Retry (yes)", "Abort (reject)" }
        << QStringList { "b.txt" } << QStringList { "a.txt", "b.txt", "c.txt", "docs" };
}

void TestFileOperations::failedFileInABatch()
{
    QFETCH(QStringList, selected);
    QFETCH(QString, choice);
    QFETCH(QStringList, offered);
    QFETCH(QStringList, requests);
    QFETCH(QStringList, left);
    BrowserRig& rig = *m_rig;
    QVERIFY(openHome({ "a.txt", "b.txt", "c.txt" }));
    rig.select(selected);
    rig.server->clearReceived();
    // The batch's cookie as each delete request leaves; the first b.txt request fails.
    QList<QVariantMap> cookies;
    // The failure hits the next delete to be handled, so the moment of arming it decides which
    // file fails.
    const auto failB = [&] { rig.server->failNext(Kind::Delete, QStringLiteral("Device busy")); };
    // With b.txt alone there is no earlier request to wait for, so the failure is armed right
    // away.
    if (selected.first() == QLatin1String("b.txt"))
        failB();
    // Records each delete as the server receives it, when the menu connection still lists the
    // request as pending and its cookie can be looked up by request id.
    connect(rig.server.get(), &PeerMenuServer::envelopeReceived, this, [&](int field) {
        if (field != BrowserRig::Delete)
            return;
        const quint32 id = rig.server->receivedWith(field).constLast().deletefile().request_id();
        cookies.append(rig.menu()->pendingRequests().value(id).cookie.toMap());
        // In the longer batches the first request is the one for a.txt. Arming the failure after
        // it has been counted leaves a.txt alone and makes b.txt fail.
        if (cookies.size() == 1 && selected.first() == QLatin1String("a.txt"))
            failB();
    });

    QStringList seenButtons;
    QString failureText;
    QString informative;
    auto onFailure = [&](QWidget* modal) {
        seenButtons = buttonTexts(modal);
        auto* box = qobject_cast<QMessageBox*>(modal);
        failureText = box->text();
        informative = box->informativeText();
        // The failure box has no parent, so it is not destroyed along with the browser;
        // connectionDropsWhileAsking() has a row for that case.
        QVERIFY(!box->parent());
        vutest::ModalAnswerer::pressButton(modal, choice);
    };
    std::unique_ptr<vutest::ModalAnswerer> failure;
    vutest::ModalAnswerer question([&](QWidget* modal) {
        // Created while the delete question is open and before Yes is pressed. Created earlier, it
        // could have taken the question for the failure; created after the press, it might come
        // too late.
        failure = std::make_unique<vutest::ModalAnswerer>(onFailure);
        vutest::ModalAnswerer::pressButton(modal, QStringLiteral("Yes"));
    });
    rig.button("buttonDelete")->click();
    QVERIFY(question.answered());
    // The batch goes on after the click has returned, as the answers come in, so the failure box
    // has to be waited for.
    QTRY_VERIFY(failure && failure->answered());
    QCOMPARE(seenButtons, offered);
    QCOMPARE(failureText, QStringLiteral("Error deleting file '/home/u/b.txt'"));
    QCOMPARE(informative, QStringLiteral("Device busy"));
    // The listing that ends the batch, then what it shows.
    QVERIFY(rig.waitForRequests(BrowserRig::Listing, 1));
    QVERIFY(rig.waitForListing("/home/u", left));

    QStringList sent;
    // "/home/u/" has 8 characters, so mid(8) turns "/home/u/b.txt" into "b.txt".
    for (const Menu::Envelope& envelope : rig.server->receivedWith(BrowserRig::Delete))
        sent.append(QString::fromStdString(envelope.deletefile().filename()).mid(8));
    QCOMPARE(sent, requests);
    // One listing at the end of the batch, whatever ended it.
    QCOMPARE(rig.server->countReceived(BrowserRig::Listing), 1);
    // The listing has to come last; one sent before the final delete would show a folder that is
    // out of date.
    QCOMPARE(rig.server->receivedFields().constLast(), int(BrowserRig::Listing));
    // With Retry the requests are a, b, b, c, so index 1 is the failed attempt at b.txt and index
    // 2 its repetition. Equal cookies mean that the retry carries the same batch state and does
    // not count as a further file.
    if (choice == QLatin1String("Retry"))
        QCOMPARE(cookies.at(2), cookies.at(1));
    // The dialog may be deleted by a later event, so its disappearance is retried and not demanded
    // at once.
    QTRY_COMPARE(rig.browser->findChildren<QProgressDialog*>().size(), 0);
}

void TestFileOperations::abortOnTheProgressDialog()
{
    BrowserRig& rig = *m_rig;
    QVERIFY(openHome({ "a.txt", "b.txt", "c.txt" }));
    rig.select({ "a.txt", "b.txt", "c.txt" });
    rig.server->clearReceived();
    // Keeps a.txt in flight, so that Abort is pressed in the middle of the batch at a known point.
    rig.server->setHoldFileAnswers(true);
    vutest::ModalAnswerer question(QStringLiteral("Yes"));
    rig.button("buttonDelete")->click();
    QVERIFY(rig.waitForRequests(BrowserRig::Delete, 1));

    const QList<QProgressDialog*> dialogs = rig.browser->findChildren<QProgressDialog*>();
    QCOMPARE(dialogs.size(), 1);
    // A QPointer, because the test waits further down for the dialog to be destroyed.
    QPointer<QProgressDialog> progress = dialogs.at(0);
    // A batch is shown only once it looks like lasting more than two seconds.
    QVERIFY(!progress->isVisible());
    QCOMPARE(progress->labelText(), QStringLiteral("Deleting Files..."));
    QCOMPARE(progress->maximum(), 3);
    QCOMPARE(progress->minimumDuration(), 2000);
    QCOMPARE(progress->windowModality(), Qt::WindowModal);
    // The button can be pressed although the dialog has not been shown yet.
    QVERIFY(vutest::ModalAnswerer::pressButton(progress, QStringLiteral("Abort")));

    rig.server->setHoldFileAnswers(false);
    rig.server->releaseHeld(false);
    // The dialog goes once the held answer has arrived. The file in flight is not taken back:
    // a.txt is deleted, while b.txt and c.txt remain and no request was sent for them.
    QTRY_VERIFY(!progress);
    QVERIFY(rig.waitForListing("/home/u", { "b.txt", "c.txt", "docs" }));
    QCOMPARE(rig.server->receivedFields(), (QList<int> { BrowserRig::Delete, BrowserRig::Listing }));
}

// The printed column counts the jobs the server carried out, not the requests: the aborted row has
// 0 jobs but one refused request.
void TestFileOperations::printBatch_data()
{
    QTest::addColumn<QString>("formType");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("printed");
    // The trailing space in the form type is intentional for the comparison below, which expects
    // the text at the server exactly as typed.
    QTest::newRow("two files with a form type") << "A4 "
                                                << "completion" << 2;
    QTest::newRow("two files without a form type") << ""
                                                   << "completion" << 2;
    QTest::newRow("cancelled during the first file") << ""
                                                     << "cancel" << 1;
    QTest::newRow("aborted at the first file's failure") << ""
                                                         << "abort" << 0;
}

void TestFileOperations::printBatch()
{
    QFETCH(QString, formType);
    QFETCH(QString, ending);
    QFETCH(int, printed);
    BrowserRig& rig = *m_rig;
    QVERIFY(openHome({ "a.txt", "b.txt" }));
    // The printers arrive on their own after the login, and the dialog needs them to offer the
    // default one.
    QTRY_COMPARE(rig.menu()->printers().size(), 2);
    rig.select({ "b.txt", "a.txt" });
    rig.server->clearReceived();
    // The signal is expected twice per batch, with true at the start and false at the end, however
    // the batch ends.
    QSignalSpy progress(rig.browser.data(), &FileBrowser::batchPrintInProgress);
    if (ending == QLatin1String("abort"))
        rig.server->failNext(Kind::Print, QStringLiteral("Printer offline"));

    std::unique_ptr<vutest::ModalAnswerer> failure;
    vutest::ModalAnswerer dialog([&](QWidget* modal) {
        QCOMPARE(modal->parent(), nullptr);
        // Prepared while the print dialog is still open, so it is in place when the first file's
        // failure comes back.
        if (ending == QLatin1String("abort"))
            failure = std::make_unique<vutest::ModalAnswerer>(QStringLiteral("Abort"));
        // typeAndPress() returns an action, which is run here directly on the dialog.
        typeAndPress("formEdit", formType, QStringLiteral("okButton"))(modal);
    });
    rig.button("buttonPrint")->click();
    QVERIFY(dialog.answered());
    QCOMPARE(dialog.seenClass(), QStringLiteral("FileDialogPrint"));
    QCOMPARE(progress.count(), 1);
    // The first file is already under way when the batch is cancelled, so it is still printed and
    // the second is not sent.
    if (ending == QLatin1String("cancel"))
        rig.browser->cancelBatch();

    QTRY_COMPARE(progress.count(), 2);
    QCOMPARE(progress.at(0).at(0).toBool(), true);
    QCOMPARE(progress.at(1).at(0).toBool(), false);
    if (failure) {
        QVERIFY(failure->answered());
        QCOMPARE(failure->seenText(), QStringLiteral("Error printing file '/home/u/a.txt'"));
    }
    QVERIFY(rig.waitForRequests(BrowserRig::Listing, 1));
    // The aborted row sends one request that prints nothing: qMax(0, 1) is 1. The other rows give
    // 1 or 2, as many as were printed.
    QCOMPARE(rig.server->countReceived(BrowserRig::Print), qMax(printed, 1));

    const QList<PeerMenuServer::PrintJob> jobs = rig.server->printJobs();
    QCOMPARE(jobs.size(), printed);
    // The selection was made as b, a; the jobs come in table order.
    const QStringList order { "/home/u/a.txt", "/home/u/b.txt" };
    for (int i = 0; i < jobs.size(); ++i) {
        QCOMPARE(jobs.at(i).filename, order.at(i));
        QCOMPARE(jobs.at(i).printer, QStringLiteral("ink"));
        QCOMPARE(jobs.at(i).formType, formType);
        // An empty form type has to be left out of the request, not sent as an empty text.
        QCOMPARE(jobs.at(i).formTypeSet, !formType.isEmpty());
    }
    // Checked again at the end, so that a second "finished" signal arriving with the listing would
    // be noticed.
    QCOMPARE(progress.count(), 2);
}

void TestFileOperations::cancelledPrintDialogDoesNothing()
{
    BrowserRig& rig = *m_rig;
    QVERIFY(openHome({ "a.txt" }));
    rig.select({ "a.txt" });
    rig.server->clearReceived();
    QSignalSpy progress(rig.browser.data(), &FileBrowser::batchPrintInProgress);
    vutest::ModalAnswerer dialog(QStringLiteral("cancelButton"));
    rig.button("buttonPrint")->click();
    QVERIFY(dialog.answered());
    // Gives a wrongly started batch the time to show itself before the three zero checks.
    QVERIFY(flush());
    QCOMPARE(rig.server->countReceived(BrowserRig::Print), 0);
    QCOMPARE(progress.count(), 0);
    QCOMPARE(rig.browser->findChildren<QProgressDialog*>().size(), 0);
}

void TestFileOperations::typedNamesOutsideLatin1_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("typed");
    // The bytes of the new name or form type that reach the server; none when refused.
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("refused");

    // The character U+00E9 must arrive as the single byte E9, where UTF-8 would have two. In these
    // literals a \x escape takes in all hex digits that follow, so it matters that the next letter
    // is not one, as with ".", "v" and "r" here.
    QTest::newRow("rename to a Latin-1 name")
        << "rename" << QStringLiteral("caf\u00e9.txt") << QByteArray("/home/u/caf\xe9.txt") << QString();
    QTest::newRow("rename to a Greek name is refused")
        << "rename" << QStringLiteral("\u03a9.txt") << QByteArray() << QStringLiteral("'\u03a9'");
    QTest::newRow("copy to a Latin-1 name")
        << "copy" << QStringLiteral("na\u00efve.txt") << QByteArray("/home/u/na\xefve.txt") << QString();
    // U+0416 occurs twice and is named once, in the order of first appearance. U+00E9 lies within
    // Latin-1 and is not named, although it stands in the same refused name.
    QTest::newRow("copy to a mixed name is refused, each character named once")
        << "copy" << QStringLiteral("caf\u00e9 \u0416\u20ac\u0416.txt") << QByteArray()
        << QStringLiteral("'\u0416', '\u20ac'");
    QTest::newRow("print with a Latin-1 form type")
        << "print" << QStringLiteral("\u00c4rzte") << QByteArray("\xc4rzte") << QString();
    QTest::newRow("print with a form type outside Latin-1 is refused")
        << "print" << QStringLiteral("A4\u2009wide") << QByteArray() << QStringLiteral("'\u2009'");
}

void TestFileOperations::typedNamesOutsideLatin1()
{
    QFETCH(QString, operation);
    QFETCH(QString, typed);
    QFETCH(QByteArray, sent);
    QFETCH(QString, refused);
    BrowserRig& rig = *m_rig;
    // "?.txt" is what a refused name would have become.
    QVERIFY(openHome({ "a.txt", "?.txt" }));
    QTRY_COMPARE(rig.menu()->printers().size(), 2);
    rig.select({ "a.txt" });
    rig.server->clearReceived();
    QSignalSpy printing(rig.browser.data(), &FileBrowser::batchPrintInProgress);

    const bool print = operation == QLatin1String("print");
    vutest::ModalAnswerer answer(
        typeAndPress(print ? "formEdit" : "destinationEdit", typed, QStringLiteral("okButton")));
    rig.button(print ? "buttonPrint" : operation == QLatin1String("copy") ? "buttonCopy" : "buttonRename")->click();
    QVERIFY(answer.answered());
    QVERIFY(flush());
    // A printed file gives the two signals for start and end; a refused form type must not start a
    // batch at all.
    if (print)
        QTRY_COMPARE(printing.count(), sent.isEmpty() ? 0 : 2);

    const int field = print                  ? BrowserRig::Print
        : operation == QLatin1String("copy") ? BrowserRig::Copy
                                             : BrowserRig::Rename;
    const QList<Menu::Envelope> requests = rig.server->receivedWith(field);
    if (sent.isEmpty()) {
        QCOMPARE(requests.size(), 0);
        // Only the Refresh of flush() was listed: a refused rename or copy asks for nothing.
        QCOMPARE(rig.server->countReceived(BrowserRig::Listing), 1);
        // The refusal appears in a box of its own after the dialog has been accepted, quoting the
        // whole typed text and then the characters that cannot be sent.
        QTRY_COMPARE(rig.failureBoxes().size(), 1);
        QMessageBox* box = rig.failureBoxes().at(0);
        const QString what = print ? QStringLiteral("form type") : QStringLiteral("name");
        QCOMPARE(box->text(), QStringLiteral("The %1 '%2' cannot be sent to the server.").arg(what, typed));
        QCOMPARE(box->informativeText(),
                 QStringLiteral("The server takes Latin-1 characters only: %1 cannot be sent.").arg(refused));
        QVERIFY(rig.server->hasFile(QStringLiteral("/home/u/a.txt")));
        // openHome() wrote the file's own name into it. Had the Greek letter been turned into "?",
        // the rename would have put the contents of a.txt here.
        QCOMPARE(rig.server->fileContents(QStringLiteral("/home/u/?.txt")), QByteArray("?.txt"));
        return;
    }
    QCOMPARE(requests.size(), 1);
    const Menu::Envelope& request = requests.at(0);
    const std::string bytes = print          ? request.printfile().formtype()
        : operation == QLatin1String("copy") ? request.copyfile().destname()
                                             : request.renamefile().newname();
    // Compared as bytes, because decoding first could hide a wrong encoding.
    QCOMPARE(QByteArray::fromStdString(bytes), sent);
    QCOMPARE(rig.failureBoxes().size(), 0);
}

void TestFileOperations::connectionDropsWhileAsking_data()
{
    QTest::addColumn<QString>("situation");
    // The name of each row is also its value, and the test branches on the text. Renaming a
    // situation here therefore needs the same change in the comparisons below.
    for (const char* situation : { "rename dialog", "copy dialog", "delete question", "delete dialog", "print dialog",
                                   "too large to view", "failed file of a batch", "batch in flight", "save as dialog",
                                   "download folder dialog", "upload files dialog" })
        QTest::newRow(situation) << situation;
}

// Brings the browser into one of the situations, drops the menu connection at that moment and
// closes whatever dialog is left after the browser has gone. The process has to survive this, send
// nothing further and connect again.
void TestFileOperations::connectionDropsWhileAsking()
{
    QFETCH(QString, situation);
    BrowserRig& rig = *m_rig;
    QVERIFY(openHome({ "a.txt", "b.txt" }));
    // 8388609 bytes is 8 * 1024 * 1024 + 1. The file was added after the first listing, which is
    // why Refresh is clicked before it can be selected.
    rig.server->addFile(QStringLiteral("/home/u/huge.bin"), QByteArray(8388609, 'h'));
    rig.button("buttonRefresh")->click();
    QVERIFY(rig.waitForListing("/home/u", { "a.txt", "b.txt", "docs", "huge.bin" }));
    // The number of selected files matters: the same Download button is used for the "save as" row
    // with one file and for the "download folder" row with two.
    if (situation == QLatin1String("too large to view"))
        rig.select({ "huge.bin" });
    else if (situation.startsWith(QLatin1String("rename")) || situation.startsWith(QLatin1String("copy"))
             || situation.startsWith(QLatin1String("save as")))
        rig.select({ "a.txt" });
    else
        rig.select({ "a.txt", "b.txt" });
    QSignalSpy disconnected(rig.menu(), &MainConnection::disconnected);
    const auto drop = [&rig] { rig.peer->sendMenuStatus(false, QStringLiteral("Menu server restarted")); };

    std::unique_ptr<CloseWhenGone> closer;
    std::unique_ptr<vutest::ModalAnswerer> second;
    // Runs inside the dialog's event loop and returns with the dialog still open. The drop then
    // takes effect underneath it, and the closer presses a button after the browser has been
    // destroyed.
    const auto dropWhileOpen = [&](QWidget* modal) {
        drop();
        closer = std::make_unique<CloseWhenGone>(rig.browser, modal);
    };
    // For the failed batch the first modal is just the delete question, so Yes is pressed and the
    // drop is left to the second answerer. In the batch in flight no dialog is open at the drop,
    // which is made further down.
    vutest::ModalAnswerer first([&](QWidget* modal) {
        if (situation == QLatin1String("failed file of a batch")) {
            second = std::make_unique<vutest::ModalAnswerer>(dropWhileOpen);
            vutest::ModalAnswerer::pressButton(modal, QStringLiteral("Yes"));
        } else if (situation == QLatin1String("batch in flight")) {
            vutest::ModalAnswerer::pressButton(modal, QStringLiteral("Yes"));
        } else {
            dropWhileOpen(modal);
        }
    });
    if (situation == QLatin1String("failed file of a batch"))
        rig.server->failNext(Kind::Delete, QStringLiteral("Device busy"));
    // Without the hold the deletes could finish before the connection is dropped.
    if (situation == QLatin1String("batch in flight"))
        rig.server->setHoldFileAnswers(true);

    if (situation == QLatin1String("rename dialog"))
        rig.button("buttonRename")->click();
    else if (situation == QLatin1String("copy dialog"))
        rig.button("buttonCopy")->click();
    else if (situation == QLatin1String("delete dialog"))
        rig.browser->deletePrompt(QStringLiteral("/home/u/"), QStringLiteral("a.txt"));
    else if (situation == QLatin1String("print dialog"))
        rig.button("buttonPrint")->click();
    else if (situation == QLatin1String("too large to view"))
        rig.button("buttonView")->click();
    else if (situation == QLatin1String("save as dialog") || situation == QLatin1String("download folder dialog"))
        rig.button("buttonDownload")->click();
    else if (situation == QLatin1String("upload files dialog"))
        rig.button("buttonUpload")->click();
    else
        rig.button("buttonDelete")->click();

    if (situation == QLatin1String("batch in flight")) {
        QVERIFY(rig.waitForRequests(BrowserRig::Delete, 1));
        QCOMPARE(rig.browser->findChildren<QProgressDialog*>().size(), 1);
        drop();
    }
    // The browser deletes itself in response to the drop; the QPointer in the rig turns null then.
    QTRY_VERIFY(!rig.browser);
    QCOMPARE(disconnected.count(), 1);
    if (situation == QLatin1String("batch in flight")) {
        // The answer for the file in flight finds its requester gone.
        rig.server->setHoldFileAnswers(false);
        rig.server->releaseHeld(false);
    }
    // A dialog still open here would mean that the closer had found no button to press.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    // The menu connection comes back by itself; the answers sent before it have been handled.
    QTRY_COMPARE_WITH_TIMEOUT(rig.menu()->state(), MainConnection::Connected, 10000);
    // Both batch rows had sent one delete before the drop and must not send another. In the other
    // rows the dialog was answered after the browser's end, so no request may result.
    QCOMPARE(rig.server->countReceived(BrowserRig::Delete) + rig.server->countReceived(BrowserRig::Print)
                 + rig.server->countReceived(BrowserRig::Rename) + rig.server->countReceived(BrowserRig::Copy)
                 + rig.server->countReceived(BrowserRig::Download),
             situation.contains(QLatin1String("batch")) ? 1 : 0);
}

VU_TEST_MAIN(TestFileOperations)
#include "tst_fileoperations.moc"

#include "HomePageRig.h"

#include "classic/ClassicApplicationWidget.h"
#include "dictedit/DictEditTaskWidget.h"
#include "files/BrowserWidget.h"
#include "files/FileBrowser.h"
#include "files/FileViewer.h"
#include "files/ImageFileViewer.h"
#include "files/PdfFileViewer.h"
#include "peer/PeerDocuments.h"
#include "peer/PeerHttpServer.h"
#include "settings/SettingsDialog.h"
#include "settings/SettingsManager.h"
#include "shell/TaskManager.h"
#include "support/LogCapture.h"
#include "support/LoopTurns.h"
#include "support/ModalAnswerer.h"
#include "support/TestMain.h"
#include "terminal/TerminalTaskWidget.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineProfile>

#include <memory>

using vupeer::PeerHttpServer;
using vutest::ModalAnswerer;

namespace {

const QString PortalPath = QStringLiteral("/portal");
// What the portal's page leaves in the web profile of whoever opens it.
const QByteArray PortalCookie = "vu_session=first-user";

// The settings file of a user: theme, Done key and the pinned programs of one release.
QByteArray settingsFile(const QString& theme, const QString& done, const QString& releaseKey, const QStringList& pinned)
{
    QJsonArray launches;
    for (const QString& path : pinned)
        launches.append(QJsonObject { { "path", path }, { "time", "2026-01-02T03:04:05" } });
    const QJsonObject file { { "themeName", theme },
                             { "keyMapper", QJsonObject { { "done", done } } },
                             { "pinnedLaunches", QJsonObject { { releaseKey, launches } } },
                             { "recentLaunches", QJsonObject() } };
    return QJsonDocument(file).toJson();
}

// The newest settings file of a user on the server, as JSON.
QJsonObject newestSettings(const QMap<QString, QByteArray>& files)
{
    const QStringList names = QStringList(files.keys()).filter(QStringLiteral("/.vudesktop_"));
    return names.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(files.value(names.last())).object();
}

QStringList launchPaths(const QJsonObject& file, const char* list, const QString& releaseKey)
{
    QStringList paths;
    for (const QJsonValue& launch : file.value(QLatin1String(list)).toObject().value(releaseKey).toArray())
        paths << launch.toObject().value("path").toString();
    return paths;
}

QByteArray png()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

template<class T> T* topLevel()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<T*>(window))
            return found;
    }
    return nullptr;
}

QList<QWidget*> visibleWindows()
{
    QList<QWidget*> visible;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowType() != Qt::ToolTip)
            visible << window;
    }
    return visible;
}

QList<QMessageBox*> lostLinkBoxes()
{
    QList<QMessageBox*> boxes;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(window);
        if (box && box->text() == QLatin1String("Connection Error"))
            boxes << box;
    }
    return boxes;
}

} // namespace

// A session belongs to its user: what a lost link leaves on screen and in the way, and
// what the next log-in finds of it, for the same user and for another one, through a real
// main window against the scripted hub, menu server and web server.
class TestSessionChange : public HomePageRig
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        initRigCase();
        m_web.setResponse(PortalPath, portal());
        QVERIFY(m_web.listen());
    }
    void cleanupTestCase() { cleanupRigCase(); }
    void init()
    {
        initRig();
        serveDemos();
        Menu::LaunchUrl launch;
        launch.set_url(m_web.url(PortalPath.toLatin1()).toString().toStdString());
        launch.set_internal(true);
        launch.set_menupath(PeerDemoMenu::WebDemoPath.toStdString());
        m_menu->setLaunchAnswer(PeerDemoMenu::WebDemoPath, launch);
    }
    void cleanup()
    {
        // A question left open by a failed check must not hold the rig's own end.
        while (QWidget* modal = QApplication::activeModalWidget())
            modal->hide();
        cleanupRig();
        stopDemos();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void aLostLinkEndsTheSessionsQuestionsAndHidesItsWindows_data();
    void aLostLinkEndsTheSessionsQuestionsAndHidesItsWindows();
    void theSameUserGetsBackWhatIsKept();
    void anotherUserStartsAfresh_data();
    void anotherUserStartsAfresh();
    void aTransferCutByTheLinkIsReportedToItsUserAlone_data();
    void aTransferCutByTheLinkIsReportedToItsUserAlone();

private:
    // What alice had open when the link dropped.
    struct Session
    {
        QPointer<MainWindow> window;
        QPointer<FileViewer> text;
        QPointer<ImageFileViewer> image;
        QPointer<PdfFileViewer> pdf;
        QPointer<SettingsDialog> settings;
        QPointer<BrowserWidget> web;
        QPointer<DictEditTaskWidget> dictionary;
        QPointer<TerminalTaskWidget> terminal;
    };

    static PeerHttpServer::Response portal()
    {
        PeerHttpServer::Response page = PeerHttpServer::Response::ok(
            "<!DOCTYPE html><html><head><title>Portal</title></head><body>Portal</body></html>");
        page.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html")));
        page.headers.append(qMakePair(QByteArray("Set-Cookie"), PortalCookie + "; Path=/; Max-Age=3600"));
        return page;
    }
    QString releaseKey() const { return QStringLiteral("127.0.0.1:%1:PROD").arg(m_hub->port()); }
    QString launchKey(const QString& menuPath) const
    {
        MenuItemModel* model = m_runner->mainWindow()->menuModel();
        return model->match(QModelIndex(), MenuItemModel::PathRole, menuPath, 1, Qt::MatchExactly | Qt::MatchRecursive)
            .value(0)
            .data(MenuItemModel::LaunchKeyRole)
            .toString();
    }
    MainWindow* logInAs(const QString& user);
    bool settingsSettled() const
    {
        SettingsManager* settings = SettingsManager::instance();
        return QTest::qWaitFor(
            [settings] {
                return settings->syncState() == SettingsManager::Idle && !settings->isRecentsDirty()
                    && !settings->isThemeNameDirty() && !settings->isKeyMapperDirty();
            },
            20000);
    }
    template<class Page> Page* launchPage(const QString& menuPath);
    // Pins the program launched last from the home page's recent programs.
    bool pinNewestRecent();
    // The portal opened on a new web page; the Cookie header its request carried.
    QByteArray openPortal(QPointer<BrowserWidget>* page);
    // Alice at work: every kind of page, the three viewers and the settings dialog open,
    // the web page detached, an unsaved dictionary edit.
    Session aliceAtWork();
    // The hub drops while the modal that open() opens is up; returns when the log-in
    // dialog is back.
    void dropWhile(const std::function<void()>& open, QString* modalClass);
    // After a drop: the log-in dialog alone has the keyboard, no window of the session is
    // on screen, and the lost link is told once, with the log-in dialog.
    void checkOnlyTheLogInShows();

    PeerHttpServer m_web;
};

MainWindow* TestSessionChange::logInAs(const QString& user)
{
    if (!m_runner)
        startRunner();
    logIn(user);
    if (!waitForMainWindow())
        return nullptr;
    MainWindow* window = m_runner->mainWindow();
    m_page = window->homePage();
    m_page->findChild<QTreeView*>("navTree")->setAnimated(false);
    // The menu is in: its entries can be launched.
    if (!QTest::qWaitFor([window] { return window->menuModel()->rowCount() > 0; }, 10000))
        return nullptr;
    return window;
}

template<class Page> Page* TestSessionChange::launchPage(const QString& menuPath)
{
    MainWindow* window = m_runner->mainWindow();
    const int before = window->findChildren<Page*>().size();
    QTest::mouseClick(window->taskManager()->homeButton(), Qt::LeftButton);
    if (!QTest::qWaitFor([this] { return m_page->isVisible(); }, 5000))
        return nullptr;
    clickInTree(menuPath);
    if (!QTest::qWaitFor([&] { return window->findChildren<Page*>().size() > before; }, 10000))
        return nullptr;
    return window->findChildren<Page*>().last();
}

bool TestSessionChange::pinNewestRecent()
{
    SettingsManager* settings = SettingsManager::instance();
    const QString newest = settings->recentLaunches().value(0).path;
    QTest::mouseClick(m_runner->mainWindow()->taskManager()->homeButton(), Qt::LeftButton);
    auto* recent = m_page->findChild<QWidget*>("recentFrame");
    if (newest.isEmpty() || !QTest::qWaitFor([recent] { return recent->isVisible(); }, 5000))
        return false;
    // The newest is the table's first row.
    QTest::mouseClick(recent->findChild<QPushButton*>("recentUnpinnedButton"), Qt::LeftButton);
    return QTest::qWaitFor([&] { return settings->pinnedLaunches().value(0).path == newest; }, 5000);
}

QByteArray TestSessionChange::openPortal(QPointer<BrowserWidget>* page)
{
    const int requests = m_web.requests().size();
    *page = launchPage<BrowserWidget>(PeerDemoMenu::WebDemoPath);
    if (!*page || !QTest::qWaitFor([&] { return m_web.requests().size() > requests; }, 30000))
        return "no request";
    // Loaded: the cookie is in the page's profile.
    if (!QTest::qWaitFor([&] { return *page && (*page)->title() == QLatin1String("Portal"); }, 30000))
        return "not loaded";
    return m_web.requests().at(requests).header("Cookie");
}

TestSessionChange::Session TestSessionChange::aliceAtWork()
{
    Session alice;
    // Alice's own settings on the server; bob's are older, by their version number.
    m_menu->addUserFile("alice", "/.vudesktop_0007", settingsFile("High Contrast", "F9", releaseKey(), {}));
    alice.window = logInAs("alice");
    if (!alice.window || !settingsSettled())
        return alice;
    alice.terminal = launchPage<TerminalTaskWidget>(PeerDemoMenu::TerminalDemoPath);
    alice.dictionary = launchPage<DictEditTaskWidget>(PeerDemoMenu::DictionaryDemoPath);
    if (!alice.dictionary)
        return alice;
    auto* sources = alice.dictionary->findChild<QComboBox*>("dataSourceName");
    if (!QTest::qWaitFor([&] { return sources->findText("CollegeName") >= 0; }, 5000))
        return alice;
    sources->setCurrentText("CollegeName");
    alice.dictionary->findChild<QPlainTextEdit*>("dataDefinitionEdit")->setPlainText("Alice's unsaved query");
    // The classic demo too: its channel, like the terminal's, ends with the link. She pins
    // it from her recent programs.
    launchPage<ClassicApplicationWidget>(PeerDemoMenu::ClassicDemoPath);
    if (!pinNewestRecent())
        return alice;

    openPortal(&alice.web);
    if (!alice.web || alice.web->title() != QLatin1String("Portal"))
        return alice;
    alice.web->findChild<QPushButton*>("detachButton")->click();

    alice.window->viewData("notes.txt", "Alice's notes\n");
    alice.window->viewData("crest.png", png());
    alice.window->viewData("report.pdf", PeerDocuments::pdf(2, "Report", "Alice's report"));
    alice.text = topLevel<FileViewer>();
    alice.image = topLevel<ImageFileViewer>();
    alice.pdf = topLevel<PdfFileViewer>();
    QMetaObject::invokeMethod(alice.window, "launchUserSettings");
    alice.settings = topLevel<SettingsDialog>();
    return alice;
}

void TestSessionChange::dropWhile(const std::function<void()>& open, QString* modalClass)
{
    // The drop comes while the question waits, from inside its own loop. A question the
    // drop leaves open is closed after a while, so that the test fails instead of waiting
    // in its loop for ever.
    const auto leftOpen = std::make_shared<bool>(false);
    const QPointer<QTimer> closer = new QTimer(this);
    closer->setInterval(200);
    connect(closer, &QTimer::timeout, [leftOpen] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            *leftOpen = true;
            modal->hide();
        }
    });
    ModalAnswerer drop([this, modalClass, closer](QWidget* modal) {
        *modalClass = QString::fromLatin1(modal->metaObject()->className());
        m_hub->dropConnection();
        QTimer::singleShot(10000, closer, qOverload<>(&QTimer::start));
    });
    QTimer::singleShot(0, open);
    QTRY_VERIFY_WITH_TIMEOUT(drop.answered(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(fieldsEnabled(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 15000);
    delete closer.data();
    QVERIFY2(!*leftOpen, "a question stayed open after the link was lost");
}

void TestSessionChange::checkOnlyTheLogInShows()
{
    LoginDialog* login = m_runner->loginDialog();
    QVERIFY(login);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QTRY_VERIFY2(QApplication::activeWindow() == login,
                 QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
    QVERIFY(login->isAncestorOf(QApplication::focusWidget()));
    QTRY_COMPARE(lostLinkBoxes().size(), 1);
    QMessageBox* told = lostLinkBoxes().first();
    QVERIFY(told->isVisible());
    QCOMPARE(told->parentWidget(), static_cast<QWidget*>(login));
    // Beside the log-in dialog: none of its fields is hidden.
    QVERIFY(!told->frameGeometry().intersects(login->frameGeometry()));
    QCOMPARE(told->informativeText(), QStringLiteral("VU applications were closed due to lost connection."));
    QStringList visible;
    for (QWidget* window : visibleWindows()) {
        if (window != login && window != told)
            visible << QString::fromLatin1(window->metaObject()->className());
    }
    QVERIFY2(visible.isEmpty(), qPrintable(visible.join(", ")));
}

void TestSessionChange::aLostLinkEndsTheSessionsQuestionsAndHidesItsWindows_data()
{
    QTest::addColumn<QString>("question");
    QTest::newRow("the print dialog of a viewer") << "print";
    QTest::newRow("Save As of a viewer") << "save";
    QTest::newRow("the file dialog of the settings dialog") << "chooser";
    QTest::newRow("a box of the window's, another waiting") << "boxes";
}

void TestSessionChange::aLostLinkEndsTheSessionsQuestionsAndHidesItsWindows()
{
    QFETCH(QString, question);
    QTemporaryDir output;
    const QString printed = output.filePath("printed.pdf");
    QSettings().setValue("downloadLocation", output.path());
    MainWindow* window = logInAs("alice");
    QVERIFY(window);
    QVERIFY(launchPage<TerminalTaskWidget>(PeerDemoMenu::TerminalDemoPath));
    window->printer()->setOutputFormat(QPrinter::PdfFormat);
    window->printer()->setOutputFileName(printed);
    window->viewData("notes.txt", "Alice's notes\n");
    QPointer<FileViewer> viewer = topLevel<FileViewer>();
    QVERIFY(viewer);
    QMetaObject::invokeMethod(window, "launchUserSettings");
    QPointer<SettingsDialog> settings = topLevel<SettingsDialog>();
    QVERIFY(settings);
    settings->findChild<QCheckBox*>("useExtCheckBox")->setChecked(true);
    auto* viewerPath = settings->findChild<QLineEdit*>("extPathEdit");
    viewerPath->setText("/usr/bin/less");

    vutest::LogCapture log;
    QString seen;
    if (question == QLatin1String("print"))
        dropWhile([viewer] { viewer->findChild<QPushButton*>("buttonPrint")->click(); }, &seen);
    else if (question == QLatin1String("save"))
        dropWhile([viewer] { viewer->findChild<QPushButton*>("buttonSave")->click(); }, &seen);
    else if (question == QLatin1String("chooser"))
        dropWhile([settings] { settings->findChild<QPushButton*>("extBrowse")->click(); }, &seen);
    else
        dropWhile(
            [window] {
                window->viewDataLater("empty.txt", QByteArray());
                window->viewDataLater("also-empty.txt", QByteArray());
            },
            &seen);
    if (QTest::currentTestFailed())
        return;
    checkOnlyTheLogInShows();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(log.countContaining(QtInfoMsg, "Runner::suspendSession() - cancelled"), 1);

    // Each question ended as if cancelled, and what was to come after it stays undone.
    if (question == QLatin1String("print")) {
        QCOMPARE(seen, QStringLiteral("QPrintDialog"));
        QVERIFY(!QFile::exists(printed));
    } else if (question == QLatin1String("save")) {
        QCOMPARE(seen, QStringLiteral("QFileDialog"));
        QCOMPARE(QDir(output.path()).entryList(QDir::Files), QStringList());
    } else if (question == QLatin1String("chooser")) {
        QCOMPARE(seen, QStringLiteral("QFileDialog"));
        QVERIFY(settings);
        QCOMPARE(viewerPath->text(), QStringLiteral("/usr/bin/less"));
    } else {
        QCOMPARE(seen, QStringLiteral("QMessageBox"));
        // The box waiting its turn does not open over the log-in dialog.
        QVERIFY(vutest::spinLoopTurns(20));
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(ModalAnswerer::countShown("Unable to view"), 0);
    }
    QVERIFY(viewer && !viewer->isVisible());
    QVERIFY(m_menu->violations().isEmpty());
}

void TestSessionChange::theSameUserGetsBackWhatIsKept()
{
    Session alice = aliceAtWork();
    QVERIFY(alice.window && alice.text && alice.image && alice.pdf && alice.settings && alice.web && alice.dictionary
            && alice.terminal);
    QVERIFY(alice.web->isWindow() && alice.web->isVisible());
    QWebEngineProfile* profile = alice.window->webProfile();
    QVERIFY(profile);

    m_hub->dropConnection();
    QTRY_VERIFY_WITH_TIMEOUT(fieldsEnabled(), 10000);
    checkOnlyTheLogInShows();
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY(!alice.terminal);
    // The channel ended on the unsaved edit: the page keeps it to copy.
    QTRY_VERIFY(alice.dictionary->findChild<QLabel*>("unsavedMessage"));

    QCOMPARE(logInAs("alice"), alice.window.data());
    QVERIFY(lostLinkBoxes().isEmpty() || !lostLinkBoxes().first()->isVisible());
    for (QWidget* window : QList<QWidget*> { alice.text, alice.image, alice.pdf, alice.settings, alice.web })
        QTRY_VERIFY2(window && window->isVisible(), window ? window->metaObject()->className() : "gone");
    QVERIFY(alice.web->isWindow());
    QCOMPARE(alice.dictionary->findChild<QPlainTextEdit*>("dataDefinitionEdit")->toPlainText(),
             QStringLiteral("Alice's unsaved query"));
    QCOMPARE(SettingsManager::currentSettings().themeName, QStringLiteral("High Contrast"));

    // Her web pages keep her profile: a new one sends what her first page left.
    QPointer<BrowserWidget> again;
    QCOMPARE(openPortal(&again), PortalCookie);
    QCOMPARE(alice.window->webProfile(), profile);
}

void TestSessionChange::anotherUserStartsAfresh_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("hasFile");
    QTest::newRow("bob, whose settings file is older than alice's") << "bob" << true;
    QTest::newRow("carol, who has no settings file") << "carol" << false;
}

void TestSessionChange::anotherUserStartsAfresh()
{
    QFETCH(QString, user);
    QFETCH(bool, hasFile);
    if (hasFile)
        m_menu->addUserFile(user, "/.vudesktop_0002", settingsFile("Default (Dark)", "F1", releaseKey(), {}));
    Session alice = aliceAtWork();
    QVERIFY(alice.window);
    QVERIFY(alice.text);
    QVERIFY(alice.image);
    QVERIFY(alice.pdf);
    QVERIFY(alice.settings);
    QVERIFY(alice.web);
    QVERIFY(alice.dictionary && alice.terminal);
    const QString terminalKey = launchKey(PeerDemoMenu::TerminalDemoPath);
    const QString dictionaryKey = launchKey(PeerDemoMenu::DictionaryDemoPath);
    QVERIFY(settingsSettled());
    const QJsonObject aliceSettings = newestSettings(m_menu->userFiles("alice"));
    QVERIFY(launchPaths(aliceSettings, "recentLaunches", releaseKey()).contains(dictionaryKey));
    QCOMPARE(launchPaths(aliceSettings, "pinnedLaunches", releaseKey()),
             QStringList { launchKey(PeerDemoMenu::ClassicDemoPath) });
    // What the desktop account keeps: alice's theme, from her file.
    QCOMPARE(QSettings().value("settings/themeName").toString(), QStringLiteral("High Contrast"));

    m_hub->dropConnection();
    QTRY_VERIFY_WITH_TIMEOUT(fieldsEnabled(), 10000);
    checkOnlyTheLogInShows();
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY(alice.dictionary->findChild<QLabel*>("unsavedMessage"));
    QList<QPointer<QWidget>> aliceWindows;
    for (QWidget* window : QApplication::topLevelWidgets())
        aliceWindows << window;

    MainWindow* window = logInAs(user);
    QVERIFY(window);
    QVERIFY(window != alice.window);
    // Nothing of alice's session is left: not her pages, her viewers, her dialogs or her
    // unsaved edit, on screen or off.
    QTRY_VERIFY(!alice.window);
    QTRY_VERIFY(!alice.text && !alice.image && !alice.pdf && !alice.settings && !alice.web && !alice.dictionary);
    for (const QPointer<QWidget>& left : aliceWindows)
        QTRY_VERIFY2(!left, left ? left->metaObject()->className() : "");
    QVERIFY(window->findChildren<TaskPageWidget*>().isEmpty());
    QCOMPARE(window->homePage()->findChild<QPushButton*>("userMenuButton")->text().trimmed(), user);

    // The user's own file is read whatever its version; without one, the desktop account's
    // own settings hold.
    QVERIFY(settingsSettled());
    QCOMPARE(SettingsManager::currentSettings().themeName,
             hasFile ? QStringLiteral("Default (Dark)") : QStringLiteral("High Contrast"));
    QCOMPARE(SettingsManager::currentSettings().done, QKeySequence(hasFile ? Qt::Key_F1 : Qt::Key_F9));
    QVERIFY(SettingsManager::instance()->pinnedLaunches().isEmpty());
    QVERIFY(SettingsManager::instance()->recentLaunches().isEmpty());

    // A launch writes the user's own lists, and none of alice's, into the user's file.
    QVERIFY(launchPage<TerminalTaskWidget>(PeerDemoMenu::TerminalDemoPath));
    QTRY_VERIFY(!SettingsManager::instance()->recentLaunches().isEmpty());
    QVERIFY(settingsSettled());
    const QJsonObject stored = newestSettings(m_menu->userFiles(user));
    QCOMPARE(launchPaths(stored, "recentLaunches", releaseKey()), QStringList { terminalKey });
    QCOMPARE(launchPaths(stored, "pinnedLaunches", releaseKey()), QStringList());
    QCOMPARE(stored.value("themeName").toString(),
             hasFile ? QStringLiteral("Default (Dark)") : QStringLiteral("High Contrast"));
    QCOMPARE(newestSettings(m_menu->userFiles("alice")), aliceSettings);

    // The user's web pages have a profile of their own: nothing alice's page left is sent.
    QPointer<BrowserWidget> page;
    const QByteArray cookie = openPortal(&page);
    QVERIFY2(!cookie.contains(PortalCookie), cookie.constData());
    QVERIFY(cookie != "no request" && cookie != "not loaded");
    QCOMPARE(window->webProfile()->storageName(), user);
    QVERIFY(m_menu->violations().isEmpty());
}

void TestSessionChange::aTransferCutByTheLinkIsReportedToItsUserAlone_data()
{
    QTest::addColumn<QString>("next");
    QTest::addColumn<bool>("reported");
    QTest::newRow("alice again is told") << "alice" << true;
    QTest::newRow("bob is not") << "bob" << false;
}

void TestSessionChange::aTransferCutByTheLinkIsReportedToItsUserAlone()
{
    QFETCH(QString, next);
    QFETCH(bool, reported);
    const auto report = [] {
        QList<QMessageBox*> boxes;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(window);
            if (box && box->windowTitle() == QLatin1String("Transfer Failed"))
                boxes << box;
        }
        return boxes;
    };
    MainWindow* window = logInAs("alice");
    QVERIFY(window);
    QVERIFY(launchPage<TerminalTaskWidget>(PeerDemoMenu::TerminalDemoPath));
    QVERIFY(settingsSettled());
    // Her download's answer never comes: the link goes while it is awaited, and the report
    // names her file.
    m_menu->setHoldFileAnswers(true);
    window->fileBrowser()->downloadAndView("grades.csv", "/grades.csv");
    QTRY_VERIFY(m_menu->heldCount() > 0);
    m_hub->dropConnection();
    QTRY_VERIFY_WITH_TIMEOUT(fieldsEnabled(), 10000);
    QTRY_COMPARE(report().size(), 1);
    checkOnlyTheLogInShows();
    if (QTest::currentTestFailed())
        return;
    QPointer<QMessageBox> box = report().first();
    QVERIFY(box->text().contains("grades.csv"));

    m_menu->setHoldFileAnswers(false);
    QVERIFY(logInAs(next));
    if (reported)
        QTRY_VERIFY(box && box->isVisible());
    else
        QTRY_VERIFY(!box);
}

VU_TEST_MAIN(TestSessionChange)
#include "tst_sessionchange.moc"

#include "app/RunnerRig.h"

#include "base/TaskPageWidget.h"
#include "classic/ClassicApplicationWidget.h"
#include "classic/OverlayBlobEdit.h"
#include "classic/OverlayGridLookup.h"
#include "classic/PageOverlays.h"
#include "classic/RingMenuWidget.h"
#include "classic/TableLookupDialog.h"
#include "peer/PeerClassicApp.h"
#include "peer/PeerDemoLauncher.h"
#include "peer/PeerDemoMenu.h"
#include "peer/PeerOverlayDemo.h"
#include "peer/PeerTerminalApp.h"
#include "shell/TaskManager.h"
#include "support/TestMain.h"
#include "terminal/QVTerminal.h"

#include "GridPrinting.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>

// Where the keyboard focus goes on a real X server, where windows are activated by the
// server: the demos of the scripted server are opened after the log-in, and the keys
// typed go wherever the focus is.
class TestPageFocusX11 : public RunnerRig
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(PeerCertificates::ensure());
        initRigCase();
    }
    void cleanupTestCase() { cleanupRigCase(); }
    void init() { initRig(); }
    void cleanup()
    {
        delete m_launcher;
        m_launcher = nullptr;
        m_app = nullptr;
        cleanupRig();
    }

    void notesEditorTakesTheTyping();
    void gridLookupHasTheKeysAfterPrinting();
    void reattachedTerminalTakesTheKeys();

private:
    // Logs in with the demo of that menu path opened after the log-in.
    void openDemo(const QString& path);
    ClassicApplicationWidget* classicPage() const
    {
        const auto pages = m_runner->mainWindow()->findChildren<ClassicApplicationWidget*>();
        return pages.isEmpty() ? nullptr : pages.first();
    }
    // Chooses an entry of the classic demo's Overlays drop-down, as its menu action does.
    bool chooseOverlay(int key) const;
    static bool focusIn(QWidget* widget)
    {
        QWidget* focus = QApplication::focusWidget();
        return widget && focus && (focus == widget || widget->isAncestorOf(focus));
    }

    PeerDemoLauncher* m_launcher = nullptr;
    QObject* m_app = nullptr;
};

void TestPageFocusX11::openDemo(const QString& path)
{
    m_launcher = new PeerDemoLauncher(m_hub, m_menu);
    PeerDemoMenu::addDemos(*m_launcher);
    m_launcher->setOpenAfterLogin(path);
    connect(m_launcher, &PeerDemoLauncher::launched, this, [this](const QString&, QObject* app) { m_app = app; });
    m_menu->setReleases({ { "ONLY", "The only release" } });
    startRunner();
    logIn();
    QVERIFY(waitForMainWindow());
    QVERIFY(QTest::qWaitForWindowActive(m_runner->mainWindow()));
    QTRY_VERIFY(m_app);
}

bool TestPageFocusX11::chooseOverlay(int key) const
{
    ClassicApplicationWidget* page = classicPage();
    if (!page)
        return false;
    QString label;
    for (const Pb::ScreenMenu::MenuItem& item : PeerOverlayDemo::menuItems()) {
        if (item.shortcut_key() == key)
            label = QString::fromStdString(item.label());
    }
    for (QAction* action : page->findChild<RingMenuWidget*>("ringMenu")->findChildren<QAction*>()) {
        if (action->text().remove(QLatin1Char('&')) == label) {
            action->trigger();
            return true;
        }
    }
    return false;
}

void TestPageFocusX11::notesEditorTakesTheTyping()
{
    openDemo(PeerDemoMenu::ClassicDemoPath);
    QTRY_VERIFY(classicPage() && classicPage()->currentField());
    auto* app = qobject_cast<PeerClassicApp*>(m_app);
    QVERIFY(app);
    QTRY_VERIFY(chooseOverlay(PeerOverlayDemo::NotesKey));
    QTRY_VERIFY(qobject_cast<OverlayBlobEdit*>(classicPage()->overlays()->overlay()));
    auto* text = classicPage()->overlays()->overlay()->findChild<QPlainTextEdit*>("textEdit");
    QTRY_COMPARE(QApplication::focusWidget(), text);

    // What the user types goes into the notes, and Save hands them to the application.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" Seen."));
    QVERIFY(text->toPlainText().endsWith(QStringLiteral("Save, or Cancel. Seen.")));
    QTest::mouseClick(classicPage()->overlays()->overlay()->findChild<QPushButton*>("saveButton"), Qt::LeftButton);
    QTRY_VERIFY(!app->received().isEmpty() && app->received().last().has_edit_blob_response());
    QVERIFY(QByteArray::fromStdString(app->received().last().edit_blob_response().blob()).endsWith(" Seen."));
}

void TestPageFocusX11::gridLookupHasTheKeysAfterPrinting()
{
    openDemo(PeerDemoMenu::ClassicDemoPath);
    QTRY_VERIFY(classicPage() && classicPage()->currentField());
    auto* app = qobject_cast<PeerClassicApp*>(m_app);
    QTRY_VERIFY(chooseOverlay(PeerOverlayDemo::GridKey));
    QTRY_VERIFY(qobject_cast<OverlayGridLookup*>(classicPage()->overlays()->overlay()));
    auto* grid = qobject_cast<OverlayGridLookup*>(classicPage()->overlays()->overlay());
    auto* view = grid->findChild<QTableView*>("tableView");
    QTRY_COMPARE(QApplication::focusWidget(), view);

    QTemporaryDir dir;
    QString title;
    vutest::printThroughTheButton(grid, dir.filePath(QStringLiteral("students.pdf")), &title);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(title, QStringLiteral("Students"));

    // Back in the main window, the table has the keys again: Down and Return choose the
    // second student.
    QTRY_COMPARE(QApplication::activeWindow(), m_runner->mainWindow());
    QTRY_COMPARE(QApplication::focusWidget(), view);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!app->received().isEmpty() && app->received().last().has_grid_lookup_response());
    QCOMPARE(app->received().last().grid_lookup_response().value(), 2);
}

void TestPageFocusX11::reattachedTerminalTakesTheKeys()
{
    openDemo(PeerDemoMenu::TerminalDemoPath);
    auto* app = qobject_cast<PeerTerminalApp*>(m_app);
    QVERIFY(app);
    MainWindow* window = m_runner->mainWindow();
    QTRY_COMPARE(window->findChildren<QVTerminal*>().size(), 1);
    QPointer<QVTerminal> terminal = window->findChildren<QVTerminal*>().first();
    TaskPageWidget* page = nullptr;
    for (QWidget* parent = terminal->parentWidget(); parent && !page; parent = parent->parentWidget())
        page = qobject_cast<TaskPageWidget*>(parent);
    QVERIFY(page);
    QTRY_VERIFY(page->isVisible());

    // Detached: a window of its own, which the server activates.
    emit page->detachClicked();
    QTRY_VERIFY(!page->isAttached());
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(page));

    // Back into the main window: the main window is active again and the terminal has the
    // keys, so what the user types goes to the application.
    emit page->detachClicked();
    QStackedWidget* stack = window->taskManager()->pageStack();
    QTRY_COMPARE(stack->currentWidget(), static_cast<QWidget*>(page));
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(window));
    QTRY_VERIFY(focusIn(page));
    app->clearRecord();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ls"));
    QTRY_VERIFY(app->receivedData().contains("ls"));
}

VU_TEST_MAIN(TestPageFocusX11)
#include "tst_pagefocus_x11.moc"

#include "app/RunnerRig.h"

#include "classic/ClassicApplicationWidget.h"
#include "classic/PageOverlays.h"
#include "classic/RingMenuWidget.h"
#include "classic/TableLookupDialog.h"
#include "classic/VuFieldWidget.h"
#include "peer/PeerClassicApp.h"
#include "peer/PeerClassicDemo.h"
#include "peer/PeerDemoLauncher.h"
#include "peer/PeerDemoMenu.h"
#include "peer/PeerOverlayDemo.h"
#include "support/TestMain.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

// After an overlay of a classic page closes, however it closes, the keys reach the
// application again: the ring menu when the page is in its menu, the field the user works
// in when it is in its fields. The scripted classic demo in a real main window, driven by
// the keyboard where a user would use it: every key goes where the keyboard's focus is, on
// a real X server, which activates the windows and gives the keys back after a drop-down.
class TestOverlayKeysX11 : public RunnerRig
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void keysReachThePageAfterTheOverlay_data();
    void keysReachThePageAfterTheOverlay();

private:
    // The server opens the demo on a channel of its own; true once its first field has the
    // keys.
    bool openDemo();
    ClassicApplicationWidget* page() const;
    QWidget* overlay() const;
    // A key pressed on the keyboard: it goes to the widget with the focus.
    static void press(Qt::Key key) { QTest::keyClick(static_cast<QWidget*>(nullptr), key); }
    // Whether the demo heard a key (or a menu choice) from the page since it had heard
    // count messages; key 0 stands for any.
    bool heardKey(int count, int key) const;
    // The text of the demo's Overlays entry with that key.
    static QString labelOf(int key);
    // Chooses an entry of the demo's Overlays drop-down as a click in it does.
    bool choose(int key) const;

    PeerDemoLauncher* m_launcher = nullptr;
    QPointer<PeerClassicApp> m_app;
};

void TestOverlayKeysX11::initTestCase()
{
    QVERIFY(PeerCertificates::ensure());
    initRigCase();
    initRig();
    m_launcher = new PeerDemoLauncher(m_hub, m_menu);
    PeerDemoMenu::addDemos(*m_launcher);
    connect(m_launcher, &PeerDemoLauncher::launched, this,
            [this](const QString&, QObject* app) { m_app = qobject_cast<PeerClassicApp*>(app); });
    m_menu->setReleases({ { "ONLY", "The only release" } });
    startRunner();
    logIn();
    QVERIFY(waitForMainWindow());
    // The user clicks into the window the log-in left (there is no window manager to
    // activate it).
    m_runner->mainWindow()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_runner->mainWindow()));
}

void TestOverlayKeysX11::cleanupTestCase()
{
    cleanupRig();
    delete m_launcher;
    cleanupRigCase();
}

void TestOverlayKeysX11::cleanup()
{
    // The demo's channel ends and its page goes.
    if (m_app)
        m_app->close();
    QTRY_VERIFY(!page());
    QTRY_VERIFY(!QApplication::activePopupWidget());
}

bool TestOverlayKeysX11::openDemo()
{
    m_app = nullptr;
    m_launcher->launch(PeerDemoMenu::ClassicDemoPath);
    return QTest::qWaitFor([this] {
        ClassicApplicationWidget* shown = page();
        VuFieldWidget* number = shown ? shown->getField(1, QStringLiteral("number"), true) : nullptr;
        return m_app && number && shown->currentField() == number && QApplication::focusWidget()
            && number->isAncestorOf(QApplication::focusWidget())
            && shown->findChild<RingMenuWidget*>(QStringLiteral("ringMenu"))
                   ->shortcutTarget(QKeySequence(PeerOverlayDemo::OverlaysKey));
    });
}

ClassicApplicationWidget* TestOverlayKeysX11::page() const
{
    const auto pages = m_runner->mainWindow()->findChildren<ClassicApplicationWidget*>();
    return pages.isEmpty() ? nullptr : pages.first();
}

QWidget* TestOverlayKeysX11::overlay() const
{
    return page() ? page()->overlays()->overlay() : nullptr;
}

bool TestOverlayKeysX11::heardKey(int count, int key) const
{
    const QList<Pb::UIEnvelope> received = m_app->received();
    for (int i = count; i < received.size(); ++i) {
        const Pb::UIEnvelope& envelope = received.at(i);
        if (!envelope.has_generic_response())
            continue;
        const Pb::GenericResponse& response = envelope.generic_response();
        if (response.command() == Pb::GenericResponse::VUGUI_KEY && (key == 0 || response.key_code() == key))
            return true;
    }
    return false;
}

QString TestOverlayKeysX11::labelOf(int key)
{
    for (const Pb::ScreenMenu::MenuItem& item : PeerOverlayDemo::menuItems()) {
        if (item.shortcut_key() == key)
            return QString::fromStdString(item.label());
    }
    return QString();
}

bool TestOverlayKeysX11::choose(int key) const
{
    const QString label = labelOf(key);
    for (QAction* action : page()->findChild<RingMenuWidget*>(QStringLiteral("ringMenu"))->findChildren<QAction*>()) {
        if (action->text().remove(QLatin1Char('&')) == label) {
            action->trigger();
            return true;
        }
    }
    return false;
}

void TestOverlayKeysX11::keysReachThePageAfterTheOverlay_data()
{
    // Where the page is when the overlay opens: "menu" (Esc took it there; V opens the
    // drop-down, where the entry is chosen by the keys) or "fields" (the entry is clicked
    // in the drop-down).
    QTest::addColumn<QString>("from");
    // The Overlays entry that opens it; 0 for the Program field's list, opened by its button.
    QTest::addColumn<int>("entry");
    QTest::addColumn<QByteArray>("overlayClass");
    // How it closes: a key pressed on the keyboard, or "click" and a button's object name or
    // text, after "type, " a letter typed into it.
    QTest::addColumn<QString>("close");

    using D = PeerOverlayDemo::Key;
    const struct
    {
        int entry;
        const char* name;
        const char* overlayClass;
        QStringList closes;
    } kinds[] = {
        { D::QuestionKey, "Question", "OverlayDialog", { "click Yes", "N", "Return" } },
        { D::ChoiceKey, "Choose a term", "OverlaySelectorDialog", { "click FALL 2025", "F", "Escape" } },
        { D::IdentityKey, "Identity", "OverlayIdSec", { "click closeButton", "Escape" } },
        { D::PauseKey, "Wait", "OverlayPause", { "Space", "Return" } },
        { D::NotesKey,
          "Edit notes",
          "OverlayBlobEdit",
          { "type, click saveButton", "click cancelButton", "click closeButton", "Escape" } },
        { D::ReadNotesKey, "History", "OverlayBlobEdit", { "Escape", "Return", "click closeButton" } },
        { D::GridKey, "Grid lookup", "OverlayGridLookup", { "Return", "C", "Escape" } },
    };
    for (const QString from : { "menu", "fields" }) {
        for (const auto& kind : kinds) {
            for (const QString& close : kind.closes) {
                QTest::addRow("from the %s, %s closed by %s", qPrintable(from), kind.name, qPrintable(close))
                    << from << kind.entry << QByteArray(kind.overlayClass) << close;
            }
        }
    }
    for (const char* close : { "Return", "Escape" })
        QTest::addRow("from the fields, the Program list closed by %s", close)
            << "fields" << 0 << QByteArray("TableLookupDialog") << QString::fromLatin1(close);
}

void TestOverlayKeysX11::keysReachThePageAfterTheOverlay()
{
    QFETCH(QString, from);
    QFETCH(int, entry);
    QFETCH(QByteArray, overlayClass);
    QFETCH(QString, close);
    QVERIFY(openDemo());
    const bool inMenu = from == QLatin1String("menu");
    auto* ring = page()->findChild<RingMenuWidget*>(QStringLiteral("ringMenu"));

    if (inMenu) {
        press(Qt::Key_Escape);
        QTRY_VERIFY(!page()->currentField() && QApplication::focusWidget()
                    && ring->isAncestorOf(QApplication::focusWidget()));
        // V opens the Overlays drop-down; in its own loop the user goes down to the entry
        // and presses Return.
        QTimer popupUp;
        QElapsedTimer waited;
        waited.start();
        const QString label = labelOf(entry);
        connect(&popupUp, &QTimer::timeout, this, [&popupUp, &waited, label] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu && menu->isVisible()) {
                popupUp.stop();
                for (QAction* action : menu->actions()) {
                    if (action->text().remove(QLatin1Char('&')) == label)
                        menu->setActiveAction(action);
                }
                press(Qt::Key_Return);
            } else if (waited.elapsed() > 10000) {
                popupUp.stop();
            }
        });
        popupUp.start(0);
        press(Qt::Key(PeerOverlayDemo::OverlaysKey));
        QVERIFY(QTest::qWaitFor([&popupUp] { return !popupUp.isActive(); }, 10000));
    } else if (entry != 0) {
        QVERIFY(choose(entry));
    } else {
        page()
            ->getField(1, QStringLiteral("program"))
            ->findChild<QPushButton*>(QStringLiteral("fieldComboBoxButton"))
            ->click();
    }

    QPointer<QWidget> shown;
    QTRY_VERIFY((shown = entry ? overlay() : page()->overlays()->tableLookup()));
    QCOMPARE(QByteArray(shown->metaObject()->className()), overlayClass);
    // The overlay has the keys.
    QTRY_VERIFY(QApplication::focusWidget() && shown->isAncestorOf(QApplication::focusWidget()));
    const QString field = inMenu ? QString() : page()->currentField()->objectName();

    const int heard = m_app->received().size();
    if (close.startsWith(QLatin1String("type, "))) {
        press(Qt::Key_X);
        close = close.mid(6);
    }
    if (close.startsWith(QLatin1String("click "))) {
        const QString name = close.mid(6);
        QPushButton* button = shown->findChild<QPushButton*>(name);
        for (QPushButton* option : shown->findChildren<QPushButton*>()) {
            if (!button && option->text().remove(QLatin1Char('&')).compare(name, Qt::CaseInsensitive) == 0)
                button = option;
        }
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    } else {
        press(Qt::Key(QKeySequence::fromString(close)[0]));
    }
    QTRY_VERIFY(!shown);
    QTRY_COMPARE(page()->overlayMode(), 0);
    // The demo has its answer (the identity display answers nothing).
    if (entry != PeerOverlayDemo::IdentityKey)
        QTRY_VERIFY(m_app->received().size() > heard);

    // A key the user presses now reaches the application: in the menu, Query; in a field,
    // Tab, which the application answers by moving to the next field.
    const int before = m_app->received().size();
    if (inMenu) {
        press(Qt::Key_Q);
        QTRY_VERIFY(heardKey(before, PeerClassicDemo::QueryKey));
    } else {
        QCOMPARE(page()->currentField()->objectName(), field);
        press(Qt::Key_Tab);
        QTRY_VERIFY(heardKey(before, 0));
        QTRY_VERIFY(page()->currentField() && page()->currentField()->objectName() != field);
    }
}

VU_TEST_MAIN(TestOverlayKeysX11)
#include "tst_overlaykeys_x11.moc"

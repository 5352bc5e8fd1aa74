#include "app/BuiltInFonts.h"
#include "app/Runner.h"

#include "base/StyleManager.h"
#include "connection/LoginDialog.h"
#include "platform/CapsLock.h"
#include "resources/VuResources.h"
#include "support/ModalAnswerer.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QImage>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>

#include <functional>
#include <memory>

// The client's own font faces: the log-in dialog's first, the rest once it has painted or
// before any other window is worked out. The process runs with a font configuration that
// names no folder (FONTCONFIG_FILE), so that the faces registered here are the only ones:
// a face the dialog needs and does not have would change its picture.
class TestBuiltInFonts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void facesAreListedOnceEach();
    void theRestFollowTheDialogsFirstPaint();
    void anotherWindowFindsEveryFace_data();
    void anotherWindowFindsEveryFace();
    void theDialogLooksTheSameWithItsFacesAlone_data();
    void theDialogLooksTheSameWithItsFacesAlone();
    void startUpRegistersTheDialogsFacesFirst();
    void theInvalidConfigurationBoxFindsEveryFace();

private:
    Runner* m_runner = nullptr;
};

namespace {

// Notes how many faces were registered when a window first painted, or first polished. An
// application's event filters see an event in the reverse order of their installation: made
// before the fonts' own watch, this one sees what that watch did.
class WindowWatch : public QObject
{
public:
    WindowWatch(std::function<BuiltInFonts*()> fonts, QEvent::Type type, std::function<bool(QWidget*)> which)
        : m_fonts(std::move(fonts))
        , m_type(type)
        , m_which(std::move(which))
    {
        qApp->installEventFilter(this);
    }
    ~WindowWatch() override { qApp->removeEventFilter(this); }

    bool seen() const { return m_seen; }
    bool allRegisteredThen() const { return m_allRegistered; }
    int registeredThen() const { return m_registered; }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!m_seen && event->type() == m_type && widget && widget->isWindow() && m_which(widget)) {
            m_seen = true;
            m_allRegistered = m_fonts()->allRegistered();
            m_registered = m_fonts()->registered().size();
        }
        return false;
    }

private:
    std::function<BuiltInFonts*()> m_fonts;
    QEvent::Type m_type;
    std::function<bool(QWidget*)> m_which;
    bool m_seen = false;
    bool m_allRegistered = false;
    int m_registered = 0;
};

QImage picture(QWidget* window)
{
    QCoreApplication::processEvents();
    return window->grab().toImage();
}

} // namespace

void TestBuiltInFonts::initTestCase()
{
    vuInitResources();
    QVERIFY2(!qgetenv("FONTCONFIG_FILE").isEmpty(), "runs with a font configuration of its own");
    // The application's sheet reaches the dialog's widgets too, as in the client.
    StyleManager::init();
    // The pictures are taken moments apart, more on a busy machine: a blinking text
    // cursor would be drawn in one and not in the other.
    QApplication::setCursorFlashTime(0);
}

void TestBuiltInFonts::cleanupTestCase()
{
    delete StyleManager::m_instance;
    qApp->setStyleSheet(QString());
}

void TestBuiltInFonts::init()
{
    QFontDatabase::removeAllApplicationFonts();
    QSettings().clear();
}

void TestBuiltInFonts::cleanup()
{
    delete m_runner;
    m_runner = nullptr;
    CapsLock::clearOverride();
    QFontDatabase::removeAllApplicationFonts();
}

void TestBuiltInFonts::facesAreListedOnceEach()
{
    const QStringList& faces = BuiltInFonts::faces();
    QCOMPARE(faces.size(), 18);
    QCOMPARE(QSet<QString>(faces.cbegin(), faces.cend()).size(), 18);
    for (const QString& face : BuiltInFonts::dialogFaces())
        QVERIFY2(faces.contains(face), qPrintable(face));
    for (const QString& face : faces)
        QVERIFY2(QFontDatabase::addApplicationFont(face) >= 0, qPrintable(face));
}

void TestBuiltInFonts::theRestFollowTheDialogsFirstPaint()
{
    BuiltInFonts fonts;
    fonts.registerDialogFaces();
    QCOMPARE(fonts.registered(), BuiltInFonts::dialogFaces());

    // Made and worked out, the dialog (with the pop-up its host choice makes to learn its
    // style) leaves the rest for later.
    LoginDialog dialog;
    dialog.setHostData({ HostInfo(), HostInfo() }, QString());
    dialog.ensurePolished();
    QCOMPARE(fonts.registered(), BuiltInFonts::dialogFaces());

    WindowWatch firstPaint([&] { return &fonts; }, QEvent::Paint,
                           [](QWidget* w) { return qobject_cast<LoginDialog*>(w); });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTRY_VERIFY(firstPaint.seen());
    QCOMPARE(firstPaint.registeredThen(), BuiltInFonts::dialogFaces().size());
    QTRY_VERIFY(fonts.allRegistered());

    // Each face once: the dialog's in their order, then the others in theirs.
    QStringList rest = BuiltInFonts::faces();
    for (const QString& face : BuiltInFonts::dialogFaces())
        rest.removeOne(face);
    QCOMPARE(fonts.registered(), BuiltInFonts::dialogFaces() + rest);
}

void TestBuiltInFonts::anotherWindowFindsEveryFace_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("a message box") << "box";
    QTest::newRow("a dialog of the log-in dialog's own") << "child dialog";
    QTest::newRow("a main window") << "main window";
}

void TestBuiltInFonts::anotherWindowFindsEveryFace()
{
    QFETCH(QString, window);
    BuiltInFonts fonts;
    QPointer<QWidget> other;
    WindowWatch polished([&] { return &fonts; }, QEvent::Polish, [&](QWidget* w) { return w == other.data(); });
    fonts.registerDialogFaces();
    LoginDialog dialog;
    dialog.ensurePolished();

    if (window == "box")
        other = new QMessageBox(QMessageBox::Critical, "Invalid Configuration", "Please contact");
    else if (window == "child dialog")
        other = new QDialog(&dialog);
    else
        other = new QMainWindow;
    const QScopedPointer<QWidget> owned(other->parent() ? nullptr : other.data());
    QCOMPARE(fonts.registered(), BuiltInFonts::dialogFaces());
    other->show();
    QVERIFY(polished.seen());
    QVERIFY(polished.allRegisteredThen());
}

void TestBuiltInFonts::theDialogLooksTheSameWithItsFacesAlone_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("empty") << "empty";
    QTest::newRow("caps lock on") << "caps lock";
    QTest::newRow("an error") << "error";
    QTest::newRow("connecting, two hosts") << "connecting";
}

void TestBuiltInFonts::theDialogLooksTheSameWithItsFacesAlone()
{
    QFETCH(QString, state);
    if (state == "caps lock")
        CapsLock::setOverride(true);
    auto fill = [&](LoginDialog* dialog) {
        HostInfo campus;
        campus.name = QStringLiteral("campus");
        HostInfo annex;
        annex.name = QStringLiteral("annex");
        dialog->setHostData(state == "connecting" ? QList<HostInfo> { campus, annex } : QList<HostInfo> { campus },
                            QStringLiteral("campus"));
        dialog->setUsername(QStringLiteral("alice"));
        if (state == "error")
            dialog->setErrorText(QStringLiteral("Error 5: The user name or password is not right."));
        if (state == "connecting")
            dialog->setStatusText(QStringLiteral("Connecting..."));
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
    };

    // Registered here, not by the fonts' watch, which would add the rest as soon as the
    // dialog has painted.
    for (const QString& face : BuiltInFonts::dialogFaces())
        QVERIFY(QFontDatabase::addApplicationFont(face) >= 0);
    LoginDialog first;
    fill(&first);
    if (QTest::currentTestFailed())
        return;
    const QImage withItsFaces = picture(&first);
    // Drawn again once the rest are there, it does not change.
    for (const QString& face : BuiltInFonts::faces()) {
        if (!BuiltInFonts::dialogFaces().contains(face))
            QVERIFY(QFontDatabase::addApplicationFont(face) >= 0);
    }
    first.update();
    QCOMPARE(picture(&first), withItsFaces);

    // It is drawn as it was when every face came first, in the order of the list.
    QFontDatabase::removeAllApplicationFonts();
    for (const QString& face : BuiltInFonts::faces())
        QVERIFY(QFontDatabase::addApplicationFont(face) >= 0);
    LoginDialog everyFaceFirst;
    fill(&everyFaceFirst);
    QCOMPARE(picture(&everyFaceFirst), withItsFaces);
}

void TestBuiltInFonts::startUpRegistersTheDialogsFacesFirst()
{
    QSettings config(QSettings::IniFormat, QSettings::UserScope, "Quenmark", "vu_config");
    config.clear();
    config.setValue("campus/host", "campus.example");
    config.setValue("campus/port", 4433);
    config.sync();

    m_runner = new Runner;
    m_runner->setQuitFunction([] {});
    m_runner->setArguments({ "vuclient" });
    QCOMPARE(m_runner->builtInFonts()->registered(), BuiltInFonts::dialogFaces());
    WindowWatch firstPaint([this] { return m_runner->builtInFonts(); }, QEvent::Paint,
                           [](QWidget* w) { return qobject_cast<LoginDialog*>(w); });
    QTRY_VERIFY(firstPaint.seen());
    QVERIFY(!firstPaint.allRegisteredThen());
    QTRY_VERIFY(m_runner->builtInFonts()->allRegistered());
}

void TestBuiltInFonts::theInvalidConfigurationBoxFindsEveryFace()
{
    // No host list: the box opens before the log-in dialog ever shows.
    QSettings(QSettings::IniFormat, QSettings::UserScope, "Quenmark", "vu_config").clear();
    vutest::ModalAnswerer answer("OK");
    WindowWatch boxPolished([this] { return m_runner->builtInFonts(); }, QEvent::Polish,
                            [](QWidget* w) { return qobject_cast<QMessageBox*>(w); });
    m_runner = new Runner;
    m_runner->setQuitFunction([] {});
    m_runner->setArguments({ "vuclient" });
    QCOMPARE(m_runner->builtInFonts()->registered(), BuiltInFonts::dialogFaces());
    QTRY_VERIFY(answer.answered());
    QCOMPARE(answer.seenText(), QStringLiteral("Invalid Configuration"));
    QVERIFY(boxPolished.seen());
    QVERIFY(boxPolished.allRegisteredThen());
}

VU_TEST_MAIN(TestBuiltInFonts)
#include "tst_builtinfonts.moc"

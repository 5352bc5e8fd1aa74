/*
 * Drives the file browser, its pop-ups and the hub link with text that comes from the server, and
 * checks what the user then sees. A map ties the name of each place to a function that brings that
 * place up with a given text and returns what was seen there. One test sends markup through every
 * place in the map and expects to see it as text; the other sends short and very long texts to the
 * message boxes and checks size, buttons and details. Both set up a fresh rig for each row, and
 * the home directory and its file have to be on the server before login and opening the browser.
 */
#include "files/FileBatch.h"
#include "files/FilesFlyout.h"
#include "files/PdfFileViewer.h"
#include "files/SaveFileHelper.h"
#include "files/TransferQuestions.h"

#include "BrowserRig.h"
#include "base/StyleManager.h"
#include "support/HostileMarkup.h"
#include "support/ModalAnswerer.h"
#include "support/TestMain.h"

#include "vuhub.pb.h"

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

#include <functional>

using namespace vutest;

namespace {

using Seen = SeenText;

// A file entry of the listing, named as the server names it.
Menu::FileInfoData_FileInfo entry(const QString& name)
{
    Menu::FileInfoData_FileInfo info;
    // Latin-1 has no room for other characters, which would turn into question marks here, so a
    // text meant to be found again on screen has to stay within Latin-1.
    info.set_name(name.toLatin1().toStdString());
    info.set_type(Menu::FileInfoData_FileInfo_FileType_FILE);
    info.set_size(5);
    info.set_date("12/31/2023");
    info.set_time("23:59:59");
    return info;
}

using Place = std::function<Seen(BrowserRig&, const QString&)>;

// The places of the file browser, its pop-ups and the hub link that show server text.
QMap<QString, Place> places()
{
    // The keys double as test data: the tests look a place up by name, and a name that is not in
    // the map would give an empty function, which throws when called.
    QMap<QString, Place> all;
    all.insert(QStringLiteral("delete prompt"), [](BrowserRig& rig, const QString& text) {
        return lookAtModal([&] { rig.browser->deletePrompt(QStringLiteral("/home/u/"), text); },
                           QStringLiteral("cancelButton"));
    });
    all.insert(QStringLiteral("rename prompt"), [](BrowserRig& rig, const QString& text) {
        return lookAtModal([&] { rig.browser->renamePrompt(QStringLiteral("/home/u/"), text); },
                           QStringLiteral("cancelButton"));
    });
    all.insert(QStringLiteral("copy prompt"), [](BrowserRig& rig, const QString& text) {
        return lookAtModal([&] { rig.browser->copyPrompt(QStringLiteral("/home/u/"), text); },
                           QStringLiteral("cancelButton"));
    });
    all.insert(QStringLiteral("refused rename, the reason"), [](BrowserRig& rig, const QString& text) {
        // The failure is queued before the rename is asked for, so that this rename is the request
        // it hits.
        rig.server->failNext(PeerMenuServer::Kind::Rename, text);
        // The answerer has to exist before renamePrompt is called, as it fills in the new name and
        // presses OK while the prompt is up.
        ModalAnswerer answer([](QWidget* modal) {
            modal->findChild<QLineEdit*>(QStringLiteral("destinationEdit"))->setText(QStringLiteral("b.txt"));
            ModalAnswerer::pressButton(modal, QStringLiteral("okButton"));
        });
        rig.browser->renamePrompt(QStringLiteral("/home/u/"), QStringLiteral("a.txt"));
        // The refusal comes back through the event loop, hence the wait. After 10 seconds without
        // exactly one failure box an empty result goes back, instead of a read from an empty list.
        if (!QTest::qWaitFor([&rig] { return rig.failureBoxes().size() == 1; }, 10000))
            return Seen();
        return lookAt(rig.failureBoxes().at(0));
    });
    all.insert(QStringLiteral("failed view, the reason"), [](BrowserRig& rig, const QString& text) {
        rig.server->failNext(PeerMenuServer::Kind::Download, text);
        rig.browser->downloadAndView(QStringLiteral("a.txt"), QStringLiteral("/home/u/a.txt"));
        if (!QTest::qWaitFor([&rig] { return rig.failureBoxes().size() == 1; }, 10000))
            return Seen();
        return lookAt(rig.failureBoxes().at(0));
    });
    all.insert(QStringLiteral("batch failure question"), [](BrowserRig& rig, const QString& text) {
        return lookAtModal(
            [&] {
                // The text goes in twice, within the message and as the reason, so both parts of
                // the box are tested. A "%1" inside the text stays as it is, since arg is called
                // only once.
                FileBatch::askAboutFailure(rig.browser, QMessageBox::Critical,
                                           QStringLiteral("Could not download file '%1'").arg(text), text, true);
            },
            QStringLiteral("Abort"));
    });
    all.insert(QStringLiteral("file not written"), [](BrowserRig& rig, const QString& text) {
        return lookAtModal([&] { TransferQuestions::notWritten(rig.browser, text, text); }, QStringLiteral("OK"));
    });
    all.insert(QStringLiteral("name clash question"), [](BrowserRig& rig, const QString& text) {
        return lookAtModal([&] { TransferQuestions::clash(rig.browser, text, true); }, QStringLiteral("Abort"));
    });
    all.insert(QStringLiteral("save failed"), [](BrowserRig& rig, const QString& text) {
        // A server name chosen as the local name, in a folder that is a file.
        QTemporaryDir dir;
        // Opening for writing creates "plain" as an ordinary file. A path below it, such as
        // plain/report.txt, can then not be created, so the write fails whatever the text is.
        QFile blocker(dir.filePath(QStringLiteral("plain")));
        blocker.open(QIODevice::WriteOnly);
        blocker.close();
        SaveFileHelper::writeFile(rig.browser, dir.filePath(QStringLiteral("plain/")) + text, QByteArray("x"));
        // With an empty list value(0) gives a null pointer, where at(0) would assert.
        QMessageBox* box = rig.failureBoxes().value(0);
        Seen seen = lookAt(box);
        delete box;
        return seen;
    });
    all.insert(QStringLiteral("recent-files pop-up"), [](BrowserRig& rig, const QString& text) {
        Menu::FileInfoData data;
        *data.add_fileinfo() = entry(text);
        // The browser is the parent and would keep the pop-up until its own end, so it is deleted
        // here once it has been looked at.
        auto* flyout = new FilesFlyout(data, rig.browser);
        // A long name is shortened in its row: its tool tip holds it whole, as the user
        // reads the tip.
        QString shown = shownWidgetText(flyout);
        const auto* title = flyout->findChild<QLabel*>(QStringLiteral("fileTitle"));
        if (title && !title->toolTip().isEmpty()) {
            QTextDocument tip;
            // Qt makes the same guess when it shows a tool tip. A tip taken as rich text has its
            // entities decoded, so "&lt;b&gt;" is read as "<b>", just as the user would see it.
            if (Qt::mightBeRichText(title->toolTip()))
                tip.setHtml(title->toolTip());
            else
                tip.setPlainText(title->toolTip());
            shown += QLatin1Char('\n') + tip.toPlainText();
        }
        Seen seen = lookAt(flyout, shown);
        delete flyout;
        return seen;
    });
    all.insert(QStringLiteral("PDF viewer error"), [](BrowserRig&, const QString& text) {
        // These bytes cannot be loaded as a PDF, which brings up the error label. The label
        // belongs to the viewer, so it is looked at before the viewer goes out of scope.
        PdfFileViewer viewer(text, QByteArray("not a PDF"));
        viewer.show();
        if (!QTest::qWaitFor([&viewer] { return viewer.findChild<QLabel*>(QStringLiteral("errorLabel")); }, 5000))
            return Seen();
        return lookAt(viewer.findChild<QLabel*>(QStringLiteral("errorLabel")));
    });
    all.insert(QStringLiteral("update question"), [](BrowserRig&, const QString& text) {
        // The hub offers a client version of its own naming as the link comes up.
        BrowserRig offering;
        // The rig passed in is already logged in, so a second one is used, and its version is set
        // before logIn, when the acknowledgement is still to be sent.
        offering.peer->helloAck().set_client_version(text.toLatin1().toStdString());
        return lookAtModal([&offering] { offering.logIn(); }, QStringLiteral("Later"));
    });
    all.insert(QStringLiteral("hub notification"), [](BrowserRig& rig, const QString& text) {
        VuHubProto::Envelope notify;
        notify.mutable_notify()->set_message(text.toLatin1().toStdString());
        return lookAtModal(
            [&] {
                rig.peer->sendRaw(
                    PeerHub::frameBytes(PeerHub::Control, QByteArray::fromStdString(notify.SerializeAsString())));
            },
            QStringLiteral("OK"));
    });
    return all;
}

} // namespace

// Qt Test runs the private slots: initTestCase once before the rest, and each test once per row of
// the _data slot that shares its name.
class TestFileServerText : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { StyleManager::init(); }
    void serverWordsShowAsText_data();
    void serverWordsShowAsText();
    void boxesOfServerWordsFitTheScreen_data();
    void boxesOfServerWordsFitTheScreen();
};

void TestFileServerText::serverWordsShowAsText_data()
{
    // Rows are built from the keys of the map, so a place added there is tested without a change
    // here.
    addServerTextRows(places().keys());
}

void TestFileServerText::serverWordsShowAsText()
{
    QFETCH(QString, place);
    QFETCH(QString, markup);
    HostileMarkup hostile;
    QVERIFY(hostile.isReady());
    const QString text = hostile.text(markup);

    BrowserRig rig;
    rig.server->setHomeDirectory(QStringLiteral("/home/u"));
    rig.server->addFile(QStringLiteral("/home/u/a.txt"), "a");
    QVERIFY(rig.logIn());
    QVERIFY(rig.openBrowser());

    const QString problem = problemSeeing(places().value(place)(rig, text), text, hostile);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // Checked last, so that it also covers the requests made while the place was brought up.
    QCOMPARE(rig.server->violations(), QStringList());
}

void TestFileServerText::boxesOfServerWordsFitTheScreen_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("buttons");
    QStringList words;
    // The number is padded to four digits, as in "word0007". The spaces let this text wrap, while
    // the single long word below offers no such break and strains the width; the 500 lines strain
    // the height.
    for (int i = 0; i < 350; ++i)
        words << QStringLiteral("word%1").arg(i, 4, 10, QLatin1Char('0'));
    QStringList lines;
    for (int i = 0; i < 500; ++i)
        lines << QStringLiteral("line %1").arg(i);
    const QList<QPair<const char*, QString>> texts {
        { "a short name", QStringLiteral("report.txt") },
        { "3,500 characters", words.join(QLatin1Char(' ')) },
        { "one word of 3,500 characters", QString(3500, QLatin1Char('x')) },
        { "500 lines", lines.join(QLatin1Char('\n')) },
    };
    // The names have to match keys of places(). Five boxes with four texts each give 20 rows, such
    // as "save failed, 500 lines".
    const QList<QPair<QString, QStringList>> boxes {
        { QStringLiteral("refused rename, the reason"), { QStringLiteral("OK") } },
        { QStringLiteral("batch failure question"),
          { QStringLiteral("Retry"), QStringLiteral("Skip"), QStringLiteral("Abort") } },
        { QStringLiteral("file not written"), { QStringLiteral("OK") } },
        { QStringLiteral("name clash question"),
          { QStringLiteral("Overwrite"), QStringLiteral("Skip"), QStringLiteral("Abort") } },
        { QStringLiteral("save failed"), { QStringLiteral("OK") } },
    };
    for (const auto& box : boxes) {
        for (const auto& text : texts)
            QTest::newRow(qPrintable(box.first + QStringLiteral(", ") + QLatin1String(text.first)))
                << box.first << text.second << box.second;
    }
}

void TestFileServerText::boxesOfServerWordsFitTheScreen()
{
    QFETCH(QString, place);
    QFETCH(QString, text);
    QFETCH(QStringList, buttons);

    BrowserRig rig;
    rig.server->setHomeDirectory(QStringLiteral("/home/u"));
    rig.server->addFile(QStringLiteral("/home/u/a.txt"), "a");
    QVERIFY(rig.logIn());
    QVERIFY(rig.openBrowser());

    const Seen seen = places().value(place)(rig, text);
    QVERIFY(seen.found);
    QVERIFY(seen.answered);
    QVERIFY2(seen.windowSize.width() <= seen.screen.width() && seen.windowSize.height() <= seen.screen.height(),
             qPrintable(QStringLiteral("%1 x %2 on a screen of %3 x %4")
                            .arg(seen.windowSize.width())
                            .arg(seen.windowSize.height())
                            .arg(seen.screen.width())
                            .arg(seen.screen.height())));
    // The same buttons, and the details' own when there are details.
    QStringList shownButtons = seen.buttons;
    // Qt adds this button itself when a message box has detailed text, so it is taken out before
    // the comparison.
    if (!seen.details.isEmpty())
        shownButtons.removeOne(QStringLiteral("Show Details..."));
    // The order of buttons in a box depends on the platform, so both lists are sorted and only
    // their content counts.
    shownButtons.sort();
    buttons.sort();
    QCOMPARE(shownButtons, buttons);
    // The limit parts "report.txt", with 10 characters, from the other texts, which all have more
    // than 3,000.
    if (text.size() < 100) {
        // A text that fits shows whole, and the box has no details.
        QVERIFY2(seen.shown.contains(text), qPrintable(seen.shown));
        QCOMPARE(seen.details, QString());
    } else {
        // The start of the text, and the whole of it in the details.
        QVERIFY2(seen.shown.contains(text.left(20)), qPrintable(seen.shown.left(200)));
        // U+2026 is the ellipsis, the sign that the visible text was cut.
        QVERIFY(seen.shown.contains(QChar(0x2026)));
        QVERIFY(seen.details.contains(text));
    }
}

// The class is declared in a source file, so its generated meta-object code is included below,
// after the declaration; without it the program would not link.
VU_TEST_MAIN(TestFileServerText)
#include "tst_fileservertext.moc"

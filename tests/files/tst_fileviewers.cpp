/*
 * Drives the text, image and PDF viewer windows as a user would and checks what they show,
 * remember and save. The tests reach a viewer's inner widgets through findChild, so the object
 * names and widget types used here are a contract with the viewers. Stored settings are the
 * channel between one viewer and the next: a test plants them or closes a first viewer, then looks
 * at the next one built. Rows from the _data slots carry the expected outcome beside the input.
 * The save tests build their viewer through one factory, which also leaves the expected bytes and
 * file name in two members for the comparison afterwards.
 */
#include "files/FileViewer.h"
#include "files/ImageFileViewer.h"
#include "files/PdfFileViewer.h"
#include "files/ZoomSelector.h"
#include "peer/PeerDocuments.h"
#include "support/CpuWatchdog.h"
#include "support/ModalAnswerer.h"
#include "support/TestMain.h"
#include "ViewerFixtures.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPdfPageNavigation>
#include <QPdfPageRenderer>
#include <QPdfView>
#include <QScreen>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

#include <cmath>
#include <functional>
#include <memory>
#include <memory>

using vutest::ModalAnswerer;
using vutest::SaveDialogAnswer;

namespace {

// The search goes through the whole widget tree by object name. It gives null when nothing
// matches, and most callers use the result unchecked, so renaming the widget in the viewer crashes
// these tests instead of failing them.
QPdfView* pdfViewOf(QWidget* viewer)
{
    return viewer->findChild<QPdfView*>(QStringLiteral("pdfView"));
}
// Found by type alone, without a name, so the result is only definite while a viewer holds a
// single ZoomSelector.
ZoomSelector* zoomOf(QWidget* viewer)
{
    return viewer->findChild<ZoomSelector*>();
}
QLineEdit* pageEditOf(QWidget* viewer)
{
    return viewer->findChild<QLineEdit*>(QStringLiteral("pageNumberEdit"));
}
QLabel* pageCountOf(QWidget* viewer)
{
    return viewer->findChild<QLabel*>(QStringLiteral("pageCountLabel"));
}
// The name is widened as Latin-1, so callers can pass plain literals. A wrong name gives null, and
// the click that usually follows would crash.
QPushButton* buttonOf(QWidget* viewer, const char* name)
{
    return viewer->findChild<QPushButton*>(QString::fromLatin1(name));
}
// Enters a page without key events. QLineEdit::setText() does not emit editingFinished, so the
// signal is sent by hand to make the viewer act on the text. Needing neither focus nor an exposed
// window, this also works on viewers that were never shown.
void typePage(QWidget* viewer, const QString& text)
{
    QLineEdit* edit = pageEditOf(viewer);
    edit->setText(text);
    emit edit->editingFinished();
}

} // namespace

// QtTest runs the private slots in the order they are declared, calling a slot's _data namesake
// first to get its rows. They all run on the same object, so members keep their values from one
// test to the next, and helpers must stay outside the slots section or they would be run as tests.
class TestFileViewers : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test and before each data row, not once for the class. Without it a
    // geometry stored by one row would decide the size of the viewer in the next.
    void init()
    {
        QSettings settings;
        settings.clear();
    }

    void textViewerFirstOpensAtFormSizeWithFixedFont()
    {
        FileViewer viewer(QStringLiteral("plain text"));
        // This is the size with nothing stored, which holds here because init() has just emptied
        // the settings.
        QCOMPARE(viewer.size(), QSize(628, 396));
        auto* edit = viewer.findChild<QTextEdit*>(QStringLiteral("textEdit"));
        QVERIFY(edit->isReadOnly());
        // Family and point size are compared with the system's fixed font, not with literals,
        // since they differ between platforms.
        QCOMPARE(edit->font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
        QCOMPARE(edit->font().styleHint(), QFont::TypeWriter);
        QCOMPARE(edit->font().pointSizeF(), QFontDatabase::systemFont(QFontDatabase::FixedFont).pointSizeF());
    }

    void textViewerRestoresGeometryAndFontSize()
    {
        // Carried out of the inner block to be compared with the second viewer. The first viewer
        // is destroyed at the end of that block, so the second can learn the geometry and the font
        // size only from what was stored.
        qreal zoomedSize = 0;
        {
            FileViewer first(QStringLiteral("x"));
            first.setGeometry(60, 70, 500, 300);
            auto* edit = first.findChild<QTextEdit*>(QStringLiteral("textEdit"));
            edit->zoomIn(3);
            // Read back from the widget after zooming, so the test does not depend on which size
            // the system font started from.
            zoomedSize = edit->font().pointSizeF();
            // The geometry was set before showing, and the window is closed only once it is
            // exposed, so the close is that of a real visible window.
            first.show();
            QVERIFY(QTest::qWaitForWindowExposed(&first));
            first.close();
        }
        FileViewer second(QStringLiteral("y"));
        // The second viewer is never shown: both values must be restored by its constructor.
        QCOMPARE(second.size(), QSize(500, 300));
        QCOMPARE(second.findChild<QTextEdit*>(QStringLiteral("textEdit"))->font().pointSizeF(), zoomedSize);
    }

    // Two kinds and two ways of closing make four rows. They are separate because a dialog leaves
    // by different paths: close() delivers a close event, while Escape goes through
    // QDialog::reject(), which hides the window without one. A viewer that stored its geometry
    // only on a close event would fail the Escape rows.
    void pictureViewersKeepTheirWindowClosedEitherWay_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("byEscape");
        for (const char* kind : { "image", "pdf" }) {
            QTest::addRow("%s, closed", kind) << QString::fromLatin1(kind) << false;
            QTest::addRow("%s, Escape", kind) << QString::fromLatin1(kind) << true;
        }
    }
    void pictureViewersKeepTheirWindowClosedEitherWay()
    {
        QFETCH(QString, kind);
        QFETCH(bool, byEscape);
        // Removing a group name removes the keys beneath it too, so no earlier geometry can stand
        // in for the one this row stores.
        QSettings().remove(QStringLiteral("FileViewer"));
        const QByteArray image = vutest::makeImage("PNG", QSize(40, 30));
        QPixmap pixmap;
        QVERIFY(pixmap.loadFromData(image));
        // The return type is spelled out because the two branches build different classes, which a
        // lambda could not reconcile by deduction. Calling it twice gives two independent viewers
        // of the same kind and content.
        const auto make = [&]() -> std::unique_ptr<QDialog> {
            if (kind == QLatin1String("image"))
                return std::make_unique<ImageFileViewer>(QStringLiteral("seal.png"), image, pixmap);
            return std::make_unique<PdfFileViewer>(QStringLiteral("timetable.pdf"), vutest::makePdf(1));
        };
        {
            std::unique_ptr<QDialog> first = make();
            first->show();
            QVERIFY(QTest::qWaitForWindowExposed(first.get()));
            // Set after the window is exposed, as a user's resize would be. The window system may
            // apply it late, hence the waiting comparison before the window is closed.
            first->setGeometry(60, 70, 520, 310);
            QTRY_COMPARE(first->size(), QSize(520, 310));
            if (byEscape)
                QTest::keyClick(first.get(), Qt::Key_Escape);
            else
                first->close();
            // Checked while the object still exists: both ways must hide the dialog, and what it
            // stored must not depend on when it is deleted.
            QVERIFY(first->isHidden());
        }
        std::unique_ptr<QDialog> second = make();
        QCOMPARE(second->size(), QSize(520, 310));
    }

    void textViewerShowsMarkupFormattedAndPrintsPlainText()
    {
        FileViewer viewer(QStringLiteral("<html><body><b>Bold</b> and <i>plain</i> &amp; more</body></html>"));
        auto* edit = viewer.findChild<QTextEdit*>(QStringLiteral("textEdit"));
        QCOMPARE(edit->toPlainText(), QStringLiteral("Bold and plain & more"));
        // A cursor's charFormat() describes the character before it, so the cursor steps over the
        // first letter, the B of the bold word, to read that letter's format.
        QTextCursor cursor(edit->document());
        cursor.movePosition(QTextCursor::NextCharacter);
        QCOMPARE(cursor.charFormat().fontWeight(), int(QFont::Bold));

        // The viewer does not print by itself: it emits the text for a listener to print. The
        // argument must be the plain text, with the tags gone and the entity turned into an
        // ampersand, just as toPlainText() gives it.
        QSignalSpy printed(&viewer, &FileViewer::printFile);
        buttonOf(&viewer, "buttonPrint")->click();
        QCOMPARE(printed.count(), 1);
        QCOMPARE(printed.at(0).at(0).toString(), QStringLiteral("Bold and plain & more"));
    }

    // The lengths are counted in characters of markup, so the rows stand for 11,264 and 409,600
    // characters. The long one leaves far more below the view than the first paint needs.
    void textViewerOpensAtTheStartLaidOutAsStock_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("a page of 11 KB") << 11 * 1024;
        QTest::newRow("a manual of 400 KB") << 400 * 1024;
    }

    void textViewerOpensAtTheStartLaidOutAsStock()
    {
        // The viewer opens a document at its start, as a stock box given the same markup does,
        // and has laid out no more of it before its first paint than that box has.
        QFETCH(int, length);
        QString markup;
        // Whole sections are added until the length is reached, so the markup may run over by part
        // of a section but never ends inside a tag. One arg() call fills both places of the
        // number, in the heading and in the link.
        for (int section = 0; markup.size() < length; ++section)
            markup += QStringLiteral("<h2>Section %1</h2><p>Words of the section, <b>some bold</b>, <a href=\"#s%1\">"
                                     "a link</a> and words that wrap in the view.</p><ul><li>one</li><li>two</li></ul>"
                                     "<table border=\"1\"><tr><td>a</td><td>b</td></tr></table>")
                          .arg(section);
        // Counts the blocks that have at least one line. A block QTextEdit has not reached yet has
        // a layout object without lines, so the line count tells how far the layout has come. The
        // walk also enters the blocks inside lists and table cells.
        const auto laidOut = [](QTextEdit* edit) {
            int blocks = 0;
            for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next())
                blocks += block.layout() && block.layout()->lineCount() > 0 ? 1 : 0;
            return blocks;
        };
        FileViewer viewer(markup);
        viewer.resize(640, 480);
        viewer.show();
        // grab() paints at once without returning to the event loop. That matters because the text
        // layout carries on with the rest of a long document from a timer: with events running in
        // between, the count would measure time and not the first paint.
        viewer.grab();
        auto* edit = viewer.findChild<QTextEdit*>(QStringLiteral("textEdit"));
        QTextEdit stock;
        // Font and size are copied before the markup goes in. A different font or width would wrap
        // the words differently and make the two block counts incomparable.
        stock.setFont(edit->font());
        stock.resize(edit->size());
        stock.show();
        stock.setHtml(markup);
        stock.grab();
        QCOMPARE(edit->textCursor().position(), 0);
        QCOMPARE(edit->verticalScrollBar()->value(), 0);
        QVERIFY2(laidOut(edit) <= laidOut(&stock),
                 qPrintable(QStringLiteral("%1 blocks laid out, stock %2").arg(laidOut(edit)).arg(laidOut(&stock))));
        // Guards the comparison itself. If the stock box had laid out the whole document, the
        // viewer could do so too and still pass, so the markup must be long enough to leave some
        // blocks untouched.
        QVERIFY(laidOut(&stock) < stock.document()->blockCount());
    }

    void imageViewerShowsNaturalSizeWithScrollBars()
    {
        const QByteArray data = vutest::makeImage("PNG", QSize(900, 700));
        QPixmap pixmap;
        QVERIFY(pixmap.loadFromData(data));
        ImageFileViewer viewer(QStringLiteral("big.png"), data, pixmap);
        QCOMPARE(viewer.windowTitle(), QStringLiteral("big.png"));
        QCOMPARE(viewer.objectName(), QStringLiteral("imageFileViewer"));
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        auto* label = viewer.findChild<QLabel*>(QStringLiteral("labelImage"));
        QCOMPARE(label->pixmap()->size(), QSize(900, 700));
        // With scaled contents the label would stretch the picture to its own size. The pixmap
        // would still report 900 by 700, so the size check alone would not notice.
        QVERIFY(!label->hasScaledContents());
        auto* area = viewer.findChild<QScrollArea*>(QStringLiteral("scrollArea"));
        // The scroll range is set when the layout has settled, which may be after the window is
        // exposed. Once the horizontal bar has its range, the vertical one can be read without
        // waiting.
        QTRY_VERIFY(area->horizontalScrollBar()->maximum() > 0);
        QVERIFY(area->verticalScrollBar()->maximum() > 0);
    }

    // The flag separates two policies for the same stored value: the picture viewers take it
    // exactly, the text viewer keeps the size but must lie wholly on the desktop.
    void storedGeometryPartlyOffTheDesktop_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("keptAsStored");
        QTest::newRow("the image viewer keeps it as stored") << "image" << true;
        QTest::newRow("the PDF viewer keeps it as stored") << "pdf" << true;
        QTest::newRow("the text viewer moves back onto the desktop") << "text" << false;
    }
    void storedGeometryPartlyOffTheDesktop()
    {
        QFETCH(QString, kind);
        QFETCH(bool, keptAsStored);
        const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
        // Starts inside the desktop near its lower right corner and runs over both edges. On a
        // desktop of 1920 by 1080 at the origin, right() is 1919, so the window begins at x 1819
        // and ends at 2151, 232 pixels too far; downwards it runs from 999 to 1220.
        const QRect stored(desktop.right() - 100, desktop.bottom() - 80, 333, 222);
        // A plain widget that is never shown serves to write the geometry in Qt's own saved form.
        // The key has to be in place before makeViewer() builds the viewer that reads it.
        QWidget donor;
        donor.setGeometry(stored);
        QSettings().setValue(QStringLiteral("FileViewer/geometry"), donor.saveGeometry());
        std::unique_ptr<QWidget> viewer = makeViewer(kind);
        if (keptAsStored) {
            QCOMPARE(viewer->geometry(), stored);
        } else {
            QCOMPARE(viewer->size(), stored.size());
            QVERIFY(desktop.contains(viewer->geometry()));
        }
    }

    void pdfViewerTitleZoomAndPages()
    {
        PdfFileViewer viewer(QStringLiteral("report.pdf"), vutest::makePdf(3, QStringLiteral("Term Report")));
        // The document's own title comes first, with the file name in brackets. The untitled
        // document at the end of this test shows the other case, the file name alone.
        QCOMPARE(viewer.windowTitle(), QStringLiteral("Term Report (report.pdf)"));
        QPdfView* view = pdfViewOf(&viewer);
        ZoomSelector* zoom = zoomOf(&viewer);
        QCOMPARE(zoom->currentText(), QStringLiteral("100%"));
        // The selector's text and the view's state are checked separately, since the view could
        // keep a mode or factor of its own while the box says 100%.
        QCOMPARE(view->zoomMode(), QPdfView::CustomZoom);
        QCOMPARE(view->zoomFactor(), 1.0);
        QCOMPARE(view->pageMode(), QPdfView::MultiPage);
        QCOMPARE(pageEditOf(&viewer)->text(), QStringLiteral("1"));
        QCOMPARE(pageCountOf(&viewer)->text(), QStringLiteral("of 3"));

        PdfFileViewer untitled(QStringLiteral("plain.pdf"), vutest::makePdf(1));
        QCOMPARE(untitled.windowTitle(), QStringLiteral("plain.pdf"));
    }

    void zoomSteps()
    {
        PdfFileViewer viewer(QStringLiteral("z.pdf"), vutest::makePdf(1));
        QPdfView* view = pdfViewOf(&viewer);
        ZoomSelector* zoom = zoomOf(&viewer);
        QPushButton* in = buttonOf(&viewer, "buttonZoomIn");
        QPushButton* out = buttonOf(&viewer, "buttonZoomOut");

        // Steps from the initial 100%. The clicks that follow are enough to reach the top entry
        // from 125%.
        in->click();
        QCOMPARE(zoom->currentText(), QStringLiteral("125%"));
        QCOMPARE(view->zoomFactor(), 1.25);
        for (int i = 0; i < 5; ++i)
            in->click();
        QCOMPARE(zoom->currentText(), QStringLiteral("400%"));
        // Spying starts only at the top of the range, so a click that cannot go further must leave
        // the count at 0, not merely the text unchanged.
        QSignalSpy factors(zoom, &ZoomSelector::zoomFactorChanged);
        in->click();
        QCOMPARE(zoom->currentText(), QStringLiteral("400%"));
        QCOMPARE(factors.count(), 0);

        // Two clicks more than there are steps: the ten signals counted below are the ten moves
        // from 400% down to 12%, and the last two clicks emit nothing.
        for (int i = 0; i < 12; ++i)
            out->click();
        QCOMPARE(zoom->currentText(), QStringLiteral("12%"));
        // The factor is exactly what the text says, 0.12, and not a finer fraction rounded for
        // display.
        QCOMPARE(view->zoomFactor(), 0.12);
        QCOMPARE(factors.count(), 10);

        // Entries 0 and 1 are the two fitting modes, which have no percentage to step from. A step
        // out of either one lands on 100%, whether the click was zoom in or zoom out.
        zoom->setCurrentIndex(0);
        QCOMPARE(view->zoomMode(), QPdfView::FitToWidth);
        in->click();
        QCOMPARE(zoom->currentText(), QStringLiteral("100%"));
        QCOMPARE(view->zoomMode(), QPdfView::CustomZoom);
        zoom->setCurrentIndex(1);
        QCOMPARE(view->zoomMode(), QPdfView::FitInView);
        out->click();
        QCOMPARE(zoom->currentText(), QStringLiteral("100%"));
        QCOMPARE(view->zoomFactor(), 1.0);
    }

    // startPage counts from 0 as the view's navigation does, while typed and shown count from 1 as
    // the box does. For the row with letters, start page 1 is therefore shown as 2.
    void pageBox_data()
    {
        QTest::addColumn<int>("startPage");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("1 goes to the first page") << 2 << "1"
                                                  << "1";
        QTest::newRow("a number above the count goes to the last page") << 0 << "99"
                                                                        << "3";
        QTest::newRow("0 goes to the first page") << 2 << "0"
                                                  << "1";
        QTest::newRow("a negative number goes to the first page") << 1 << "-4"
                                                                  << "1";
        QTest::newRow("letters show the current page again") << 1 << "abc"
                                                             << "2";
    }
    void pageBox()
    {
        QFETCH(int, startPage);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        PdfFileViewer viewer(QStringLiteral("p.pdf"), vutest::makePdf(3));
        // Moves the view without the box, so the comparison after it proves that the box follows
        // the navigation before the test types into it.
        pdfViewOf(&viewer)->pageNavigation()->setCurrentPage(startPage);
        QCOMPARE(pageEditOf(&viewer)->text(), QString::number(startPage + 1));
        typePage(&viewer, typed);
        QCOMPARE(pageEditOf(&viewer)->text(), shown);
        // Checks that the view went where the box says. For 99 typed into a document of three
        // pages the box shows 3, so the view must be at index 2.
        QCOMPARE(pdfViewOf(&viewer)->pageNavigation()->currentPage(), shown.toInt() - 1);
    }

    // Two clicks lead from the first of three pages to the last, so both ends are seen: at each
    // one only the button that still leads somewhere is enabled.
    void pageButtonsFollowThePage()
    {
        PdfFileViewer viewer(QStringLiteral("p.pdf"), vutest::makePdf(3));
        QPushButton* prev = buttonOf(&viewer, "prevButton");
        QPushButton* next = buttonOf(&viewer, "nextButton");
        QVERIFY(!prev->isEnabled());
        QVERIFY(next->isEnabled());
        next->click();
        next->click();
        QCOMPARE(pageEditOf(&viewer)->text(), QStringLiteral("3"));
        QVERIFY(prev->isEnabled());
        QVERIFY(!next->isEnabled());
    }

    void pdfThatDoesNotLoadShowsTheError()
    {
        // The bytes begin with a PDF header, so the viewer must call the document damaged. Content
        // without such a header gets the other message, that the file is not a PDF document.
        PdfFileViewer viewer(QStringLiteral("broken.pdf"), QByteArray("%PDF-1.4 this is not a document"));
        QTRY_VERIFY(viewer.findChild<QLabel*>(QStringLiteral("errorLabel")));
        auto* error = viewer.findChild<QLabel*>(QStringLiteral("errorLabel"));
        QVERIFY(error->text().contains(QStringLiteral("broken.pdf")));
        QVERIFY(error->text().startsWith(QStringLiteral("Unable to show 'broken.pdf': ")));
        QCOMPARE(error->text(),
                 QStringLiteral("Unable to show 'broken.pdf': The document is damaged and cannot be read."));
        // isHidden() asks whether the view itself was hidden. This viewer is never shown, so
        // isVisible() would be false for the view whatever the viewer did with it.
        QVERIFY(pdfViewOf(&viewer)->isHidden());
        QCOMPARE(pageEditOf(&viewer)->text(), QStringLiteral("0"));
        QCOMPARE(pageCountOf(&viewer)->text(), QStringLiteral("of 0"));
    }

    // The name is the server's: however long, the viewer fits the screen and says why.
    void pdfErrorOfALongNameFitsTheScreen_data()
    {
        QTest::addColumn<QString>("name");
        // The long names strain the label in different ways: words offer places to wrap, one
        // unbroken word offers none and pushes the width, and line breaks push the height.
        QStringList words;
        QStringList lines;
        for (int i = 0; i < 500; ++i) {
            words << QStringLiteral("word%1").arg(i, 4, 10, QLatin1Char('0'));
            lines << QStringLiteral("line %1").arg(i);
        }
        QTest::newRow("a short name shows whole") << QStringLiteral("report.pdf");
        QTest::newRow("3,500 characters") << words.mid(0, 350).join(QLatin1Char(' '));
        QTest::newRow("one word of 3,500 characters") << QString(3500, QLatin1Char('x'));
        QTest::newRow("500 lines") << lines.join(QLatin1Char('\n'));
    }
    void pdfErrorOfALongNameFitsTheScreen()
    {
        QFETCH(QString, name);
        PdfFileViewer viewer(name, QByteArray("not a PDF"));
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        auto* label = viewer.findChild<QLabel*>(QStringLiteral("errorLabel"));
        QVERIFY(label);
        // The minimum is checked besides the actual size, because a label that demands more than
        // the screen would force the window to grow at the next layout even if it were shown
        // small.
        const QSize smallest = viewer.minimumSizeHint();
        const QRect screen = viewer.screen()->availableGeometry();
        QVERIFY2(smallest.width() <= screen.width() && smallest.height() <= screen.height()
                     && viewer.width() <= screen.width() && viewer.height() <= screen.height(),
                 qPrintable(QStringLiteral("%1 x %2 at the least, %3 x %4 shown, on %5 x %6")
                                .arg(smallest.width())
                                .arg(smallest.height())
                                .arg(viewer.width())
                                .arg(viewer.height())
                                .arg(screen.width())
                                .arg(screen.height())));
        const QString reason = QStringLiteral("': The file is not a PDF document.");
        // Only the first four characters are compared, since a long name may be shortened anywhere
        // after them. The reason has to survive whole at the end, or the message would no longer
        // say why.
        QVERIFY(label->text().startsWith(QStringLiteral("Unable to show '") + name.left(4)));
        QVERIFY(label->text().endsWith(reason));
        // The limit of 100 parts the ten characters of the short row from the long ones. A short
        // name must appear in full, while a long one must carry the ellipsis character U+2026 to
        // show that something was left out.
        if (name.size() < 100)
            QCOMPARE(label->text(), QStringLiteral("Unable to show '") + name + reason);
        else
            QVERIFY(label->text().contains(QChar(0x2026)));
        // The window title is not shortened: only the message is.
        QCOMPARE(viewer.windowTitle(), name);
    }

    // Real documents of the kinds servers hold, read as they come (fixtures/make-pdfs.sh).
    void documentsShowOrSayWhyNot_data()
    {
        QTest::addColumn<QString>("file");
        // Empty when the document shows.
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("pageCount");
        // The first two rows are documents with something unusual about them that must still show:
        // an owner password restricts use but does not stop a document from opening, and a broken
        // cross-reference table can be rebuilt from the objects in the file.
        QTest::newRow("an owner password only") << "five-pages-owner-password.pdf" << QString() << "of 5";
        QTest::newRow("a cross-reference table to rebuild") << "five-pages-broken-xref.pdf" << QString() << "of 5";
        QTest::newRow("a user password")
            << "five-pages-user-password.pdf"
            << "Unable to show 'five-pages-user-password.pdf': The document needs a password to open."
            << "of 0";
        QTest::newRow("a text under a PDF name")
            << "notes-not-a-pdf.pdf"
            << "Unable to show 'notes-not-a-pdf.pdf': The file is not a PDF document."
            << "of 0";
    }
    void documentsShowOrSayWhyNot()
    {
        QFETCH(QString, file);
        QFETCH(QString, error);
        QFETCH(QString, pageCount);
        // The fixtures are read from the resources built into the test program, so the working
        // folder does not matter.
        QFile fixture(QStringLiteral(":/pdfs/") + file);
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        PdfFileViewer viewer(file, fixture.readAll());
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        QCOMPARE(pageCountOf(&viewer)->text(), pageCount);
        auto* label = viewer.findChild<QLabel*>(QStringLiteral("errorLabel"));
        if (error.isEmpty()) {
            // The failure text is built only if there is a label, because in the passing case the
            // pointer is null and must not be followed.
            QVERIFY2(!label, qPrintable(label ? label->text() : QString()));
            QVERIFY(pdfViewOf(&viewer)->isVisible());
            QCOMPARE(pageEditOf(&viewer)->text(), QStringLiteral("1"));
            // Reached only for documents that show; the view must hold a fully loaded document and
            // not just be visible.
            QCOMPARE(pdfViewOf(&viewer)->document()->status(), QPdfDocument::Ready);
            return;
        }
        QVERIFY(label);
        QCOMPARE(label->text(), error);
        QVERIFY(label->isVisible());
        QVERIFY(pdfViewOf(&viewer)->isHidden());
        QCOMPARE(pageEditOf(&viewer)->text(), QStringLiteral("0"));
    }

    void zoomKeepsTheCurrentPage_data()
    {
        QTest::addColumn<QString>("zoom");
        QTest::newRow("Fit Width") << "Fit Width";
        QTest::newRow("Fit Page") << "Fit Page";
        QTest::newRow("200%") << "200%";
    }
    void zoomKeepsTheCurrentPage()
    {
        QFETCH(QString, zoom);
        // At its first size, narrower than a page at 100%: fitted, the pages shrink.
        PdfFileViewer viewer(QStringLiteral("report.pdf"), vutest::makePdf(5));
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        QPdfView* view = pdfViewOf(&viewer);
        // Page 3 is neither the first nor the last, so a zoom that jumped to either end of the
        // document would be noticed.
        typePage(&viewer, QStringLiteral("3"));
        QCOMPARE(view->pageNavigation()->currentPage(), 2);

        zoomOf(&viewer)->setCurrentText(zoom);
        QCOMPARE(zoomOf(&viewer)->currentText(), zoom);
        QCOMPARE(pageEditOf(&viewer)->text(), QStringLiteral("3"));
        // The view names as current the page across the upper part of what it shows; moved
        // by a pixel and back, it reads that again from where it stands.
        QScrollBar* bar = view->verticalScrollBar();
        const int at = bar->value();
        // Setting a scroll bar to the value it already has emits nothing, so it has to move away
        // first. At 0 the only way is down, since a value below the minimum would be clamped back
        // to 0.
        bar->setValue(at > 0 ? at - 1 : at + 1);
        bar->setValue(at);
        QCOMPARE(view->pageNavigation()->currentPage(), 2);
        QCOMPARE(pageEditOf(&viewer)->text(), QStringLiteral("3"));
    }

    // A long document's page sizes are read away from the window (the first reading of each
    // parses its page), the viewer saying so; then every page shows, and the last is reached.
    // A viewer closed while it reads stops reading.
    void aLongDocumentIsReadAwayFromTheWindowThenShowsEveryPage()
    {
        const QByteArray document = PeerDocuments::pdf(3000);
        // Deleted straight after construction, while its pages may still be being read. The
        // destructor must end that reading, and the second viewer on the same bytes must be
        // unaffected.
        delete new PdfFileViewer(QStringLiteral("closed.pdf"), document);
        PdfFileViewer viewer(QStringLiteral("long.pdf"), document);
        auto* reading = viewer.findChild<QLabel*>(QStringLiteral("readingLabel"));
        QVERIFY(reading);
        // Checked before any event is processed, so the notice has to be set up by the
        // constructor. Until the reading ends the view has no document, which is why the zoom is
        // disabled too.
        QCOMPARE(reading->text(), QStringLiteral("Reading the 3000 pages of 'long.pdf'..."));
        QVERIFY(!pdfViewOf(&viewer)->document());
        QVERIFY(!zoomOf(&viewer)->isEnabled());
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        // The page count changes when the reading has ended, which makes it the signal to wait
        // for. The limit is generous as the time depends on the machine; the checks after it then
        // need no waiting.
        QTRY_COMPARE_WITH_TIMEOUT(pageCountOf(&viewer)->text(), QStringLiteral("of 3000"), 60000);
        QVERIFY(!viewer.findChild<QLabel*>(QStringLiteral("readingLabel")));
        QVERIFY(!viewer.findChild<QLabel*>(QStringLiteral("errorLabel")));
        QVERIFY(pdfViewOf(&viewer)->isVisible());
        QVERIFY(zoomOf(&viewer)->isEnabled());
        QCOMPARE(pageEditOf(&viewer)->text(), QStringLiteral("1"));
        typePage(&viewer, QStringLiteral("3000"));
        QCOMPARE(pageEditOf(&viewer)->text(), QStringLiteral("3000"));
        QCOMPARE(pdfViewOf(&viewer)->pageNavigation()->currentPage(), 2999);
        // Painting after the jump to the last page makes the view draw with all 3000 pages laid
        // out.
        QVERIFY(!viewer.grab().isNull());
    }

    // A page tree that names its nodes again and again holds far more pages than its file
    // can: the document is damaged, and no page's size is asked for. Past a few thousand
    // pages, each takes hundreds of bytes (the view lays out every page as it shows): a
    // padded tree of a quarter of a million pages took seconds to show and each resize
    // more than half a second. Within its bytes, such a tree shows every page.
    void pagesAreBoundedByTheFilesBytes_data()
    {
        // A tree of the given fan-out and depth names fanOut to the power of levels pages: 10 and
        // 3 give 1000. The padding adds bytes without adding pages, which lets a row choose its
        // bytes per page.
        QTest::addColumn<int>("fanOut");
        QTest::addColumn<int>("levels");
        QTest::addColumn<int>("padding");
        QTest::addColumn<bool>("shown");
        QTest::newRow("10 x 10 x 10 pages in 700 bytes") << 10 << 3 << 0 << false;
        QTest::newRow("2^16 pages in 1,200 bytes") << 2 << 16 << 0 << false;
        // Here 8^6 is 262,144 pages, and 4,194,304 bytes divided by that is 16 bytes a page. The
        // shifts need their brackets, or << would stream 1 and 22 into the row as two separate
        // values.
        QTest::newRow("8^6 pages in 4 MiB, 16 bytes a page") << 8 << 6 << (1 << 22) << false;
        QTest::newRow("2^12 pages in 512 KiB, 128 bytes a page") << 2 << 12 << (1 << 19) << false;
        QTest::newRow("2^12 pages in 1 MiB, 256 bytes a page") << 2 << 12 << (1 << 20) << true;
        // Also 16 bytes a page, 25,600 over 1600, yet this one shows: the bytes asked for each
        // page depend on how many pages there are. At 4096 pages, 128 bytes are too few and 256
        // are enough.
        QTest::newRow("40^2 pages in 26 KB, 16 bytes a page") << 40 << 2 << 25600 << true;
    }
    void pagesAreBoundedByTheFilesBytes()
    {
        QFETCH(int, fanOut);
        QFETCH(int, levels);
        QFETCH(int, padding);
        QFETCH(bool, shown);
        // Set up before the viewer, so that the work of the constructor falls within its lifetime
        // as well.
        vutest::CpuWatchdog watchdog("showing a document of a shared page tree", 20000);
        // The expected page count, computed as a power in whole numbers. The largest row gives
        // 262,144, well within an int.
        int pages = 1;
        for (int level = 0; level < levels; ++level)
            pages *= fanOut;
        PdfFileViewer viewer(QStringLiteral("tree.pdf"), PeerDocuments::pdfOfSharedTree(fanOut, levels, true, padding));
        if (shown) {
            QTRY_COMPARE_WITH_TIMEOUT(pageCountOf(&viewer)->text(), QStringLiteral("of %1").arg(pages), 20000);
            QVERIFY(!viewer.findChild<QLabel*>(QStringLiteral("errorLabel")));
            QCOMPARE(pdfViewOf(&viewer)->document()->pageCount(), pages);
            return;
        }
        // No waiting here: a refused tree must be turned down in the constructor, before any
        // reading of pages begins. That is also why there must be no reading label and no document
        // in the view.
        auto* error = viewer.findChild<QLabel*>(QStringLiteral("errorLabel"));
        QVERIFY(error);
        QCOMPARE(error->text(),
                 QStringLiteral("Unable to show 'tree.pdf': The document is damaged and cannot be read."));
        QVERIFY(!viewer.findChild<QLabel*>(QStringLiteral("readingLabel")));
        QVERIFY(!pdfViewOf(&viewer)->document());
        QCOMPARE(pageCountOf(&viewer)->text(), QStringLiteral("of 0"));
    }

    void aHugePageIsNeverRenderedPastTheCap()
    {
        // A side of 200 inches is 14,400 points, at 72 to the inch. On a screen of 96 dots per
        // inch, 400% would make that 76,800 pixels, or nearly 5.9 billion pixels for the page.
        PdfFileViewer viewer(QStringLiteral("poster.pdf"), vutest::makePdf(1, QString(), QSizeF(200, 200)));
        QPdfView* view = pdfViewOf(&viewer);
        ZoomSelector* zoom = zoomOf(&viewer);
        zoom->setCurrentIndex(zoom->count() - 1);
        // The box keeps the percentage that was chosen, although the factor in the view is lowered
        // to stay within the cap.
        QCOMPARE(zoom->currentText(), QStringLiteral("400%"));
        // A point is a 72nd of an inch, so this is 96 / 72 = 1.33 on a screen of 96 dots per inch.
        const qreal pixelsPerPoint = QGuiApplication::primaryScreen()->logicalDotsPerInch() / 72.0;
        const QSizeF points = view->document()->pageSize(0);
        // Makes sure the page really came out as large as intended; with a small page the cap
        // would hold without being applied.
        QVERIFY(points.width() > 14000);
        const QSizeF rendered = points * pixelsPerPoint * view->zoomFactor();
        QVERIFY2(rendered.width() * rendered.height() <= PdfFileViewer::maxPagePixels,
                 qPrintable(QStringLiteral("%1 x %2").arg(rendered.width()).arg(rendered.height())));
        QVERIFY(view->zoomFactor() < 1.0);
        // Small pages keep their factor.
        PdfFileViewer small(QStringLiteral("s.pdf"), vutest::makePdf(1));
        // Entry 12 is the 400% that the large page was given above, so the same choice yields 4.0
        // where the cap leaves room.
        zoomOf(&small)->setCurrentIndex(12);
        QCOMPARE(pdfViewOf(&small)->zoomFactor(), 4.0);
    }

    void typedPageIsTheOneShown_data()
    {
        QTest::addColumn<QString>("zoom");
        QTest::addColumn<int>("typed");
        for (const char* zoom : { "100%", "25%", "Fit Page" }) {
            // A page the view can bring to its top, and the last, which it cannot at 25%.
            for (int page : { 3, 5 })
                QTest::newRow(qPrintable(QStringLiteral("%1, page %2").arg(QLatin1String(zoom)).arg(page)))
                    << QString::fromLatin1(zoom) << page;
        }
    }
    void typedPageIsTheOneShown()
    {
        QFETCH(QString, zoom);
        QFETCH(int, typed);
        PdfFileViewer viewer(QStringLiteral("p.pdf"), vutest::makePdf(5));
        viewer.resize(700, 700);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        zoomOf(&viewer)->setCurrentText(zoom);
        QPdfView* view = pdfViewOf(&viewer);
        // The view lays itself out anew (its scroll bars come and go) from the event loop.
        QCoreApplication::processEvents();
        // Type the page, as the user does, and press Return.
        QLineEdit* edit = pageEditOf(&viewer);
        // The key events need a focused box, and selecting its text makes the typed digits replace
        // the old number instead of being joined to it.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::number(typed));
        QTest::keyClick(edit, Qt::Key_Return);
        // Lets the view finish any scrolling and layout that the new page set off before its
        // position is read.
        QCoreApplication::processEvents();

        QCOMPARE(edit->text(), QString::number(typed));
        QCOMPARE(view->pageNavigation()->currentPage(), typed - 1);
        // The page's top is at the top of the view (below the document's margin for the
        // first page), or, at the end of the document, the whole page is in view.
        const int shownTop = view->verticalScrollBar()->value();
        const int shownBottom = shownTop + view->viewport()->height();
        const qreal pixelsPerPoint = QGuiApplication::primaryScreen()->logicalDotsPerInch() / 72.0;
        const QSizeF points = view->document()->pageSize(0);
        // When the whole page is fitted, the view's zoom factor does not give the size, so it is
        // worked out by scaling the page into the viewport, less 12 pixels in width and one page
        // spacing in height. The first page stands for the rest, as they share one size.
        const int height = view->zoomMode() == QPdfView::FitInView
            ? QSizeF(points * pixelsPerPoint)
                  .toSize()
                  .scaled(view->viewport()->size() - QSize(12, view->pageSpacing()), Qt::KeepAspectRatio)
                  .height()
            : QSizeF(points * pixelsPerPoint * view->zoomFactor()).toSize().height();
        // Pages are stacked with a spacing after each, below the top margin. With a page height of
        // 1000, a margin of 6 and a spacing of 3, page 3 would begin at 6 + 2 * 1003 = 2012.
        const int top = view->documentMargins().top() + (typed - 1) * (height + view->pageSpacing());
        // The page may begin up to one top margin below the edge of the view. In the example
        // above, scroll values from 2006 to 2012 count as being at the top.
        const bool atTheTop = shownTop <= top && top <= shownTop + view->documentMargins().top();
        QVERIFY2(atTheTop || (shownTop <= top && top + height <= shownBottom),
                 qPrintable(QStringLiteral("page %1 at %2..%3, view %4..%5")
                                .arg(typed)
                                .arg(top)
                                .arg(top + height)
                                .arg(shownTop)
                                .arg(shownBottom)));
    }

    void fitWidthStaysWithinTheCap_data()
    {
        QTest::addColumn<QSizeF>("inches");
        QTest::addColumn<bool>("fittedByTheView");
        QTest::newRow("a letter page is fitted as it is") << QSizeF(8.5, 11) << true;
        // Fitting the width of a page 200 times as tall as it is wide multiplies its pixels: at a
        // width of 800 it would be 160,000 high, 128 million pixels. A letter page at that width
        // has less than a million and a half.
        QTest::newRow("a tall, narrow page is lowered to the cap") << QSizeF(1, 200) << false;
    }
    void fitWidthStaysWithinTheCap()
    {
        QFETCH(QSizeF, inches);
        QFETCH(bool, fittedByTheView);
        PdfFileViewer viewer(QStringLiteral("strip.pdf"), vutest::makePdf(1, QString(), inches));
        // Chosen while the window is still small, the fit is checked again at the width the
        // window is shown with.
        QPdfView* view = pdfViewOf(&viewer);
        // The view's own renderer is the place to see the real image sizes, not only the factor
        // asked for. The spy is attached before the zoom is chosen and the window shown, so it
        // misses no page rendered from then on.
        auto* renderer = view->findChild<QPdfPageRenderer*>();
        QVERIFY(renderer);
        QSignalSpy rendered(renderer, &QPdfPageRenderer::pageRendered);
        zoomOf(&viewer)->setCurrentText(QStringLiteral("Fit Width"));
        viewer.resize(900, 700);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        // Rendered in a thread of the viewer's own, which a busy machine may run late.
        QTRY_VERIFY_WITH_TIMEOUT(!rendered.isEmpty(), 30000);

        // Each entry holds the arguments of one signal, of which the second is the size of the
        // image. All of them are checked, as an oversized image made on the way to the final one
        // would cost just as much.
        for (const QList<QVariant>& page : qAsConst(rendered)) {
            const QSize size = page.at(1).toSize();
            // Widened before multiplying, since the product of two int sides could overflow
            // exactly when a page is far too large.
            QVERIFY2(qint64(size.width()) * size.height() <= PdfFileViewer::maxPagePixels,
                     qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
            // As wide as the view lets it be, within the cap.
            const int width = view->viewport()->width() - 12;
            QVERIFY(size.width() <= width);
            // One pixel of slack allows for rounding the page to whole pixels. A page lowered to
            // the cap may be narrower than this, so for it only the upper limit applies.
            if (fittedByTheView)
                QVERIFY(size.width() >= width - 1);
        }
        QCOMPARE(zoomOf(&viewer)->currentText(), QStringLiteral("Fit Width"));
        // The view's own fitting knows no cap, so the tall page has to be shown with a computed
        // factor in CustomZoom, while the selector still says Fit Width.
        QCOMPARE(view->zoomMode(), fittedByTheView ? QPdfView::FitToWidth : QPdfView::CustomZoom);
    }

    // Page sizes as the engine reads them from what a server may write, on the second page
    // of a document whose first is a letter page: the document shows, within the cap at
    // every zoom, as a letter page does, or says it is damaged; neither takes long.
    void pageSizesShowOrSayDamaged_data()
    {
        QTest::addColumn<QByteArray>("page");
        // The size the engine reads (in single precision); none when the document is damaged.
        QTest::addColumn<QSizeF>("points");
        const QByteArray infinite = PeerDocuments::pdfInfinity();
        // Spelled out with its thirty zeros because numbers in a PDF have no exponent form.
        const QByteArray huge = "1" + QByteArray(30, '0') + ".0";
        QTest::newRow("a letter page") << QByteArray("/MediaBox [0 0 612 792]") << QSizeF(612, 792);
        // A default QSizeF has both sides at -1 and so is not valid, which is what the test takes
        // as the mark of a damaged document.
        QTest::newRow("a page of infinite size") << "/MediaBox [0 0 " + infinite + " " + infinite + "]" << QSizeF();
        QTest::newRow("a page of infinite width") << "/MediaBox [0 0 " + infinite + " 792]" << QSizeF();
        // A quarter turn swaps the sides, so the infinite height arrives as the width. A check
        // made on only one side would let either this row or the one before it through.
        QTest::newRow("a page of infinite height, turned")
            << "/MediaBox [0 0 612 " + infinite + "] /Rotate 90" << QSizeF();
        // 1e30 has no exact single-precision form, and the nearest one differs from the double by
        // more than the comparison tolerates. The expected value therefore takes the same way
        // through float.
        QTest::newRow("a page of 10^30 points a side")
            << "/MediaBox [0 0 " + huge + " " + huge + "]" << QSizeF(qreal(1e30f), qreal(1e30f));
        // The crop box starts at 700, 800, beyond the corner of the media box at 612, 792. The two
        // have no area in common, and nothing of the page is left.
        QTest::newRow("a page of no size, cropped outside itself")
            << QByteArray("/MediaBox [0 0 612 792] /CropBox [700 800 900 900]") << QSizeF();
        QTest::newRow("a page of negative size, read as a letter page")
            << QByteArray("/MediaBox [0 0 -612 -792]") << QSizeF(612, 792);
        QTest::newRow("a page a hundred-thousandth of a point wide")
            << QByteArray("/MediaBox [0 0 0.00001 792]") << QSizeF(qreal(0.00001f), 792);
    }
    void pageSizesShowOrSayDamaged()
    {
        QFETCH(QByteArray, page);
        QFETCH(QSizeF, points);
        const bool shown = points.isValid();
        vutest::CpuWatchdog watchdog("showing a document and changing its zoom", 5000);
        // The ordinary page comes first, so a check that looked only at the first page would
        // accept the document. The page under test is index 1.
        PdfFileViewer viewer(QStringLiteral("pages.pdf"),
                             PeerDocuments::pdfOfPages({ "/MediaBox [0 0 612 792]", page }));
        viewer.resize(500, 400);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        QPdfView* view = pdfViewOf(&viewer);
        auto* error = viewer.findChild<QLabel*>(QStringLiteral("errorLabel"));
        if (shown) {
            // As the label is null when the document shows, its text is asked for only if it
            // exists.
            QVERIFY2(!error, qPrintable(error ? error->text() : QString()));
            QCOMPARE(pageCountOf(&viewer)->text(), QStringLiteral("of 2"));
            // The size read by the engine must reach the viewer unchanged; it is the zoom factor
            // that is adapted to it.
            QCOMPARE(view->document()->pageSize(1), points);
        } else {
            QVERIFY(error);
            QCOMPARE(error->text(),
                     QStringLiteral("Unable to show 'pages.pdf': The document is damaged and cannot be read."));
            QVERIFY(view->isHidden());
            QCOMPARE(pageCountOf(&viewer)->text(), QStringLiteral("of 0"));
        }
        // The zoom can be used while there are pages to zoom, and only then.
        QCOMPARE(zoomOf(&viewer)->isEnabled(), shown);
        for (const char* button : { "buttonZoomOut", "buttonZoomIn" }) {
            auto* zoom = viewer.findChild<QPushButton*>(QLatin1String(button));
            QVERIFY(zoom);
            QCOMPARE(zoom->isEnabled(), shown);
        }
        const qreal pixelsPerPoint = QGuiApplication::primaryScreen()->logicalDotsPerInch() / 72.0;
        // The zoom is changed for damaged documents too: a disabled selector can still be set from
        // code, and that must do no harm without pages. The order goes from the largest scale
        // through both fits to the smallest.
        for (const char* zoom : { "400%", "Fit Width", "Fit Page", "12%" }) {
            zoomOf(&viewer)->setCurrentText(QString::fromLatin1(zoom));
            QCOMPARE(zoomOf(&viewer)->currentText(), QString::fromLatin1(zoom));
            QCoreApplication::processEvents();
            // Without a shown document there are no page sizes to ask for, and in the fitting
            // modes the factor does not decide how large a page is drawn.
            if (!shown || view->zoomMode() != QPdfView::CustomZoom)
                continue;
            // A factor worked out from a side of 10^30 points or of a hundred-thousandth of a
            // point could become zero, infinite or not a number, and the size computed from it
            // would then mean nothing.
            QVERIFY2(std::isfinite(view->zoomFactor()) && view->zoomFactor() > 0, zoom);
            // One factor serves the whole document, so both pages are measured: the huge page
            // forces a tiny factor on the letter page beside it, and the narrow one must not push
            // the letter page past the cap.
            for (int index = 0; index < 2; ++index) {
                const QSize size
                    = QSizeF(view->document()->pageSize(index) * pixelsPerPoint * view->zoomFactor()).toSize();
                QVERIFY2(
                    qint64(size.width()) * size.height() <= PdfFileViewer::maxPagePixels,
                    qPrintable(
                        QStringLiteral("%1: %2 x %3").arg(QLatin1String(zoom)).arg(size.width()).arg(size.height())));
            }
        }
    }

    // Three kinds and four outcomes give twelve rows. The outcome only names what the test
    // prepares on disk and how the dialog is answered.
    void save_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("outcome");
        for (const char* kind : { "text", "image", "pdf" }) {
            for (const char* outcome : { "written", "read-only file", "unwritable folder", "cancelled" })
                QTest::newRow(qPrintable(QStringLiteral("%1 viewer, %2").arg(kind, outcome))) << kind << outcome;
        }
    }
    void save()
    {
        QFETCH(QString, kind);
        QFETCH(QString, outcome);
        QTemporaryDir dir;
        // Two folders, so the stored location tells what happened: it starts as this one, which
        // the dialog should propose, while the file goes to the other. Had they been the same, an
        // update could not be told from none.
        QTemporaryDir before;
        QSettings().setValue(QStringLiteral("downloadLocation"), before.path());
        std::unique_ptr<QWidget> viewer = makeViewer(kind);
        QString target = dir.filePath(QStringLiteral("saved"));
        std::unique_ptr<vutest::UnwritableFile> locked;
        if (outcome == QLatin1String("read-only file")) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("old");
            file.close();
            // Made unwritable after the old content is written and held until the test ends, so
            // the file stays locked during the click. Some users and file systems ignore such a
            // lock, and then the row is skipped because the failure could not occur.
            locked = std::make_unique<vutest::UnwritableFile>(target);
            if (!locked->isUnwritable())
                QSKIP("this file system cannot make a file unwritable for this user");
        } else if (outcome == QLatin1String("unwritable folder")) {
            // A plain file stands where the path needs a folder, so plain/saved cannot be created
            // by any user, whatever the permissions.
            QFile file(dir.filePath(QStringLiteral("plain")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            target = dir.filePath(QStringLiteral("plain/saved"));
        } else if (outcome == QLatin1String("cancelled")) {
            // The empty target also keeps the timer below from starting, since no message is
            // expected after a cancel.
            target.clear();
        }

        // Has to exist before the click, which does not return until the dialog has been dealt
        // with.
        SaveDialogAnswer answer(target);
        std::unique_ptr<ModalAnswerer> box;
        // Declared after the dialog answer and the box, so it is destroyed before them and cannot
        // fire into a lambda whose captured variables are gone.
        QTimer chain;
        // Looks every 5 ms whether the save dialog has been answered, and only then sets up the
        // answer for a message box, so the two helpers do not both wait on the first dialog. It
        // runs from the event loop of whichever dialog is open, while the click is still under
        // way.
        connect(&chain, &QTimer::timeout, this, [&] {
            if (answer.answered() && !box) {
                box = std::make_unique<ModalAnswerer>(QStringLiteral("OK"));
                chain.stop();
            }
        });
        if (!target.isEmpty())
            chain.start(5);
        buttonOf(viewer.get(), "buttonSave")->click();
        QVERIFY(answer.answered());
        // The proposal joins the stored folder with the name that makeViewer() recorded for this
        // kind.
        QCOMPARE(answer.proposed(), before.filePath(m_expectedName));

        const QString location = QSettings().value(QStringLiteral("downloadLocation")).toString();
        if (outcome == QLatin1String("written")) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), m_expectedSave);
            // A successful save moves the stored location to the folder that was written to.
            QCOMPARE(location, dir.path());
            // The click may return before the timer has ticked, so the box may not exist. If it
            // does, it must have found no message to answer.
            QVERIFY(!box || !box->answered());
        } else if (outcome == QLatin1String("read-only file")) {
            QTRY_VERIFY(box && box->answered());
            QCOMPARE(box->seenTitle(), QStringLiteral("File not writable"));
            // A failed write must not make its folder the next one proposed.
            QCOMPARE(location, before.path());
        } else if (outcome == QLatin1String("unwritable folder")) {
            QTRY_VERIFY(box && box->answered());
            // Compared at both ends only, because the path of the temporary folder stands in
            // between and changes with each run.
            QVERIFY2(box->seenText().startsWith(QStringLiteral("Could not write file '")), qPrintable(box->seenText()));
            QVERIFY(box->seenText().endsWith(QStringLiteral("/plain/saved'")));
        } else {
            QCOMPARE(location, before.path());
        }
    }

    void pdfSaveWritesTheBytesEvenWhenTheyDoNotLoad()
    {
        // The length is given explicitly: 17 characters of text and two control bytes make 19,
        // without the terminating zero of the literal.
        const QByteArray junk("not a PDF at all \x01\x02", 19);
        PdfFileViewer viewer(QStringLiteral("junk.pdf"), junk);
        QTemporaryDir dir;
        SaveDialogAnswer answer(dir.filePath(QStringLiteral("junk.pdf")));
        // The target is new and its folder writable, so no message box follows and the dialog
        // answer alone is enough.
        buttonOf(&viewer, "buttonSave")->click();
        QVERIFY(answer.answered());
        QFile file(dir.filePath(QStringLiteral("junk.pdf")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The bytes must come out as they went in, which shows that saving takes the data handed
        // to the viewer and not the document that failed to load.
        QCOMPARE(file.readAll(), junk);
    }

private:
    // A viewer of the given kind on a small fixture; m_expectedSave is what its Save writes.
    std::unique_ptr<QWidget> makeViewer(const QString& kind)
    {
        if (kind == QLatin1String("text")) {
            // Saved in the local 8-bit encoding, from the plain text shown.
            auto viewer = std::make_unique<FileViewer>(QStringLiteral("<b>caf\u00e9</b> line"));
            // The text viewer is given no file name when built, so the title set here is where its
            // proposed name comes from.
            viewer->setWindowTitle(QStringLiteral("notes.txt"));
            m_expectedSave = QStringLiteral("caf\u00e9 line").toLocal8Bit();
            m_expectedName = QStringLiteral("notes.txt");
            return viewer;
        }
        if (kind == QLatin1String("image")) {
            // Filled before the viewer is built because the same bytes are passed to it. Saving
            // must write these, not an image encoded anew from the pixmap.
            m_expectedSave = vutest::makeImage("PNG", QSize(40, 30));
            m_expectedName = QStringLiteral("pic.png");
            QPixmap pixmap;
            pixmap.loadFromData(m_expectedSave);
            return std::make_unique<ImageFileViewer>(QStringLiteral("pic.png"), m_expectedSave, pixmap);
        }
        // Reached for any kind other than text and image, so a misspelled kind in a data row would
        // quietly test the PDF viewer.
        m_expectedSave = vutest::makePdf(2, QStringLiteral("Doc"));
        m_expectedName = QStringLiteral("doc.pdf");
        return std::make_unique<PdfFileViewer>(QStringLiteral("doc.pdf"), m_expectedSave);
    }

    // Both members describe the viewer makeViewer() built last and are overwritten by its next
    // call, so they should be compared before another viewer is made.
    QByteArray m_expectedSave;
    QString m_expectedName;
};

// The moc output included after this line holds the meta-object through which QtTest finds the
// slots. It needs the complete class, so it has to stay below it.
VU_TEST_MAIN(TestFileViewers)
#include "tst_fileviewers.moc"

// Files from the server as the user views them: the file browser asks for a file to view,
// the server's answer carries the fuzzer's bytes, and the main window chooses the viewer
// by name and content: PDF, image or text, each through the viewer's own checks of what
// it is given (the image's size as it decodes, the PDF's page sizes against the zoom). The
// first byte names the file, the second chooses the zoom steps the user takes in a PDF;
// the rest is the file, so that a seed of a real document mutates as a document. A first
// byte of 0xf0 or more makes the rest a description of the file instead
// (ViewedFileMaker): PDFs of page sizes the engine reads as huge, infinite, NaN, negative
// or zero, and pictures whose directory and entries, or screen and frames, disagree.
// No image is decoded past its pixel bound, no PDF page is shown at a zoom past its
// pixel bound nor with a size that is not a finite, positive number, and each file takes
// well under the time and memory bounds of a run.

#include "FuzzShell.h"
#include "FuzzSupport.h"
#include "InputBudget.h"
#include "MenuReplies.h"
#include "ViewedFileMaker.h"

#include "files/FileBrowser.h"
#include "files/ImageFileViewer.h"
#include "files/PdfFileViewer.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>
#include <QScreen>
#include <QTest>

#include <cmath>

namespace {

using vufuzz::MenuReplies;

const char* const kNames[] = { "statement.pdf", "photo.png", "scan.jpg", "anim.gif",  "logo.svg", "icon.ico",
                               "old.bmp",       "pic.xpm",   "map.ppm",  "notes.txt", "report",   "",
                               "fake.pdf.txt",  "page.html", "x.jpeg",   "mark.xbm",  "gray.pgm", "prn" };

void checkPdf(PdfFileViewer* viewer, uint8_t zoomSteps)
{
    auto* document = viewer->findChild<QPdfDocument*>();
    if (!document)
        vufuzz::fail("the PDF viewer has no document");
    // The document loads from the event loop with all its bytes at hand: it is shown or its
    // error is, never left loading with neither.
    if (!QTest::qWaitFor([document] { return document->status() != QPdfDocument::Loading; }, vufuzz::StepBoundMs))
        vufuzz::fail("a PDF whose bytes are all there is still loading");
    // A long document's page sizes are read off the GUI thread before its pages show; a page
    // tree too large for its file is damaged before any is read.
    if (!QTest::qWaitFor([viewer] { return !viewer->findChild<QLabel*>(QStringLiteral("readingLabel")); },
                         vufuzz::StepBoundMs))
        vufuzz::fail("a PDF's page sizes are still being read");
    auto* zoom = viewer->findChild<QComboBox*>(QStringLiteral("zoomSelector"));
    auto* view = viewer->findChild<QPdfView*>();
    viewer->grab();
    for (int step = 0; step < 3 && zoom && view; ++step, zoomSteps >>= 2) {
        // The largest zoom, the fit modes, or a step by the user.
        switch (zoomSteps & 3) {
        case 0:
            zoom->setCurrentIndex(zoom->count() - 1);
            break;
        case 1:
            zoom->setCurrentIndex(0);
            break;
        case 2:
            zoom->setCurrentIndex(1);
            break;
        default:
            zoom->setCurrentIndex(zoom->count() / 2);
            break;
        }
        // The pages the view shows: a document it does not show (a damaged one) has none.
        const bool shown = view->document() == document && document->status() == QPdfDocument::Ready;
        for (int page = 0; shown && page < document->pageCount(); ++page) {
            const QSizeF size = document->pageSize(page);
            if (!(std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() > 0 && size.height() > 0))
                vufuzz::fail("a PDF page of no finite, positive size is shown");
        }
        if (shown && view->zoomMode() == QPdfView::CustomZoom) {
            const qreal pixelsPerPoint = QGuiApplication::primaryScreen()->logicalDotsPerInch() / 72.0;
            for (int page = 0; page < document->pageCount(); ++page) {
                const QSizeF size = document->pageSize(page) * pixelsPerPoint * view->zoomFactor();
                if (size.width() * size.height() > PdfFileViewer::maxPagePixels * 1.01)
                    vufuzz::fail("a PDF page is shown at a zoom past its pixel bound");
            }
        }
        viewer->grab();
    }
}

void checkImage(ImageFileViewer* viewer)
{
    for (const QLabel* label : viewer->findChildren<QLabel*>()) {
        const QPixmap* pixmap = label->pixmap();
        if (pixmap && qint64(pixmap->width()) * pixmap->height() > qint64(64) * 1024 * 1024)
            vufuzz::fail("an image past its pixel bound was decoded");
    }
    viewer->grab();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vufuzz::FuzzShell::make();
    // A page of a few bytes of a document may be rendered to PdfFileViewer::maxPagePixels
    // by design (256 MiB, as the zoom asks): the base is that page and the usual base
    // beside it, so that one page past it is still found.
    vufuzz::InputBudget::setAllocationBase(size_t(PdfFileViewer::maxPagePixels) * 4
                                           + vufuzz::InputBudget::AllocationBase);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size < 2)
        return 0;
    vufuzz::FuzzShell& shell = vufuzz::FuzzShell::instance();
    MainConnection& menu = shell.menu();
    const bool described = bytes[0] >= 0xf0;
    const QString name = described ? vufuzz::ViewedFileMaker::name(size > 2 ? bytes[2] : 0)
                                   : QString::fromLatin1(kNames[bytes[0] % std::size(kNames)]);
    const QByteArray file = described
        ? vufuzz::ViewedFileMaker::make(bytes + 2, size - 2)
        : QByteArray::fromRawData(reinterpret_cast<const char*>(bytes + 2), int(size - 2));
    const uint8_t zoomSteps = bytes[1];
    {
        // What the client receives is what MenuReplies delivers.
        vufuzz::InputBudget budget;
        vufuzz::WindowSweep sweep;
        QPointer<FileBrowser> browser = shell.window().fileBrowser();
        browser->downloadAndView(name, QStringLiteral("/") + name);
        const std::optional<quint32> id = MenuReplies::newest(menu, MainConnection::PendingRequest::Download);
        if (!id)
            vufuzz::fail("viewing asked for no file");
        Menu::Envelope envelope;
        envelope.mutable_file()->set_request_id(*id);
        envelope.mutable_file()->set_file(file.constData(), size_t(file.size()));
        MenuReplies::deliver(menu, envelope);
        // The window shows the file from the event loop.
        vufuzz::settle();
        for (QWidget* window : sweep.newWindows()) {
            if (auto* pdf = qobject_cast<PdfFileViewer*>(window))
                checkPdf(pdf, zoomSteps);
            else if (auto* image = qobject_cast<ImageFileViewer*>(window))
                checkImage(image);
            else if (window->isVisible())
                window->grab();
        }
    }
    MenuReplies::drain(menu);
    return 0;
}

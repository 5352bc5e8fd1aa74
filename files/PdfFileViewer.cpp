#include "files/PdfFileViewer.h"
#include "base/ChildTeardown.h"
#include "base/ServerText.h"
#include "base/SettingsKeys.h"
#include "base/StyleManager.h"
#include "files/PageSelector.h"
#include "files/SaveFileHelper.h"
#include "files/ZoomSelector.h"

#include "ui_PdfFileViewer.h"

#include <QBuffer>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfPageNavigation>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTextBoundaryFinder>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

QPushButton* makeZoomButton(const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setIconSize(QSize(24, 24));
    // Never the window's default button, which Return in the page box would press.
    button->setAutoDefault(false);
    return button;
}

// What went wrong, as far as the user can act on it. The engine tells a file without a
// PDF header from a damaged one only by that header, which it looks for in the first
// kilobyte, as readers do.
QString documentErrorText(QPdfDocument::DocumentError error, const QByteArray& data)
{
    switch (error) {
    case QPdfDocument::IncorrectPasswordError:
        return QStringLiteral("The document needs a password to open.");
    case QPdfDocument::UnsupportedSecuritySchemeError:
        return QStringLiteral("The document is encrypted in a way this viewer does not support.");
    case QPdfDocument::InvalidFileFormatError:
        if (!data.left(1024).contains("%PDF-"))
            return QStringLiteral("The file is not a PDF document.");
        break;
    case QPdfDocument::NoError:
    case QPdfDocument::DataNotYetAvailableError:
    case QPdfDocument::FileNotFoundError:
    case QPdfDocument::UnknownError:
        break;
    }
    return QStringLiteral("The document is damaged and cannot be read.");
}

// The view renders a page at its size in points, scaled to the screen and the factor.
qreal pixelsPerPoint()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return (screen ? screen->logicalDotsPerInch() : 96.0) / 72.0;
}

// The largest factor at which a page of width x height pixels at 100 % keeps within cap
// pixels once the view rounds its sides to whole pixels. Rounding adds at most half a
// pixel to each side, so (width f + 1/2) (height f + 1/2) <= cap: the quadratic's positive
// root, in the form that loses no precision when one side is far larger than the other.
qreal largestFactorWithin(qreal width, qreal height, qreal cap)
{
    const qreal a = width * height;
    const qreal b = (width + height) / 2;
    const qreal c = cap - 0.25;
    return 2 * c / (b + std::sqrt(b * b + 4 * a * c));
}

// The view fits a page from its size in whole pixels at 100 %: only a page of at least one
// pixel a side, and far from what a whole number holds, has one.
bool hasWholePixels(const QSizeF& pixels)
{
    constexpr qreal largestSide = 1 << 24;
    return pixels.width() >= 0.5 && pixels.height() >= 0.5 && pixels.width() < largestSide
        && pixels.height() < largestSide;
}

// As the view rounds a positive size.
qreal wholePixels(qreal pixels)
{
    return std::floor(pixels + 0.5);
}

// The name of the document as its error shows it. The name is the server's, and the label
// wraps: it is cut in its middle past ErrorNameCharacters characters, its line breaks show as
// blanks, and a stretch of it that cannot wrap is cut in its middle past the width of
// ErrorWordCharacters characters, so that no name makes the viewer larger than that.
// The whole name is the window's title.
QString shownName(const QString& name, const QFontMetrics& metrics)
{
    QString shown = name;
    if (shown.size() > PdfFileViewer::ErrorNameCharacters) {
        int head = PdfFileViewer::ErrorNameCharacters / 2;
        int tail = shown.size() - PdfFileViewer::ErrorNameCharacters / 2;
        if (shown.at(head - 1).isHighSurrogate())
            --head;
        if (shown.at(tail).isLowSurrogate())
            ++tail;
        shown = shown.left(head) + QChar(0x2026) + shown.mid(tail);
    }
    for (QChar& c : shown) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    const int widest = metrics.averageCharWidth() * PdfFileViewer::ErrorWordCharacters;
    QString wrapping;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, shown);
    int start = 0;
    while (breaks.toNextBoundary() >= 0) {
        const QString stretch = shown.mid(start, breaks.position() - start);
        wrapping += metrics.horizontalAdvance(stretch) > widest ? metrics.elidedText(stretch, Qt::ElideMiddle, widest)
                                                                : stretch;
        start = breaks.position();
    }
    return wrapping;
}

} // namespace

PdfFileViewer::PdfFileViewer(const QString& name, const QByteArray& data, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::PdfFileViewer)
    , zoomSelector(new ZoomSelector(this))
    , pageSelector(new PageSelector(this))
    , document(new QPdfDocument(this))
    , name(name)
    , data(data)
{
    ui->setupUi(this);

    auto* buttonZoomOut = makeZoomButton(QStringLiteral("buttonZoomOut"), this);
    auto* buttonZoomIn = makeZoomButton(QStringLiteral("buttonZoomIn"), this);
    zoomSelector->setObjectName(QStringLiteral("zoomSelector"));
    pageSelector->setObjectName(QStringLiteral("pageSelector"));
    ui->actionsLayout->addWidget(buttonZoomOut);
    connect(buttonZoomOut, &QPushButton::clicked, zoomSelector, &ZoomSelector::zoomOut);
    zoomSelector->setMaximumWidth(150);
    ui->actionsLayout->addWidget(zoomSelector);
    ui->actionsLayout->addWidget(buttonZoomIn);
    connect(buttonZoomIn, &QPushButton::clicked, zoomSelector, &ZoomSelector::zoomIn);
    // The room the selector was designed with at the usual font size, grown with the font
    // scale, as the page count in it grows.
    pageSelector->setMaximumWidth(StyleManager::scaleIt(150, qMax(100, StyleManager::currentFontScale())));
    ui->actionsLayout->addWidget(pageSelector);

    connect(zoomSelector, &ZoomSelector::zoomModeChanged, this, &PdfFileViewer::setZoomMode);
    connect(zoomSelector, &ZoomSelector::zoomFactorChanged, this, &PdfFileViewer::setZoomFactor);
    // A fit to the width depends on the width the view has.
    ui->pdfView->viewport()->installEventFilter(this);
    zoomSelector->reset();

    setWindowTitle(name);
    restoreGeometry(
        QSettings().value(SettingsKeys::inGroup(SettingsKeys::FileViewerGroup, SettingsKeys::Geometry)).toByteArray());

    connect(ui->buttonSave, &QPushButton::clicked, this, &PdfFileViewer::clickedSave);

    connect(document, &QPdfDocument::statusChanged, this, [this](QPdfDocument::Status status) {
        if (status == QPdfDocument::Ready && !sizeReader)
            documentLoaded();
        // While it loads, the engine reports an error on its way to many a readable document
        // (the data "not yet available" before it reads them, or before it repairs them):
        // only the state the load ends in counts.
        else if (status == QPdfDocument::Error && !loading)
            showLoadError();
    });
    // The view is given the document once every page's size is known (pageSizesRead()).
    ui->pdfView->setPageMode(QPdfView::MultiPage);
    pageSelector->setPageNavigation(ui->pdfView->pageNavigation());
    auto* buffer = new QBuffer(this);
    buffer->setData(this->data);
    buffer->open(QIODevice::ReadOnly);
    loading = true;
    document->load(buffer);
    loading = false;
    if (document->status() == QPdfDocument::Error)
        showLoadError();
    setSizeGripEnabled(true);
}

PdfFileViewer::~PdfFileViewer()
{
    if (sizeReader) {
        // A page's size is read in a millisecond or so: the reader stops at the next page.
        stopReading = true;
        sizeReader->wait();
        delete sizeReader;
    }
    // The view renders pages on a thread of its own, from the document, which as a child
    // made before the view would be deleted first, under a page being rendered. Taking the
    // document from the view waits for that page (the renderer's lock) and renders no more.
    ui->pdfView->setDocument(nullptr);
    ChildTeardown::release(this);
    ui->pdfView->viewport()->removeEventFilter(this);
    delete ui;
}

// Every way the viewer closes ends here: Escape, and closing its window, which rejects a
// dialog that is shown. The window is kept for the next viewer.
void PdfFileViewer::done(int result)
{
    QSettings().setValue(SettingsKeys::inGroup(SettingsKeys::FileViewerGroup, SettingsKeys::Geometry), saveGeometry());
    QDialog::done(result);
}

void PdfFileViewer::clickedSave()
{
    SaveFileHelper::saveAs(this, name, data);
}

bool PdfFileViewer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->pdfView->viewport() && event->type() == QEvent::Resize && zoomMode == QPdfView::FitToWidth)
        applyZoom();
    return QDialog::eventFilter(watched, event);
}

void PdfFileViewer::setZoomMode(QPdfView::ZoomMode mode)
{
    zoomMode = mode;
    applyZoom();
}

void PdfFileViewer::setZoomFactor(double factor)
{
    zoomFactor = factor;
    applyZoom();
}

qreal PdfFileViewer::cappedFactor(qreal factor) const
{
    const qreal scale = pixelsPerPoint();
    for (const QSizeF& points : pageSizes)
        factor = qMin(factor, largestFactorWithin(points.width() * scale, points.height() * scale, maxPagePixels));
    return factor;
}

void PdfFileViewer::applyZoom()
{
    // The view keeps its scroll position through a change of zoom, which then shows
    // another page, or past the last one nothing: the page being read stays.
    const int page = ui->pdfView->pageNavigation()->currentPage();
    setViewZoom();
    pageSelector->goToPage(page, true);
}

void PdfFileViewer::setViewZoom()
{
    QPdfView* view = ui->pdfView;
    if (zoomMode == QPdfView::CustomZoom) {
        view->setZoomMode(zoomMode);
        view->setZoomFactor(cappedFactor(zoomFactor));
        return;
    }
    // The view fits each page on its own, to its width inside the margins (a tall, narrow
    // page is scaled the most) or into the whole viewport, from the page's size in whole
    // pixels. When a page has no such size, or fitted to the width would be rendered past
    // the cap, the pages are shown at the one factor that fits the widest page (or every
    // page into the viewport), capped.
    const QMargins margins = view->documentMargins();
    const qreal width = qMax(1, view->viewport()->width() - margins.left() - margins.right());
    const qreal height = qMax(1, view->viewport()->height() - view->pageSpacing());
    const qreal scale = pixelsPerPoint();
    bool fittedByTheView = true;
    qreal widest = 0;
    qreal intoTheView = std::numeric_limits<qreal>::max();
    for (const QSizeF& points : pageSizes) {
        const QSizeF pixels = points * scale;
        widest = qMax(widest, pixels.width());
        intoTheView = qMin(intoTheView, qMin(width / pixels.width(), height / pixels.height()));
        if (!hasWholePixels(pixels)) {
            fittedByTheView = false;
        } else if (zoomMode == QPdfView::FitToWidth) {
            const qreal fittedHeight = wholePixels(wholePixels(pixels.height()) * width / wholePixels(pixels.width()));
            fittedByTheView = fittedByTheView && width * fittedHeight <= maxPagePixels;
        }
    }
    if (fittedByTheView) {
        view->setZoomMode(zoomMode);
        return;
    }
    view->setZoomMode(QPdfView::CustomZoom);
    view->setZoomFactor(cappedFactor(zoomMode == QPdfView::FitToWidth ? width / widest : intoTheView));
}

namespace {

bool isPageSize(const QSizeF& size)
{
    return std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() > 0 && size.height() > 0;
}

// Whether a file of these bytes can hold that many pages.
bool holdsPages(qint64 bytes, int pages)
{
    if (qint64(pages) > qMax<qint64>(1, bytes / PdfFileViewer::LeastPageBytes))
        return false;
    return pages <= PdfFileViewer::PagesOfAnyBytes || qint64(pages) <= bytes / PdfFileViewer::LeastLongPageBytes;
}

} // namespace

void PdfFileViewer::documentLoaded()
{
    const int pages = document->pageCount();
    // The engine counts the pages of the tree as it names them: a node named again and
    // again, level under level, makes a million pages of a kilobyte, each asked for in turn.
    if (!holdsPages(data.size(), pages)) {
        showDamaged();
        return;
    }
    if (pages <= PagesReadAtOnce) {
        QVector<QSizeF> sizes;
        sizes.reserve(pages);
        for (int page = 0; page < pages; ++page)
            sizes.append(document->pageSize(page));
        pageSizesRead(sizes);
        return;
    }
    // The view lays out every page as it is given the document: the sizes are read first,
    // away from the window, and asked for again there only from what the engine then holds.
    showMessage(QStringLiteral("readingLabel"),
                QStringLiteral("Reading the %1 pages of '%2'...").arg(pages).arg(shownName(name, fontMetrics())));
    readSizes.resize(pages);
    QPdfDocument* read = document;
    sizeReader = QThread::create([this, read, pages] {
        for (int page = 0; page < pages && !stopReading; ++page)
            readSizes[page] = read->pageSize(page);
    });
    connect(sizeReader, &QThread::finished, this, [this] {
        if (!stopReading)
            pageSizesRead(readSizes);
    });
    sizeReader->start();
}

void PdfFileViewer::pageSizesRead(const QVector<QSizeF>& sizes)
{
    // The zoom and its cap work from these. A size that is not a finite, positive number is
    // no page, and the document is damaged.
    if (!std::all_of(sizes.cbegin(), sizes.cend(), isPageSize)) {
        showDamaged();
        return;
    }
    pageSizes = sizes;
    if (messageLabel) {
        delete messageLabel;
        messageLabel = nullptr;
        ui->pdfView->show();
        setZoomUsable(true);
    }
    ui->pdfView->setDocument(document);
    const QString title = document->metaData(QPdfDocument::Title).toString();
    if (!title.isEmpty())
        setWindowTitle(QStringLiteral("%1 (%2)").arg(title, name));
    // The zoom chosen before the pages were known is checked against them now.
    applyZoom();
}

void PdfFileViewer::showDamaged()
{
    pageSizes.clear();
    ui->pdfView->setDocument(nullptr);
    showLoadError();
}

void PdfFileViewer::showLoadError()
{
    QLabel* label = showMessage(QStringLiteral("errorLabel"), QString());
    ServerText::setPlain(label,
                         QStringLiteral("Unable to show '%1': %2")
                             .arg(shownName(name, label->fontMetrics()), documentErrorText(document->error(), data)));
}

QLabel* PdfFileViewer::showMessage(const QString& objectName, const QString& text)
{
    if (!messageLabel) {
        messageLabel = new QLabel(this);
        messageLabel->setAlignment(Qt::AlignCenter);
        messageLabel->setWordWrap(true);
        ui->verticalLayout->addWidget(messageLabel, 1);
    }
    messageLabel->setObjectName(objectName);
    ServerText::setPlain(messageLabel, text);
    ui->pdfView->hide();
    setZoomUsable(false);
    return messageLabel;
}

void PdfFileViewer::setZoomUsable(bool usable)
{
    zoomSelector->setEnabled(usable);
    for (const char* button : { "buttonZoomOut", "buttonZoomIn" }) {
        if (auto* zoom = findChild<QPushButton*>(QLatin1String(button)))
            zoom->setEnabled(usable);
    }
}

#include "files/PdfFileViewer.h"
#include "base/ChildTeardown.h"
#include "base/ServerText.h"
#include "base/SettingsKeys.h"
#include "files/PageSelector.h"
#include "files/SaveFileHelper.h"
#include "files/ZoomSelector.h"

#include "ui_PdfFileViewer.h"

#include <QBuffer>
#include <QCloseEvent>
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

#include <cmath>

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
QSize pagePixels(const QPdfDocument* document, int page, qreal factor)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal pixelsPerPoint = (screen ? screen->logicalDotsPerInch() : 96.0) / 72.0;
    return QSizeF(document->pageSize(page) * pixelsPerPoint * factor).toSize();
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

qint64 areaOf(const QSize& size)
{
    return qint64(size.width()) * size.height();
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
    pageSelector->setMaximumWidth(150);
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
        if (status == QPdfDocument::Ready)
            documentLoaded();
        // While it loads, the engine reports an error on its way to many a readable document
        // (the data "not yet available" before it reads them, or before it repairs them):
        // only the state the load ends in counts.
        else if (status == QPdfDocument::Error && !loading)
            showLoadError();
    });
    auto* buffer = new QBuffer(this);
    buffer->setData(this->data);
    buffer->open(QIODevice::ReadOnly);
    loading = true;
    document->load(buffer);
    loading = false;
    if (document->status() == QPdfDocument::Error)
        showLoadError();

    ui->pdfView->setPageMode(QPdfView::MultiPage);
    ui->pdfView->setDocument(document);
    pageSelector->setPageNavigation(ui->pdfView->pageNavigation());
    setSizeGripEnabled(true);
}

PdfFileViewer::~PdfFileViewer()
{
    ChildTeardown::release(this);
    ui->pdfView->viewport()->removeEventFilter(this);
    delete ui;
}

void PdfFileViewer::closeEvent(QCloseEvent* event)
{
    QSettings().setValue(SettingsKeys::inGroup(SettingsKeys::FileViewerGroup, SettingsKeys::Geometry), saveGeometry());
    event->accept();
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
    qreal largestArea = 0;
    for (int page = 0; page < document->pageCount(); ++page) {
        const QSizeF size = pagePixels(document, page, 1.0);
        largestArea = qMax(largestArea, size.width() * size.height());
    }
    if (largestArea <= 0 || factor * factor * largestArea <= maxPagePixels)
        return factor;
    factor = std::sqrt(maxPagePixels / largestArea);
    // Sizes are rounded to whole pixels: a page whose rounded size still exceeds the cap
    // takes the factor a little lower.
    for (int page = 0; page < document->pageCount(); ++page) {
        while (areaOf(pagePixels(document, page, factor)) > maxPagePixels)
            factor *= 0.999;
    }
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
    if (zoomMode != QPdfView::FitToWidth) {
        view->setZoomMode(zoomMode);
        if (zoomMode == QPdfView::CustomZoom)
            view->setZoomFactor(cappedFactor(zoomFactor));
        return;
    }
    // Fitted to the width, each page is scaled on its own to the view's width inside the
    // margins: a tall, narrow page is scaled the most.
    const QMargins margins = view->documentMargins();
    const int width = view->viewport()->width() - margins.left() - margins.right();
    bool pastTheCap = false;
    int widest = 0;
    for (int page = 0; page < document->pageCount() && width > 0; ++page) {
        const QSize size = pagePixels(document, page, 1.0);
        if (size.width() <= 0)
            continue;
        widest = qMax(widest, size.width());
        pastTheCap = pastTheCap || areaOf(size * (qreal(width) / size.width())) > maxPagePixels;
    }
    if (!pastTheCap) {
        view->setZoomMode(QPdfView::FitToWidth);
        return;
    }
    view->setZoomMode(QPdfView::CustomZoom);
    view->setZoomFactor(cappedFactor(qreal(width) / widest));
}

void PdfFileViewer::documentLoaded()
{
    if (errorLabel) {
        delete errorLabel;
        errorLabel = nullptr;
        ui->pdfView->show();
    }
    const QString title = document->metaData(QPdfDocument::Title).toString();
    if (!title.isEmpty())
        setWindowTitle(QStringLiteral("%1 (%2)").arg(title, name));
    // The zoom chosen before the pages were known is checked against them now.
    applyZoom();
}

void PdfFileViewer::showLoadError()
{
    if (!errorLabel) {
        errorLabel = new QLabel(this);
        errorLabel->setObjectName(QStringLiteral("errorLabel"));
        errorLabel->setAlignment(Qt::AlignCenter);
        errorLabel->setWordWrap(true);
        ui->verticalLayout->addWidget(errorLabel, 1);
    }
    ServerText::setPlain(
        errorLabel,
        QStringLiteral("Unable to show '%1': %2")
            .arg(shownName(name, errorLabel->fontMetrics()), documentErrorText(document->error(), data)));
    ui->pdfView->hide();
}

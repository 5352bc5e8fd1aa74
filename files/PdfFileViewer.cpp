#include "files/PdfFileViewer.h"
#include "files/PageSelector.h"
#include "files/SaveFileHelper.h"
#include "files/ZoomSelector.h"
#include "settings/ServerText.h"

#include "ui_PdfFileViewer.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfPageNavigation>
#include <QPushButton>
#include <QScreen>
#include <QSettings>

#include <cmath>

namespace {

QPushButton* makeZoomButton(const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setIconSize(QSize(24, 24));
    return button;
}

QString documentErrorText(QPdfDocument::DocumentError error)
{
    switch (error) {
    case QPdfDocument::NoError:
        return QStringLiteral("No error");
    case QPdfDocument::DataNotYetAvailableError:
        return QStringLiteral("The document data is incomplete.");
    case QPdfDocument::FileNotFoundError:
        return QStringLiteral("The document could not be found.");
    case QPdfDocument::InvalidFileFormatError:
        return QStringLiteral("The data are not a valid PDF document.");
    case QPdfDocument::IncorrectPasswordError:
        return QStringLiteral("The document is protected by a password.");
    case QPdfDocument::UnsupportedSecuritySchemeError:
        return QStringLiteral("The document uses an unsupported security scheme.");
    case QPdfDocument::UnknownError:
        break;
    }
    return QStringLiteral("The document could not be read.");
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

    connect(zoomSelector, &ZoomSelector::zoomModeChanged, ui->pdfView, &QPdfView::setZoomMode);
    connect(zoomSelector, &ZoomSelector::zoomFactorChanged, this, &PdfFileViewer::setZoomFactor);
    zoomSelector->reset();

    setWindowTitle(name);
    restoreGeometry(QSettings().value(QStringLiteral("FileViewer/geometry")).toByteArray());

    connect(ui->buttonSave, &QPushButton::clicked, this, &PdfFileViewer::clickedSave);

    connect(document, &QPdfDocument::statusChanged, this, [this](QPdfDocument::Status status) {
        if (status == QPdfDocument::Ready)
            documentLoaded();
        else if (status == QPdfDocument::Error)
            showLoadError();
    });
    auto* buffer = new QBuffer(this);
    buffer->setData(this->data);
    buffer->open(QIODevice::ReadOnly);
    document->load(buffer);

    ui->pdfView->setPageMode(QPdfView::MultiPage);
    ui->pdfView->setDocument(document);
    pageSelector->setPageNavigation(ui->pdfView->pageNavigation());
    setSizeGripEnabled(true);
}

PdfFileViewer::~PdfFileViewer()
{
    delete ui;
}

void PdfFileViewer::closeEvent(QCloseEvent* event)
{
    QSettings().setValue(QStringLiteral("FileViewer/geometry"), saveGeometry());
    event->accept();
}

void PdfFileViewer::clickedSave()
{
    SaveFileHelper::saveAs(this, name, data);
}

void PdfFileViewer::setZoomFactor(double factor)
{
    // The view renders a page at its size in points, scaled to the screen and the zoom.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal pixelsPerPoint = (screen ? screen->logicalDotsPerInch() : 96.0) / 72.0;
    qreal largestArea = 0;
    for (int page = 0; page < document->pageCount(); ++page) {
        const QSizeF size = document->pageSize(page) * pixelsPerPoint;
        largestArea = qMax(largestArea, size.width() * size.height());
    }
    if (largestArea > 0 && factor * factor * largestArea > maxPagePixels)
        factor = std::sqrt(maxPagePixels / largestArea);
    ui->pdfView->setZoomFactor(factor);
}

void PdfFileViewer::documentLoaded()
{
    const QString title = document->metaData(QPdfDocument::Title).toString();
    if (!title.isEmpty())
        setWindowTitle(QStringLiteral("%1 (%2)").arg(title, name));
    // The factor chosen before the pages were known is checked against them now.
    if (ui->pdfView->zoomMode() == QPdfView::CustomZoom)
        setZoomFactor(ui->pdfView->zoomFactor());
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
    ServerText::setPlain(errorLabel,
                         QStringLiteral("Unable to show '%1': %2").arg(name, documentErrorText(document->error())));
    ui->pdfView->hide();
}

#include "files/BrowserWidget.h"
#include "files/ModalDialog.h"
#include "files/WebContext.h"
#include "files/WebView.h"
#include "platform/Desktop.h"
#include "settings/ServerText.h"
#include "settings/UiHelpers.h"

#include "ui_BrowserWidget.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineDownloadItem>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

BrowserWidget::BrowserWidget(const QString& menuTitle, QSharedPointer<WebContext> context, QWidget* parent)
    : TaskPageWidget(parent)
    , ui(new Ui::BrowserWidget)
    , webView(nullptr)
    , menuTitle(menuTitle)
    , context(std::move(context))
{
    ui->setupUi(this);

    connect(ui->detachButton, &QPushButton::clicked, this, &TaskPageWidget::detachClicked);
    connect(ui->closeButton, &QPushButton::clicked, this, &BrowserWidget::closePage);

    QWebEngineProfile* profile = this->context->profile();
    if (!profile) {
        showEngineMissing(this->context->missingRequirement());
        return;
    }
    webView = new WebView(profile, ui->contentWidget);
    qDebug() << "webengine cachePath:" << profile->cachePath()
             << " persistent storage:" << profile->persistentStoragePath();

    QWebEnginePage* page = webView->page();
    connect(webView, &QWebEngineView::titleChanged, this, &BrowserWidget::setTitle);
    connect(webView, &QWebEngineView::iconChanged, this, &TaskPageWidget::iconChanged);
    connect(page, &QWebEnginePage::windowCloseRequested, this, [this] {
        qDebug() << "Window close requested by page.";
        closePage();
    });
    connect(webView, &QWebEngineView::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                renderProcessEnded(status, exitCode);
            });
    connect(webView, &WebView::needNew, this, &BrowserWidget::openPage);
    connect(profile, &QWebEngineProfile::downloadRequested, this, &BrowserWidget::downloadRequested);

    ui->contentLayout->addWidget(webView);
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, true);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
}

BrowserWidget::~BrowserWidget()
{
    delete webView;
    delete ui;
}

void BrowserWidget::showEngineMissing(const QString& missing)
{
    auto* panel = new QWidget(ui->contentWidget);
    panel->setObjectName(QStringLiteral("engineMissing"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(24, 8, 24, 24);
    layout->setSpacing(16);
    auto* heading = new QLabel(QStringLiteral("Web pages cannot be shown"), panel);
    heading->setObjectName(QStringLiteral("engineMissingHeading"));
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    auto* text = new QLabel(missing, panel);
    text->setObjectName(QStringLiteral("engineMissingText"));
    missingAddress = new QLabel(panel);
    missingAddress->setObjectName(QStringLiteral("engineMissingAddress"));
    missingAddress->hide();
    for (QLabel* label : { heading, text, missingAddress }) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(label);
    }
    layout->addStretch(1);
    ui->contentLayout->addWidget(panel);
}

QString BrowserWidget::title() const
{
    return ui->formTitle->text();
}

QString BrowserWidget::acronym() const
{
    return makeButtonAcro(menuTitle);
}

QString BrowserWidget::reportsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/vu_reports");
}

void BrowserWidget::setAttached(bool attached)
{
    TaskPageWidget::setAttached(attached);
    style()->unpolish(ui->detachButton);
    style()->polish(ui->detachButton);
}

void BrowserWidget::setTitle(QString title)
{
    ServerText::setPlain(ui->formTitle, title);
    emit titleChanged(title);
}

void BrowserWidget::setUrl(QUrl url)
{
    qInfo() << "Setting URL:" << url;
    if (webView) {
        webView->load(url);
        return;
    }
    missingAddress->setText(QStringLiteral("The page asked for: %1").arg(url.toDisplayString()));
    missingAddress->show();
}

WebView* BrowserWidget::openPage()
{
    // A page's script may open pages without end, each a task page with a web page of its
    // own: only so many at a time.
    if (!context->mayOpenPage()) {
        qWarning() << "BrowserWidget::openPage() - refused a page opened by a page:" << WebContext::MaxOpenedPages
                   << "such pages are open";
        return nullptr;
    }
    BrowserWidget* opened = emit needNew(menuTitle);
    if (!opened || !opened->webView)
        return nullptr;
    context->addOpenedPage(opened);
    return opened->webView;
}

void BrowserWidget::closePage()
{
    emit removeFromTaskbar();
    deleteLater();
}

void BrowserWidget::downloadRequested(QWebEngineDownloadItem* download)
{
    qDebug() << "downloadRequested:" << download->url() << " |name:" << download->downloadFileName() << " | "
             << download->downloadDirectory();
    // Every page on the profile hears every download; only the page that started it takes it.
    if (download->page() != webView->page()) {
        qDebug() << "Download from different page";
        return;
    }
    if (download->state() == QWebEngineDownloadItem::DownloadInProgress) {
        qWarning() << "Download already in progress";
        return;
    }
    const QString folder = reportsFolder();
    if (!QDir().mkpath(folder)) {
        qCritical() << "Could not create download path" << QFileInfo(folder).absoluteFilePath();
        return;
    }
    download->setDownloadDirectory(folder);
    connect(download, &QWebEngineDownloadItem::finished, this, &BrowserWidget::downloadFinished);
    download->accept();
}

void BrowserWidget::downloadFinished()
{
    auto* download = qobject_cast<QWebEngineDownloadItem*>(sender());
    if (!download)
        return;
    qDebug() << "Download finished:" << download->downloadFileName();
    const QString file = download->downloadDirectory() + QLatin1Char('/') + download->downloadFileName();
    if (download->state() == QWebEngineDownloadItem::DownloadCompleted) {
        if (!Desktop::startDetached(file)) {
            qDebug() << "Failed to open with native application. Open file browser.";
            Desktop::openUrl(QUrl::fromLocalFile(download->downloadDirectory()));
            tellWhereSaved(file);
        }
    } else {
        // What is on disk is not the document: never hand it on as if it were.
        qWarning() << "BrowserWidget::downloadFinished() - download did not complete:" << file
                   << download->interruptReasonString();
        auto* box = new QMessageBox(
            QMessageBox::Warning, QStringLiteral("Download failed"),
            ServerText::forAutoText(
                QStringLiteral("The download of '%1' did not complete.").arg(download->downloadFileName())),
            QMessageBox::Ok);
        box->setInformativeText(download->interruptReasonString());
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
    closePage();
}

void BrowserWidget::tellWhereSaved(const QString& file)
{
    // The page goes at once: the box stands on its own.
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Download saved"),
                                QStringLiteral("No application on this computer opened the downloaded file. It "
                                               "was saved as:\n\n%1")
                                    .arg(QDir::toNativeSeparators(file)),
                                QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void BrowserWidget::renderProcessEnded(int status, int exitCode)
{
    QString title;
    switch (status) {
    case QWebEnginePage::NormalTerminationStatus:
        title = QStringLiteral("Render process normal exit");
        break;
    case QWebEnginePage::AbnormalTerminationStatus:
        title = QStringLiteral("Render process abnormal exit");
        break;
    case QWebEnginePage::CrashedTerminationStatus:
        title = QStringLiteral("Render process crashed");
        break;
    case QWebEnginePage::KilledTerminationStatus:
        title = QStringLiteral("Render process killed");
        break;
    }
    // The page (a detached one is its own window) may be closed while the question waits.
    ModalDialog<QMessageBox> box(
        this, QMessageBox::Question, title,
        QStringLiteral("Render process exited with code: %1\nDo you want to reload the page ?").arg(exitCode),
        QMessageBox::Yes | QMessageBox::No, window());
    if (box.exec() == QMessageBox::Yes && box.ownerAlive())
        QTimer::singleShot(0, webView, &QWebEngineView::reload);
}

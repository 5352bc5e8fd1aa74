#include "shell/MainWindow.h"

#include "ui_MainWindow.h"

#include "connection/HostInfo.h"
#include "connection/MainConnection.h"
#include "files/BrowserWidget.h"
#include "files/FileBrowser.h"
#include "files/FileViewer.h"
#include "files/ImageFileViewer.h"
#include "files/PdfFileViewer.h"
#include "platform/Desktop.h"
#include "settings/SettingsManager.h"
#include "shell/HomePageWidget.h"
#include "shell/MenuItemModel.h"
#include "shell/ScheduledProcessFlyout.h"
#include "shell/TaskManager.h"

#include <QAction>
#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageReader>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPixmap>
#include <QPointer>
#include <QPrintDialog>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryFile>
#include <QTextDocument>
#include <QUrl>
#include <QWebEngineProfile>

const char* const MainWindow::defaultHelpUrl = "https://docs.quenmark.com/vu/manual/";

namespace {

// An image is decoded only when its header declares no more pixels than this (4 bytes
// each: 256 MiB).
constexpr qint64 maxImagePixels = qint64(64) * 1024 * 1024;

} // namespace

MainWindow::MainWindow(MainConnection* mainConnection, QTcpServer* debugServer, QWidget* parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
    , m_mainConnection(mainConnection)
    , m_debugServer(debugServer)
{
    ui->setupUi(this);

    m_menuModel.reset(new MenuItemModel);
    m_homePage = new HomePageWidget(m_menuModel.data(), this);
    m_homePage->setUserName(m_mainConnection->username());

    QString releaseLabel;
    if (const HostInfo* host = m_mainConnection->hostInfo()) {
        if (!host->releaseTitle.isEmpty())
            releaseLabel = host->releaseTitle + QStringLiteral(": ");
        SettingsManager::instance()->setReleaseKey(
            QStringLiteral("%1:%2:%3").arg(host->host).arg(host->port).arg(host->releaseKey));
    }
    releaseLabel += m_mainConnection->currentRelease().title;
    m_homePage->setReaseName(releaseLabel);
    if (!releaseLabel.isEmpty())
        setWindowTitle(windowTitle() + QStringLiteral(" - ") + QGuiApplication::applicationDisplayName());

    ui->taskManager->setHomepage(m_homePage);
    connect(m_homePage, &HomePageWidget::itemActivated, this, &MainWindow::menuItemSelected);
    connect(m_homePage, &HomePageWidget::launchWeb, this, &MainWindow::launchInternalBrowser);
    connect(m_homePage, &HomePageWidget::menuHistoryActivated, this, &MainWindow::menuHistoryRequested);
    connect(ui->actionVU_Manual, &QAction::triggered, this, QOverload<>::of(&MainWindow::displayHelpTopic));

    connect(ui->taskManager, &TaskManager::schedProcActivated, m_mainConnection, &MainConnection::requestSchedProcData);
    connect(m_mainConnection, &MainConnection::menuReceived, this, &MainWindow::setRootMenuItem);
    connect(m_mainConnection, &MainConnection::scheduledProcessCountChanged, ui->taskManager,
            &TaskManager::setScheduledTaskCount);
    connect(m_mainConnection, &MainConnection::schedProcListReceived, this, &MainWindow::schedProcListReceived);
    connect(m_mainConnection, &MainConnection::launchWeb, this, &MainWindow::launchInternalBrowser);
    connect(ui->taskManager, &TaskManager::filesActivated, this, &MainWindow::filesActivated);
    ui->taskManager->setScheduledTaskCount(m_mainConnection->schedProcCount());

    m_homePage->setFocus();

    m_webProfile = new QWebEngineProfile(m_mainConnection->username(), this);
}

MainWindow::~MainWindow()
{
    if (m_fileBrowser) {
        m_fileBrowser->close();
        m_fileBrowser->deleteLater();
    }
    // Web pages must go before the profile they live on.
    qDeleteAll(findChildren<BrowserWidget*>());
    delete m_webProfile;
}

TaskManager* MainWindow::taskManager() const
{
    return ui->taskManager;
}

void MainWindow::setRootMenuItem(MenuItem* rootItem)
{
    m_menuModel->setRootItem(rootItem);
}

void MainWindow::menuItemSelected(QModelIndex index)
{
    emit menuOptionSelected(index.data(MenuItemModel::PathRole).toString());
}

void MainWindow::schedProcListReceived(MainConnection::SchedProcList procList)
{
    ScheduledProcessFlyout::showList(procList, ui->taskManager->schedProcGlobalGeometry(), m_mainConnection);
}

void MainWindow::hubChannelState(ushort channelId, bool isConnected)
{
    qInfo() << "Channel" << channelId << " isConnected:" << isConnected;
}

void MainWindow::hubChannelMessageRcvd(ushort channelId, const char* data, int dataLength) { }

void MainWindow::destroyHubConnections() { }

void MainWindow::passwordChangeRequested(QString currentPassword, QString newPassword)
{
    m_pendingNewPassword = newPassword;
    emit requestChangePassword(m_mainConnection->username(), currentPassword, newPassword);
}

void MainWindow::changePasswordResult(bool success, QString message)
{
    if (m_pendingNewPassword.isEmpty())
        return;
    const QString newPassword = m_pendingNewPassword;
    m_pendingNewPassword.clear();

    QPointer<QMessageBox> box = new QMessageBox(
        QMessageBox::Information, success ? tr("Password Change Successful") : tr("Password Change Failed"),
        success && message.isEmpty() ? tr("Password changed as requested") : message, QMessageBox::Ok, this);
    box->exec();
    delete box;
    if (success)
        m_mainConnection->setPassword(newPassword);
}

BrowserWidget* MainWindow::launchInternalBrowser(QString menuTitle)
{
    QString title = QStringLiteral("Web View");
    if (!menuTitle.isEmpty()) {
        const QModelIndexList found
            = m_menuModel->match(QModelIndex(), MenuItemModel::PathRole, menuTitle, 1,
                                 Qt::MatchExactly | Qt::MatchRecursive | Qt::MatchCaseSensitive);
        title = found.isEmpty() ? menuTitle : found.first().data(Qt::DisplayRole).toString();
    }
    auto* page = new BrowserWidget(title, m_webProfile, this);
    page->setAttached(true);
    QPointer<BrowserWidget> guard(page);
    connect(page, &BrowserWidget::removeFromTaskbar, this, [this, guard] {
        if (guard)
            ui->taskManager->removeApplication(guard, false);
    });
    connect(page, &BrowserWidget::needNew, this, &MainWindow::launchInternalBrowser);
    ui->taskManager->addApplication(page);
    return page;
}

void MainWindow::menuHistoryRequested()
{
    const QString historyFile = m_mainConnection->historyFile();
    if (historyFile.isEmpty()) {
        qWarning() << "Menu History filename not available.";
        return;
    }
    fileBrowser()->downloadAndView(QStringLiteral("Menu History"), historyFile);
}

void MainWindow::filesActivated()
{
    m_mainConnection->fileReqInfoData(this, QVariant(QStringLiteral("fileFlyout")), QString(), false, QString());
}

void MainWindow::fileRespInfoData(const QVariant& cookie, const Menu::FileInfoData* data, const QString& error)
{
    if (cookie.toString() != QLatin1String("fileFlyout")) {
        qWarning() << "MainWindow::fileRespInfoData() - invalid context";
        return;
    }
    if (!error.isEmpty() || !data) {
        qWarning() << "MainWindow::fileRespInfoData() - failed" << error;
        return;
    }
    // The recent-files pop-up that lists the answer is not part of this window yet.
}

FileBrowser* MainWindow::fileBrowser()
{
    if (!m_fileBrowser) {
        m_fileBrowser = new FileBrowser(m_mainConnection, nullptr);
        connect(m_fileBrowser, &FileBrowser::viewData, this, &MainWindow::viewData, Qt::QueuedConnection);
        connect(m_fileBrowser, &FileBrowser::batchPrintInProgress, this, &MainWindow::filebrowserBatchPrint);
    }
    return m_fileBrowser;
}

void MainWindow::filebrowserBatchPrint(bool batchInProgress)
{
    m_batchPrintRunning = batchInProgress;
    m_batchPrintDialogAccepted = false;
}

void MainWindow::viewData(QString title, QByteArray data)
{
    if (data.isEmpty()) {
        showUnableToView(QStringLiteral("This file is empty."));
        return;
    }
    QString fileName = title.trimmed();
    fileName.replace(QRegularExpression(QStringLiteral("[ %\\\\/:*?\"<>|]")), QStringLiteral("_"));
    qDebug() << "filename" << title << " -> " << fileName;

    const QMimeDatabase mimeDatabase;
    const QMimeType type = mimeDatabase.mimeTypeForFileNameAndData(fileName, data);
    qInfo() << "MIME type:" << type.name();
    // The name wins over weak content rules; a PDF's content is decisive all the same.
    const QMimeType content = mimeDatabase.mimeTypeForData(data);

    if (type.inherits(QStringLiteral("application/pdf")) || content.inherits(QStringLiteral("application/pdf"))) {
        auto* viewer = new PdfFileViewer(fileName, data);
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        viewer->show();
        return;
    }
    // Only data whose content is an image go to the image viewer; data merely named like
    // an image are shown as text.
    if (type.name().startsWith(QLatin1String("image/")) && content.name().startsWith(QLatin1String("image/"))) {
        viewImage(fileName, data);
        return;
    }
    viewText(fileName, data);
}

void MainWindow::viewImage(const QString& fileName, const QByteArray& data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize declared = reader.size();
    if (!declared.isValid()) {
        showUnableToView(QStringLiteral("The image cannot be read: %1").arg(reader.errorString()));
        return;
    }
    if (qint64(declared.width()) * declared.height() > maxImagePixels) {
        showUnableToView(QStringLiteral("The image is too large to show (%1 x %2 pixels).")
                             .arg(declared.width())
                             .arg(declared.height()));
        return;
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        showUnableToView(QStringLiteral("The image cannot be read: %1").arg(reader.errorString()));
        return;
    }
    auto* viewer = new ImageFileViewer(fileName, data, QPixmap::fromImage(image));
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->show();
}

void MainWindow::viewText(const QString& fileName, const QByteArray& data)
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("settings"));
    if (!settings.value(QStringLiteral("useExternalTextViewer"), false).toBool()) {
        const QString text = QString::fromLatin1(data.constData(), int(qstrnlen(data.constData(), data.size())));
        auto* viewer = new FileViewer(text);
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        viewer->setWindowTitle(fileName);
        connect(viewer, &FileViewer::printFile, this, &MainWindow::printDocument);
        viewer->show();
        return;
    }

    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/vu-XXXXXX-") + fileName);
    file.setAutoRemove(false);
    if (!file.open()) {
        qWarning() << "Unable to create temporary file";
        return;
    }
    if (file.write(data) != data.size() || !file.flush()) {
        qWarning() << "Unable to write temporary file" << file.fileName() << file.errorString();
        file.remove();
        return;
    }
    file.close();
    qDebug() << "data written to temp file:" << file.fileName();

    const QString program = settings.value(QStringLiteral("extTextViewerPath")).toString().trimmed();
    const QStringList arguments
        = settings.value(QStringLiteral("extTextViewerArgs")).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    qInfo() << "Starting external document viewer:" << program << arguments << file.fileName();
    if (!Desktop::startDetached(file.fileName(), program, arguments)) {
        QMessageBox box(QMessageBox::Warning, QString(), QStringLiteral("Unable to open external text viewer."),
                        QMessageBox::Ok);
        box.setInformativeText(QStringLiteral("Please check user settings."));
        box.exec();
    }
}

void MainWindow::showUnableToView(const QString& text)
{
    QMessageBox::information(this, QStringLiteral("Unable to view"), text, QMessageBox::Ok);
}

void MainWindow::printDocument(QString text)
{
    m_printQueue.append(text);
    if (m_printQueue.size() > 1)
        return;

    if (!(m_batchPrintRunning && m_batchPrintDialogAccepted)) {
        QPointer<MainWindow> guard(this);
        QScopedPointer<QPrintDialog> dialog(new QPrintDialog(&m_printer));
        const bool accepted = dialog->exec() == QDialog::Accepted;
        if (!guard)
            return;
        if (!accepted) {
            if (m_fileBrowser)
                m_fileBrowser->cancelBatch();
            m_printQueue.clear();
            return;
        }
        if (m_batchPrintRunning)
            m_batchPrintDialogAccepted = true;
    }
    printQueue();
}

void MainWindow::printQueue()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::TypeWriter);
    const QFontMetricsF metrics(font);
    while (!m_printQueue.isEmpty()) {
        QTextDocument document;
        document.setDocumentMargin(0);
        document.setDefaultFont(font);
        document.setPlainText(m_printQueue.first());
        const QSizeF pageSize(qMax(80 * metrics.maxWidth(), document.idealWidth()),
                              qMax(66 * metrics.lineSpacing(), document.pageSize().height()));
        document.setPageSize(pageSize);
        qDebug() << "pagesize:" << pageSize << " pagecount:" << document.pageCount()
                 << "idealwidth:" << document.idealWidth();
        document.print(&m_printer);
        m_printQueue.removeFirst();
    }
}

void MainWindow::displayHelpTopic(QString url)
{
    if (url.isEmpty())
        url = QString::fromLatin1(defaultHelpUrl);
    qInfo() << "Launching external help documentation URL:" << url;
    Desktop::openUrl(QUrl::fromUserInput(url));
}

void MainWindow::displayHelpTopic()
{
    displayHelpTopic(QString());
}

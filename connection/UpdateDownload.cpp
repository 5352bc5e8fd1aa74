#include "connection/UpdateDownload.h"

#include "base/StyleManager.h"
#include "connection/LifetimeGuard.h"
#include "connection/UpdateFolder.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressDialog>
#include <QTimer>
#include <QUrl>

#include <climits>

UpdateDownload::UpdateDownload(QObject* parent)
    : QObject(parent)
{
}

UpdateDownload::~UpdateDownload()
{
    // A download still running goes with the network manager; none of its signals may
    // reach us on the way.
    if (m_installerReply) {
        m_installerReply->disconnect(this);
        m_installerReply->abort();
    }
    delete m_progressDialog;
}

bool UpdateDownload::isRunning() const
{
    return !m_installerReply.isNull();
}

namespace {

bool isSuccessStatus(const QNetworkReply* reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() && status.toInt() >= 200 && status.toInt() <= 299;
}

} // namespace

void UpdateDownload::start(const QString& installerUrl, QWidget* dialogParent)
{
    // Only one download at a time: an earlier one belongs to an offer that is over.
    abandon();
    discardFile();
    m_dialogParent = dialogParent;

    const QUrl address(installerUrl, QUrl::TolerantMode);
    const QString fileName = address.fileName(QUrl::FullyDecoded);
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String("..")
        || fileName.contains(QChar::Null)) {
        qWarning() << "Runner::downloadUpdate() - the installer address names no file:" << installerUrl;
        downloadFailed(tr("The installer address names no file: %1").arg(installerUrl));
        return;
    }

    if (!UpdateFolder::recreate()) {
        qCritical() << "Unable to create temp download folder";
        downloadFailed(tr("Unable to create temp download folder %1").arg(UpdateFolder::path()));
        return;
    }

    m_installerFile = new QFile(UpdateFolder::path() + QLatin1Char('/') + fileName, this);
    qInfo() << "Creating file:" << m_installerFile->fileName();
    // Unbuffered, so that a write that fails is seen at once.
    if (!m_installerFile->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        const QString error = m_installerFile->errorString();
        discardFile();
        qCritical() << "Unable to write installer/updater file" << error;
        downloadFailed(tr("Unable to write installer/updater file: %1").arg(error));
        return;
    }
    m_installerBytes = 0;

    // Made for the first download, not with the controller: a network manager loads its
    // network plugins, which the start-up to the log-in dialog would otherwise wait for.
    // A child, unlike a manager that is never deleted: it takes a running download along.
    if (!m_networkManager)
        m_networkManager = new QNetworkAccessManager(this);
    QNetworkReply* reply = m_networkManager->get(QNetworkRequest(address));
    m_installerReply = reply;
    connect(reply, &QNetworkReply::downloadProgress, this, &UpdateDownload::replyProgress);
    connect(reply, &QNetworkReply::readyRead, this, &UpdateDownload::replyReadyRead);
    connect(reply, &QNetworkReply::finished, this, &UpdateDownload::replyFinished);
    // Made now, not at the first progress report: Qt reports progress at most every
    // 100 ms, and a download that stalls before its first report must show the dialog too.
    openProgressDialog();
}

void UpdateDownload::replyProgress(qint64 progress, qint64 maximum)
{
    const LifetimeGuard::Frame frame(sender());
    if (!m_installerReply)
        return;
    qDebug() << "Downloading installer:" << progress << "/" << maximum;
    showProgress(progress, maximum);
}

void UpdateDownload::openProgressDialog()
{
    auto* dialog = new QProgressDialog(tr("Downloading Update..."), tr("Abort Update"), 0, 0, m_dialogParent);
    dialog->setStyleSheet(StyleManager::unthemedStylesheet());
    dialog->setMinimumDuration(2000);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QProgressDialog::canceled, this, &UpdateDownload::progressDialogCanceled, Qt::DirectConnection);
    m_progressDialog = dialog;
    m_progressTotal = -1;
    m_progressUnit = 1;
    // The minimum duration counts from here.
    const LifetimeGuard::Frame frame(dialog);
    dialog->setValue(0);
}

void UpdateDownload::showProgress(qint64 received, qint64 total)
{
    const QPointer<QProgressDialog> dialog = m_progressDialog;
    if (!dialog)
        return;
    // Until the total is known (it never is without a Content-Length) the bar only shows
    // that something is happening.
    if (total >= 0 && total != m_progressTotal) {
        m_progressTotal = total;
        m_progressUnit = 1;
        while (total / m_progressUnit > INT_MAX)
            m_progressUnit *= 1024;
        dialog->setRange(0, int(total / m_progressUnit));
    }
    // A shown window-modal progress dialog processes events in here: the download may
    // end, fail or be cancelled before it returns.
    const LifetimeGuard::Frame frame(dialog);
    dialog->setValue(int(qMin<qint64>(received / m_progressUnit, INT_MAX)));
    if (dialog && dialog == m_progressDialog && total >= 0 && received >= total)
        closeProgressDialog();
}

void UpdateDownload::replyReadyRead()
{
    const LifetimeGuard::Frame frame(sender());
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply || reply != m_installerReply)
        return;
    // A body that is not the installer (a redirection or an error page) is not kept.
    if (!isSuccessStatus(reply)) {
        reply->readAll();
        return;
    }
    if (!writeInstaller(reply->readAll()))
        return;
    // Qt's own progress reports lag behind what has arrived; the bar follows the file.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    showProgress(m_installerBytes, length.isValid() ? length.toLongLong() : -1);
}

bool UpdateDownload::writeInstaller(const QByteArray& data)
{
    if (!m_installerFile) {
        downloadFailed(tr("Unable to write installer/updater file: %1").arg(QString()));
        return false;
    }
    qint64 written = 0;
    while (written < data.size()) {
        // A short write is tried again; the next attempt reports why it failed.
        const qint64 n = m_installerFile->write(data.constData() + written, data.size() - written);
        if (n <= 0)
            break;
        written += n;
    }
    m_installerBytes += written;
    if (written == data.size())
        return true;
    const QString error = m_installerFile->errorString();
    qCritical() << "Unable to write installer/updater file" << error;
    downloadFailed(tr("Unable to write installer/updater file: %1").arg(error));
    return false;
}

void UpdateDownload::replyFinished()
{
    const LifetimeGuard::Frame frame(sender());
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply || reply != m_installerReply)
        return;

    if (reply->error() != QNetworkReply::NoError) {
        qWarning() << "Update download failed:" << reply->errorString();
        downloadFailed(reply->errorString());
        return;
    }
    // A redirection is not followed: only the address the hub gave is trusted for an
    // installer, and Qt reports a redirection as a download without error.
    if (!isSuccessStatus(reply)) {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        const QString details = status.isValid()
            ? tr("The server answered %1 %2 instead of sending the installer.").arg(status.toInt()).arg(reason)
            : tr("The installer address is not a web address: %1").arg(reply->url().toString());
        qWarning() << "Update download failed:" << details;
        downloadFailed(details);
        return;
    }
    if (!writeInstaller(reply->readAll()))
        return;
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() != m_installerBytes) {
        const QString details
            = tr("The download ended after %1 of %2 bytes.").arg(m_installerBytes).arg(length.toLongLong());
        qWarning() << "Update download failed:" << details;
        downloadFailed(details);
        return;
    }
    m_installerFile->close();
    if (m_installerFile->error() != QFileDevice::NoError) {
        downloadFailed(tr("Unable to write installer/updater file: %1").arg(m_installerFile->errorString()));
        return;
    }

    const QString path = QFileInfo(*m_installerFile).absoluteFilePath();
    abandon();
    emit completed(path);
}

void UpdateDownload::progressDialogCanceled()
{
    const LifetimeGuard::Frame frame(sender());
    qInfo() << "Client updater cancelled.";
    abandon();
    discardFile();
    emit canceled();
}

void UpdateDownload::abandon()
{
    if (QNetworkReply* reply = m_installerReply) {
        m_installerReply = nullptr;
        reply->disconnect(this);
        reply->abort();
        LifetimeGuard::release(reply);
    }
    closeProgressDialog();
}

void UpdateDownload::closeProgressDialog()
{
    QProgressDialog* dialog = m_progressDialog;
    if (!dialog)
        return;
    m_progressDialog = nullptr;
    dialog->disconnect(this);
    dialog->hide();
    // Out of the log-in dialog's hands: that one may go before this one can be deleted.
    LifetimeGuard::release(dialog);
}

void UpdateDownload::discardFile()
{
    // What was written stays on disk until the next log-in or download empties the folder.
    delete m_installerFile;
    m_installerFile = nullptr;
}

void UpdateDownload::downloadFailed(const QString& details)
{
    abandon();
    discardFile();
    // Told from the event loop, not from inside the reply's or the hub's signals.
    QTimer::singleShot(0, this, [this, details] { emit failed(details); });
}

#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class QProgressDialog;
class QWidget;

// The client update's download, for the start-up controller: the installer from the address
// the hub gave into the user's own update folder, with a window-modal progress dialog that
// can abort it. Exactly one of failed, completed and canceled ends each download.
class UpdateDownload : public QObject
{
    Q_OBJECT
public:
    explicit UpdateDownload(QObject* parent = nullptr);
    ~UpdateDownload() override;

    // Starts the download; one still running is abandoned first. The progress dialog is a
    // child of dialogParent (which may go before it).
    void start(const QString& installerUrl, QWidget* dialogParent);
    // Stops the running download, if any, and closes its progress dialog. Nothing is emitted.
    void abandon();
    // Forgets the installer file; what was written stays on disk.
    void discardFile();
    bool isRunning() const;

signals:
    // Emitted from the event loop; the download is over and its file discarded.
    void failed(QString details);
    // The installer is written whole and closed at path.
    void completed(QString path);
    // The user aborted the download in the progress dialog.
    void canceled();

private slots:
    void replyProgress(qint64 progress, qint64 maximum);
    void replyReadyRead();
    void replyFinished();
    void progressDialogCanceled();

private:
    void downloadFailed(const QString& details);
    void openProgressDialog();
    // Shows received of total bytes (total -1: unknown) in the progress dialog.
    void showProgress(qint64 received, qint64 total);
    void closeProgressDialog();
    // Appends data to the installer file; a failure ends the download (false).
    bool writeInstaller(const QByteArray& data);

    // Made by the first start.
    QNetworkAccessManager* m_networkManager = nullptr;
    QPointer<QWidget> m_dialogParent;
    QPointer<QProgressDialog> m_progressDialog;
    // A child; after a successful download it stays, closed.
    QFile* m_installerFile = nullptr;
    QPointer<QNetworkReply> m_installerReply;
    qint64 m_installerBytes = 0;
    // Installer sizes past the progress bar's int range are shown in larger units.
    qint64 m_progressUnit = 1;
    qint64 m_progressTotal = -1;
};

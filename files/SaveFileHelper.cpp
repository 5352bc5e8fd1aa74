#include "files/SaveFileHelper.h"

#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QSaveFile>
#include <QSettings>

namespace {

const QString downloadLocationKey = QStringLiteral("downloadLocation");

} // namespace

QString SaveFileHelper::startFolder()
{
    QSettings settings;
    if (settings.contains(downloadLocationKey))
        return settings.value(downloadLocationKey).toString();
    return QDir::homePath();
}

QString SaveFileHelper::chooseFile(QWidget* parent, const QString& proposedName)
{
    QPointer<QWidget> guard(parent);
    const QString proposed = QDir(startFolder()).absoluteFilePath(proposedName);
    const QString chosen = QFileDialog::getSaveFileName(parent, QStringLiteral("Save As"), proposed, QString());
    if (chosen.isEmpty())
        return QString();

    const QFileInfo info(chosen);
    if (info.exists() && !info.isWritable()) {
        QMessageBox::information(guard.data(), QStringLiteral("File not writable"),
                                 QStringLiteral("Unable to write to file '%1'").arg(info.absoluteFilePath()),
                                 QMessageBox::Ok);
        return QString();
    }
    QSettings().setValue(downloadLocationKey, info.absolutePath());
    return chosen;
}

bool SaveFileHelper::writeFile(QWidget* parent, const QString& fileName, const QByteArray& data)
{
    QSaveFile file(fileName);
    bool written = false;
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning() << "Cannot open file for writing!" << fileName;
    } else if (file.write(data) != data.size() || !file.commit()) {
        qWarning() << "SaveFileHelper::writeFile() - write failed:" << fileName << file.errorString();
    } else {
        written = true;
    }
    if (written)
        return true;

    auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Save Failed"),
                                QStringLiteral("Could not write file '%1'").arg(fileName), QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return false;
}

bool SaveFileHelper::saveAs(QWidget* parent, const QString& proposedName, QByteArray data)
{
    QPointer<QWidget> guard(parent);
    const QString chosen = chooseFile(parent, proposedName);
    if (chosen.isEmpty())
        return false;
    return writeFile(guard.data(), chosen, data);
}

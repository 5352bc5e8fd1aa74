#pragma once

// Real documents made at test time, a file the test process cannot write to (even as
// root), and the answer to a save dialog.

#include "support/ModalAnswerer.h"

#include <QBuffer>
#include <QByteArray>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <QTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <memory>

namespace vutest {

// A PDF of pages pages, each with "Page <n>" on it, of the given size in inches.
inline QByteArray makePdf(int pages, const QString& title = QString(), const QSizeF& inches = QSizeF(8.5, 11))
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setPageSize(QPageSize(inches, QPageSize::Inch));
        writer.setResolution(72);
        QPainter painter(&writer);
        for (int page = 0; page < pages; ++page) {
            if (page > 0)
                writer.newPage();
            painter.drawText(QPointF(40, 40), QStringLiteral("Page %1").arg(page + 1));
        }
    }
    return buffer.data();
}

inline QByteArray makeImage(const char* format, const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return buffer.data();
}

// Makes an existing file unwritable while it lives: read-only permissions, and where
// those do not bind the process (root), the file system's immutable flag.
class UnwritableFile
{
public:
    explicit UnwritableFile(const QString& path)
        : m_path(path)
    {
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        if (QFileInfo(path).isWritable())
            m_immutable = setImmutable(true);
    }
    ~UnwritableFile()
    {
        if (m_immutable)
            setImmutable(false);
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    UnwritableFile(const UnwritableFile&) = delete;
    UnwritableFile& operator=(const UnwritableFile&) = delete;

    bool isUnwritable() const { return !QFileInfo(m_path).isWritable(); }

private:
    bool setImmutable(bool on)
    {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QString m_path;
    bool m_immutable = false;
};

// Answers the next save dialog with fileName (an empty name cancels it) and records the
// file the dialog proposed.
class SaveDialogAnswer
{
public:
    explicit SaveDialogAnswer(const QString& fileName)
        : m_answerer(std::make_unique<ModalAnswerer>([this, fileName](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog) {
                qWarning("SaveDialogAnswer: the modal widget is a %s", modal->metaObject()->className());
                return;
            }
            m_caption = dialog->windowTitle();
            const QStringList proposed = dialog->selectedFiles();
            m_proposed = proposed.value(0);
            if (fileName.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(fileName);
                static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
            }
        }))
    {
    }
    bool answered() const { return m_answerer->answered(); }
    QString proposed() const { return m_proposed; }
    QString caption() const { return m_caption; }

private:
    QString m_proposed;
    QString m_caption;
    std::unique_ptr<ModalAnswerer> m_answerer;
};

} // namespace vutest

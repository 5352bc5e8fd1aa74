#include "support/PipeBait.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vutest {

PipeBait::PipeBait()
    : m_path(QFile::encodeName(m_dir.filePath(QStringLiteral("bait.pipe"))))
{
    if (!m_dir.isValid() || mkfifo(m_path.constData(), 0600) != 0)
        return;
    m_writer = std::thread([this] { serve(); });
}

PipeBait::~PipeBait()
{
    if (!m_writer.joinable())
        return;
    // The writer waits for a reader: this one lets it go, and it ends.
    m_closing = true;
    const int reader = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    m_writer.join();
    if (reader >= 0)
        ::close(reader);
}

QString PipeBait::path() const
{
    return QFile::decodeName(m_path);
}

void PipeBait::serve()
{
    for (;;) {
        const int fd = ::open(m_path.constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Closed at once: the reader reads the end of the pipe.
        ::close(fd);
        if (m_closing)
            return;
        ++m_opens;
    }
}

} // namespace vutest

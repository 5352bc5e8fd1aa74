#pragma once

#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

namespace vutest {

// A named pipe that nothing may open. Opening a pipe for reading waits for a writer, so
// code that opens it would hold its thread for ever; a thread of the fixture's own waits
// as that writer, so such an open completes at once (the pipe reads empty) and is
// counted, and a test that finds it opened fails instead of hanging.
class PipeBait
{
public:
    PipeBait();
    ~PipeBait();
    PipeBait(const PipeBait&) = delete;
    PipeBait& operator=(const PipeBait&) = delete;

    bool isReady() const { return m_writer.joinable(); }
    QString path() const;

    // True when the pipe was opened since the last call (or since construction).
    bool opened() { return m_opens.exchange(0) > 0; }

private:
    void serve();

    QTemporaryDir m_dir;
    QByteArray m_path;
    std::atomic<int> m_opens { 0 };
    std::atomic<bool> m_closing { false };
    std::thread m_writer;
};

} // namespace vutest

/*
 * Records Qt's log messages through a static handler, which finds the capture to write to in
 * s_current because Qt takes a plain function and no object. Construction saves the former capture
 * and handler, and destruction puts them back, so captures must end in the reverse order of their
 * making.
 */
#include "support/LogCapture.h"

namespace vutest {

namespace {
    LogCapture* s_current = nullptr;
}

LogCapture::LogCapture()
    : m_outer(s_current)
{
    // Set before the handler goes in, so that its first message already finds this capture.
    s_current = this;
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    s_current = m_outer;
}

QStringList LogCapture::texts() const
{
    QStringList out;
    for (const Entry& e : m_entries)
        out << e.text;
    return out;
}

QStringList LogCapture::texts(QtMsgType type) const
{
    QStringList out;
    for (const Entry& e : m_entries)
        if (e.type == type)
            out << e.text;
    return out;
}

bool LogCapture::contains(QtMsgType type, const QString& text) const
{
    for (const Entry& e : m_entries)
        if (e.type == type && e.text == text)
            return true;
    return false;
}

int LogCapture::countContaining(QtMsgType type, const QString& fragment) const
{
    // Counts messages, not occurrences: a fragment that stands twice in one message adds 1.
    int n = 0;
    for (const Entry& e : m_entries)
        if (e.type == type && e.text.contains(fragment))
            ++n;
    return n;
}

int LogCapture::countContaining(const QString& fragment) const
{
    int n = 0;
    for (const Entry& e : m_entries)
        if (e.text.contains(fragment))
            ++n;
    return n;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    LogCapture* self = s_current;
    if (!self)
        return;
    self->m_entries.append({ type, text });
    if (self->m_forward && self->m_previous)
        self->m_previous(type, context, text);
}

} // namespace vutest

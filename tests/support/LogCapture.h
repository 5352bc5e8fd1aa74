#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace vutest {

// Records every message that goes through Qt's message handler while it lives, so that
// tests can check exact log texts and levels. Messages are passed on to the handler that
// was installed before. Captures nest: the innermost one records.
class LogCapture
{
public:
    struct Entry
    {
        QtMsgType type;
        QString text;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QList<Entry> entries() const { return m_entries; }
    QStringList texts() const;
    QStringList texts(QtMsgType type) const;
    // Exact match of a whole message.
    bool contains(QtMsgType type, const QString& text) const;
    // Number of messages of this type that contain the fragment.
    int countContaining(QtMsgType type, const QString& fragment) const;
    int countContaining(const QString& fragment) const;
    void clear() { m_entries.clear(); }
    // When false (the default is true) captured messages are not passed on.
    void setForwarding(bool forward) { m_forward = forward; }

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text);

    QList<Entry> m_entries;
    QtMessageHandler m_previous = nullptr;
    LogCapture* m_outer = nullptr;
    bool m_forward = true;
};

} // namespace vutest

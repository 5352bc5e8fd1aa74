#pragma once

#include <QByteArray>
#include <QIODevice>

// The in-memory device between a terminal session's protocol and its terminal widget:
// bytes received from the session are appended with dataIn and read by the widget; what
// the widget writes comes out as dataOut. Open it unbuffered: bytesAvailable counts only
// its own buffer, so QIODevice's buffer must not take bytes from it.
class DataPump : public QIODevice
{
    Q_OBJECT
public:
    explicit DataPump(QObject* parent = nullptr);

    bool isSequential() const override;
    qint64 bytesAvailable() const override;

public slots:
    // Appends to the read buffer, every byte NUL included, and emits readyRead.
    void dataIn(const QByteArray& data);

signals:
    void dataOut(const QByteArray& data);

protected:
    qint64 readData(char* data, qint64 maxlen) override;
    qint64 writeData(const char* data, qint64 len) override;

private:
    QByteArray m_readBuffer;
    // Where reading goes on in m_readBuffer: the bytes before it are read already. Reading
    // a large packet in many pieces must not move the rest forward after every piece.
    int m_readPos = 0;
};

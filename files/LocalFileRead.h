#pragma once

#include <QByteArray>
#include <QString>

// Reading a local file whole for sending it to the server.
class LocalFileRead
{
public:
    // Reads the regular file at path into *data when it holds at most maxBytes. Anything
    // else (a FIFO, a device, a folder, a file that has grown past maxBytes, a file that
    // cannot be opened) is refused without blocking and without reading more than
    // maxBytes + 1 bytes. Returns false on refusal.
    static bool readRegular(const QString& path, qint64 maxBytes, QByteArray* data);
};

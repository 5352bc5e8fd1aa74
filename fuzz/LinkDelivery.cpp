/*
 * Pumps the Qt event loop and, after each pass, checks both sockets for bytes still held in the
 * kernel, in Qt's buffers or in the TLS layer.
 */
#include "LinkDelivery.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QSslSocket>

#include <sys/ioctl.h>

namespace vufuzz {

namespace {

    bool idle(const QPointer<QSslSocket>& socket)
    {
        // A deleted or unconnected socket counts as idle, so an end that has gone cannot hold the
        // loop until the bound.
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            return true;
        int queued = 0;
        const qintptr descriptor = socket->socketDescriptor();
        if (descriptor >= 0 && ::ioctl(int(descriptor), FIONREAD, &queued) != 0)
            queued = 0;
        return queued == 0 && socket->bytesToWrite() == 0 && socket->encryptedBytesToWrite() == 0
            && socket->bytesAvailable() == 0 && socket->encryptedBytesAvailable() == 0;
    }

} // namespace

bool deliverAll(const QPointer<QSslSocket>& one, const QPointer<QSslSocket>& other, int boundMs)
{
    QElapsedTimer clock;
    clock.start();
    // Idle twice in a row: a read may answer with a write.
    int idleRounds = 0;
    while (idleRounds < 2) {
        if (clock.elapsed() > boundMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // processEvents leaves deleteLater objects alone, so they are destroyed here; a socket
        // among them turns its QPointer null, which idle accepts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        idleRounds = idle(one) && idle(other) ? idleRounds + 1 : 0;
    }
    return true;
}

} // namespace vufuzz

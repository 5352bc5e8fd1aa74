#pragma once

#include <QPointer>
#include <QSslSocket>

namespace vufuzz {

// Runs the event loop until what either end of a TLS link on loopback wrote has been read
// by the other: nothing is left to write on either side, nothing waits in either
// socket's buffers or in the kernel's. Both ends live in this process. Returns false when
// that took longer than boundMs. An end that closes or goes counts as delivered.
bool deliverAll(const QPointer<QSslSocket>& one, const QPointer<QSslSocket>& other, int boundMs);

} // namespace vufuzz

/*
 * Calls QSslSocket::supportsSsl() on a background thread for its loading effect; s_loading, used
 * without a lock, is non-null from start() until finish().
 */
#include "connection/SslLibraryLoader.h"

#include "connection/LogFile.h"

#include <QSslSocket>

#include <thread>

namespace {

std::thread* s_loading = nullptr;

} // namespace

void SslLibraryLoader::start()
{
    if (s_loading)
        return;
    s_loading = new std::thread([] {
        LogFile::holdLinesOfThisThread();
        QSslSocket::supportsSsl();
    });
}

void SslLibraryLoader::finish()
{
    if (!s_loading)
        return;
    s_loading->join();
    delete s_loading;
    s_loading = nullptr;
    // Only after the join are all held lines there.
    LogFile::writeHeldLines();
}

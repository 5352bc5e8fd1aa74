// The menu session's receiver of menu envelopes: parsing, dispatch and every handler,
// with a listing, a download and the scheduled processes waiting for their answers. No
// list longer than its bound ever reaches the client.

#include "FuzzSupport.h"

#include "connection/AbstractRemoteFileWorker.h"
#include "connection/MainConnection.h"
#include "connection/MenuItem.h"
#include "settings/SettingsManager.h"

#include <QObject>

namespace {

// One input becomes one message to a fresh connection. The requests go out first, so that an
// answer in the input can meet a request still pending. List sizes are checked as results arrive,
// in the requester and the signal handlers, while the printers are read back from the connection
// after the message has been processed.
class Requester : public QObject, public AbstractRemoteFileWorker
{
public:
    void fileRespInfoData(const QVariant&, const Menu::FileInfoData* data, const QString& error) override
    {
        if (data && data->fileinfo_size() > MainConnection::MaxListing)
            vufuzz::fail("a listing past its bound was delivered");
        // Covers the message object itself, sizeof bytes, and not the entries it refers to on the
        // heap.
        if (data)
            vufuzz::touch(reinterpret_cast<const char*>(data), sizeof(*data));
        // A QString holds two-byte UTF-16 units, so an error of 5 units spans 10 bytes.
        vufuzz::touch(reinterpret_cast<const char*>(error.constData()), error.size() * 2);
    }
    void fileRespDownload(const QVariant&, const QByteArray& data, const QString& error) override
    {
        vufuzz::touch(data.constData(), data.size());
        vufuzz::touch(reinterpret_cast<const char*>(error.constData()), error.size() * 2);
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vufuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MainConnection connection;
    SettingsManager::instance()->setMainConnection(nullptr);
    // The handler owns the tree it receives; without the delete, each delivered menu would leak.
    QObject::connect(&connection, &MainConnection::menuReceived, &connection, [](MenuItem* root) { delete root; });
    Requester requester;
    connection.fileReqInfoData(&requester, QVariant(), QStringLiteral("/"), false, QString());
    connection.fileReqDownload(&requester, QVariant(), QStringLiteral("/file"));
    connection.requestSchedProcData();
    QObject::connect(&connection, &MainConnection::schedProcListReceived, &connection,
                     [](const MainConnection::SchedProcList& list) {
                         if (list.size() > MainConnection::MaxSchedProcs)
                             vufuzz::fail("a scheduled-process list past its bound was delivered");
                     });
    QObject::connect(&connection, &MainConnection::releaseListRcvd, &connection,
                     [](const MainConnection::ReleaseList& list) {
                         if (list.size() > MainConnection::MaxReleases)
                             vufuzz::fail("a release list past its bound was delivered");
                     });
    // Sender and receiver share a thread, so a signal emitted during this call runs its handler at
    // once. The requests and connections above must therefore be in place before it.
    connection.processMessage(reinterpret_cast<const char*>(data), static_cast<int>(size));
    if (connection.printers().size() > MainConnection::MaxPrinters)
        vufuzz::fail("a printer list past its bound was taken");
    return 0;
}

// The hub session's receiver of control envelopes: parsing, dispatch and the handlers.

#include "FuzzSupport.h"

#include "connection/HubConnection.h"
#include "settings/SettingsManager.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vufuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HubConnection hub;
    SettingsManager::instance()->setMainConnection(nullptr);
    hub.processRawMessage(HubConnection::ControlMessage, reinterpret_cast<const char*>(data), static_cast<int>(size));
    return 0;
}

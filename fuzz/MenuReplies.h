#pragma once

#include "connection/MainConnection.h"

#include "menu.pb.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <optional>

namespace vufuzz {

// Answers the menu connection's waiting file requests as the menu server does: an
// envelope's bytes handed to the connection as the hub link hands over a menu frame.
class MenuReplies
{
public:
    using Type = MainConnection::PendingRequest::RequestType;

    // The id of the newest waiting request of that type (the highest id), if any.
    static std::optional<quint32> newest(const MainConnection& menu, Type type);
    // Any waiting request's id, chosen by pick among them (taken modulo their number).
    static std::optional<quint32> any(const MainConnection& menu, unsigned pick);
    static void deliver(MainConnection& menu, const Menu::Envelope& envelope);
    // Answers a waiting request that in chooses with a file operation's response: success,
    // failure, or neither, with or without a failure text.
    static void answerOperation(MainConnection& menu, FuzzedDataProvider& in);
    // Answers every waiting request with a failure, so that none is left for the next
    // input to answer.
    static void drain(MainConnection& menu);
};

} // namespace vufuzz

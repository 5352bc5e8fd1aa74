/*
 * Looks up ids among the connection's pending requests and feeds serialised answers back through
 * its processMessage. The fuzzer's answers and the clean-up both go through deliver, so a failure
 * answer made by drain takes the same route as a random one. The set of pending requests is the
 * state they share, and it may change with each delivery.
 */
#include "MenuReplies.h"

#include "InputBudget.h"

#include "FuzzSupport.h"

#include "connection/ProtocolUtil.h"

#include <algorithm>

namespace vufuzz {

std::optional<quint32> MenuReplies::newest(const MainConnection& menu, Type type)
{
    std::optional<quint32> found;
    const auto& pending = menu.pendingRequests();
    for (auto it = pending.constBegin(); it != pending.constEnd(); ++it) {
        if (it.value().type == type && (!found || it.key() > *found))
            found = it.key();
    }
    return found;
}

std::optional<quint32> MenuReplies::any(const MainConnection& menu, unsigned pick)
{
    QList<quint32> ids = menu.pendingRequests().keys();
    if (ids.isEmpty())
        return std::nullopt;
    // Sorting makes a pick give the same id for the same set of requests, whatever order keys()
    // lists them in: with ids 9, 4 and 7, pick 5 is index 2, which is 9.
    std::sort(ids.begin(), ids.end());
    return ids.at(int(pick % unsigned(ids.size())));
}

void MenuReplies::deliver(MainConnection& menu, const Menu::Envelope& envelope)
{
    QByteArray wire;
    if (!Protocol::serialize(envelope, wire))
        fail("a valid envelope did not serialise");
    InputBudget::received(size_t(wire.size()));
    menu.processMessage(wire.constData(), wire.size());
}

void MenuReplies::drain(MainConnection& menu)
{
    // Bounded: an answer may make a new request, which the next input must not find.
    for (int round = 0; round < 8 && !menu.pendingRequests().isEmpty(); ++round) {
        // The ids are a copy, since delivering an answer may change the pending requests during
        // the loop. Requests made meanwhile wait for the next round.
        const QList<quint32> ids = menu.pendingRequests().keys();
        for (quint32 id : ids) {
            Menu::Envelope envelope;
            envelope.mutable_fileoperationresponse()->set_request_id(id);
            envelope.mutable_fileoperationresponse()->set_fail_desc("The input ended.");
            deliver(menu, envelope);
        }
        settle();
    }
}

void MenuReplies::answerOperation(MainConnection& menu, FuzzedDataProvider& in)
{
    // The pick is drawn before it is known whether anything waits, so an empty set still uses up
    // input.
    const std::optional<quint32> id = any(menu, in.ConsumeIntegral<uint8_t>());
    if (!id)
        return;
    Menu::Envelope envelope;
    Menu::FileOperationResponse* response = envelope.mutable_fileoperationresponse();
    response->set_request_id(*id);
    if (in.ConsumeBool())
        response->set_success(in.ConsumeBool());
    if (in.ConsumeBool())
        response->set_fail_desc(in.ConsumeRandomLengthString(20));
    deliver(menu, envelope);
}

} // namespace vufuzz

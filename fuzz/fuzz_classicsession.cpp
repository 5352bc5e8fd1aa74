// A classic session on a hub channel of a real main window, fed a run of screen-protocol
// envelopes that the fuzzer's bytes build: each carries one or two of the common payloads,
// filled field by field (names of the shown screen's fields, a real form description,
// values at the edges of their types), or, now and then, raw bytes. Overlays that open
// stay unanswered. The session must survive all of it without a fault or a leak.

#include "FuzzSupport.h"
#include "MessageFiller.h"

#include "SessionRig.h"

#include <QCoreApplication>
#include <QEvent>

#include <google/protobuf/descriptor.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

namespace {

using google::protobuf::FieldDescriptor;

const char* const kNames[] = { "name", "code", "city", "nosuch", "" };

std::string someString(FuzzedDataProvider& in, const FieldDescriptor* field)
{
    if (field->name() == "screen" && in.ConsumeBool())
        return vutest::twoFieldScreen().toStdString();
    if (in.ConsumeBool())
        return kNames[in.ConsumeIntegralInRange<size_t>(0, std::size(kNames) - 1)];
    return in.ConsumeRandomLengthString(24);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    vufuzz::startApplication();
    // The handshake opens the session and is sent first; the file messages read and write
    // local files, which are not this harness's business.
    static const std::vector<const FieldDescriptor*> kinds = vufuzz::MessageFiller::payloads(
        Pb::UIEnvelope::descriptor(), { "handshake", "file_message", "file_request" });
    FuzzedDataProvider in(bytes, size);
    vufuzz::MessageFiller filler(in, someString);
    {
        vutest::SessionRig rig;
        if (!rig.open(1))
            vufuzz::fail("the handshake opened no session");
        if (in.ConsumeBool())
            rig.showScreen(1);
        for (int envelopes = 0; envelopes < 12 && in.remaining_bytes() > 0; ++envelopes) {
            if (in.ConsumeIntegralInRange(0, 9) == 0) {
                const std::string raw = in.ConsumeRandomLengthString(256);
                rig.receive(1, QByteArray(raw.data(), int(raw.size())));
                continue;
            }
            Pb::UIEnvelope envelope;
            envelope.set_pid(4711);
            if (in.ConsumeBool())
                envelope.set_window_id(uint32_t(filler.someInt()));
            const int payloadCount = in.ConsumeIntegralInRange(1, 2);
            for (int p = 0; p < payloadCount; ++p) {
                const FieldDescriptor* field = kinds[in.ConsumeIntegralInRange<size_t>(0, kinds.size() - 1)];
                filler.fill(*envelope.GetReflection()->MutableMessage(&envelope, field), 1);
            }
            rig.receive(1, envelope);
        }
        QCoreApplication::processEvents();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

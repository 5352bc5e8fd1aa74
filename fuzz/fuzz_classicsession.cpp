// A classic session on a hub channel of a real main window, fed a run of screen-protocol
// envelopes that the fuzzer's bytes build: each carries one or two of the common payloads,
// filled field by field (names of the shown screen's fields, a real form description,
// values at the edges of their types), or, now and then, raw bytes. Overlays that open
// stay unanswered. The session must survive all of it without a fault or a leak.

#include "FuzzSupport.h"

#include "SessionRig.h"

#include <QCoreApplication>
#include <QEvent>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/reflection.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

const char* const kNames[] = { "name", "code", "city", "nosuch", "" };

std::string someString(FuzzedDataProvider& in, const FieldDescriptor* field)
{
    if (field->name() == "screen" && in.ConsumeBool())
        return vutest::twoFieldScreen().toStdString();
    if (in.ConsumeBool())
        return kNames[in.ConsumeIntegralInRange<size_t>(0, std::size(kNames) - 1)];
    return in.ConsumeRandomLengthString(24);
}

int64_t someInt(FuzzedDataProvider& in)
{
    static const int64_t edges[] = { 0, 1, -1, 2, 7, 24, 80, 998, 9999, 10000, 2147483647, -2147483648LL };
    if (in.ConsumeBool())
        return edges[in.ConsumeIntegralInRange<size_t>(0, std::size(edges) - 1)];
    return in.ConsumeIntegral<int32_t>();
}

void fillField(Message& message, const FieldDescriptor* field, FuzzedDataProvider& in, int depth);

void fill(Message& message, FuzzedDataProvider& in, int depth)
{
    const google::protobuf::Descriptor* type = message.GetDescriptor();
    for (int i = 0; i < type->field_count() && in.remaining_bytes() > 0; ++i) {
        if (in.ConsumeBool())
            fillField(message, type->field(i), in, depth);
    }
}

void fillField(Message& message, const FieldDescriptor* field, FuzzedDataProvider& in, int depth)
{
    const google::protobuf::Reflection* reflection = message.GetReflection();
    const int count = field->is_repeated() ? in.ConsumeIntegralInRange(0, depth < 2 ? 6 : 2) : 1;
    for (int n = 0; n < count; ++n) {
        const bool repeated = field->is_repeated();
        switch (field->cpp_type()) {
        case FieldDescriptor::CPPTYPE_MESSAGE:
            if (depth < 3) {
                Message* child
                    = repeated ? reflection->AddMessage(&message, field) : reflection->MutableMessage(&message, field);
                fill(*child, in, depth + 1);
            }
            break;
        case FieldDescriptor::CPPTYPE_STRING: {
            const std::string value = someString(in, field);
            repeated ? reflection->AddString(&message, field, value) : reflection->SetString(&message, field, value);
            break;
        }
        case FieldDescriptor::CPPTYPE_BOOL: {
            const bool value = in.ConsumeBool();
            repeated ? reflection->AddBool(&message, field, value) : reflection->SetBool(&message, field, value);
            break;
        }
        case FieldDescriptor::CPPTYPE_ENUM: {
            const google::protobuf::EnumDescriptor* type = field->enum_type();
            const google::protobuf::EnumValueDescriptor* value
                = type->value(in.ConsumeIntegralInRange(0, type->value_count() - 1));
            repeated ? reflection->AddEnum(&message, field, value) : reflection->SetEnum(&message, field, value);
            break;
        }
        case FieldDescriptor::CPPTYPE_INT32: {
            const int32_t value = int32_t(someInt(in));
            repeated ? reflection->AddInt32(&message, field, value) : reflection->SetInt32(&message, field, value);
            break;
        }
        case FieldDescriptor::CPPTYPE_UINT32: {
            const uint32_t value = uint32_t(someInt(in));
            repeated ? reflection->AddUInt32(&message, field, value) : reflection->SetUInt32(&message, field, value);
            break;
        }
        case FieldDescriptor::CPPTYPE_INT64: {
            const int64_t value = someInt(in);
            repeated ? reflection->AddInt64(&message, field, value) : reflection->SetInt64(&message, field, value);
            break;
        }
        case FieldDescriptor::CPPTYPE_UINT64: {
            const uint64_t value = uint64_t(someInt(in));
            repeated ? reflection->AddUInt64(&message, field, value) : reflection->SetUInt64(&message, field, value);
            break;
        }
        case FieldDescriptor::CPPTYPE_FLOAT:
        case FieldDescriptor::CPPTYPE_DOUBLE:
            break;
        }
    }
}

// The server's payloads. The handshake opens the session and is sent first; the file
// messages read and write local files, which another harness's business is not; the
// responses travel the other way.
std::vector<const FieldDescriptor*> payloads()
{
    std::vector<const FieldDescriptor*> out;
    const google::protobuf::Descriptor* type = Pb::UIEnvelope::descriptor();
    for (int i = 0; i < type->field_count(); ++i) {
        const FieldDescriptor* field = type->field(i);
        if (field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE || field->number() >= 2000
            || field->name() == "handshake" || field->name() == "file_message" || field->name() == "file_request")
            continue;
        out.push_back(field);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    vufuzz::startApplication();
    static const std::vector<const FieldDescriptor*> kinds = payloads();
    FuzzedDataProvider in(bytes, size);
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
                envelope.set_window_id(uint32_t(someInt(in)));
            const int payloadCount = in.ConsumeIntegralInRange(1, 2);
            for (int p = 0; p < payloadCount; ++p) {
                const FieldDescriptor* field = kinds[in.ConsumeIntegralInRange<size_t>(0, kinds.size() - 1)];
                fill(*envelope.GetReflection()->MutableMessage(&envelope, field), in, 1);
            }
            rig.receive(1, envelope);
        }
        QCoreApplication::processEvents();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

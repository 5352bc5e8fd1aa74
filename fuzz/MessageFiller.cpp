/*
 * Walks a message's descriptor and sets its fields through protobuf reflection, so it works for
 * any message type. fill decides field by field whether to set it, and fillField draws the value,
 * calling fill again one level deeper for a nested message. The recursion ends at a fixed depth or
 * when the input is used up. The provider is held by reference and must outlive the filler.
 * payloads stands apart from this and lists the envelope fields that a harness may choose from.
 */
#include "MessageFiller.h"

#include <google/protobuf/descriptor.h>

#include <algorithm>
#include <iterator>

namespace vufuzz {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

MessageFiller::MessageFiller(FuzzedDataProvider& in, StringMaker strings)
    : m_in(in)
    , m_strings(std::move(strings))
{
}

int64_t MessageFiller::someInt()
{
    // Both branches stay within a signed 32-bit range, so signed 64-bit fields get no wider
    // values; unsigned ones do through wrapping, as -1 becomes the type's maximum.
    static const int64_t edges[] = { 0, 1, -1, 2, 7, 24, 80, 998, 9999, 10000, 2147483647, -2147483648LL };
    if (m_in.ConsumeBool())
        return edges[m_in.ConsumeIntegralInRange<size_t>(0, std::size(edges) - 1)];
    return m_in.ConsumeIntegral<int32_t>();
}

void MessageFiller::fill(Message& message, int depth)
{
    const google::protobuf::Descriptor* type = message.GetDescriptor();
    for (int i = 0; i < type->field_count() && m_in.remaining_bytes() > 0; ++i) {
        if (m_in.ConsumeBool())
            fillField(message, type->field(i), depth);
    }
}

void MessageFiller::fillField(Message& message, const FieldDescriptor* field, int depth)
{
    const google::protobuf::Reflection* reflection = message.GetReflection();
    const bool repeated = field->is_repeated();
    // A singular field takes one pass. A repeated one takes up to six at depths 0 and 1 and up to
    // two below, which curbs the growth of nested lists; zero leaves it empty.
    const int count = repeated ? m_in.ConsumeIntegralInRange(0, depth < 2 ? 6 : 2) : 1;
    for (int n = 0; n < count; ++n) {
        switch (field->cpp_type()) {
        case FieldDescriptor::CPPTYPE_MESSAGE:
            // At depth 3 a message field is not even created. A caller that starts at depth 1 thus
            // gets two levels of messages below its own.
            if (depth < 3) {
                // MutableMessage marks the field as present even if fill then sets nothing in it,
                // and in a oneof it clears the member set before.
                Message* child
                    = repeated ? reflection->AddMessage(&message, field) : reflection->MutableMessage(&message, field);
                fill(*child, depth + 1);
            }
            break;
        case FieldDescriptor::CPPTYPE_STRING: {
            // Bytes fields arrive here too, as protobuf gives them the same C++ type. The maker is
            // handed the field so that it can choose by name or type.
            const std::string value = m_strings(m_in, field);
            repeated ? reflection->AddString(&message, field, value) : reflection->SetString(&message, field, value);
            break;
        }
        case FieldDescriptor::CPPTYPE_BOOL: {
            const bool value = m_in.ConsumeBool();
            repeated ? reflection->AddBool(&message, field, value) : reflection->SetBool(&message, field, value);
            break;
        }
        case FieldDescriptor::CPPTYPE_ENUM: {
            const google::protobuf::EnumDescriptor* type = field->enum_type();
            // Chosen by position in the descriptor rather than by number, so gaps in the numbering
            // do not matter and the value is always a declared one.
            const google::protobuf::EnumValueDescriptor* value
                = type->value(m_in.ConsumeIntegralInRange(0, type->value_count() - 1));
            repeated ? reflection->AddEnum(&message, field, value) : reflection->SetEnum(&message, field, value);
            break;
        }
        case FieldDescriptor::CPPTYPE_INT32: {
            const int32_t value = int32_t(someInt());
            repeated ? reflection->AddInt32(&message, field, value) : reflection->SetInt32(&message, field, value);
            break;
        }
        case FieldDescriptor::CPPTYPE_UINT32: {
            // Negative values wrap: -1 is sent as 4294967295.
            const uint32_t value = uint32_t(someInt());
            repeated ? reflection->AddUInt32(&message, field, value) : reflection->SetUInt32(&message, field, value);
            break;
        }
        case FieldDescriptor::CPPTYPE_INT64: {
            const int64_t value = someInt();
            repeated ? reflection->AddInt64(&message, field, value) : reflection->SetInt64(&message, field, value);
            break;
        }
        case FieldDescriptor::CPPTYPE_UINT64: {
            const uint64_t value = uint64_t(someInt());
            repeated ? reflection->AddUInt64(&message, field, value) : reflection->SetUInt64(&message, field, value);
            break;
        }
        case FieldDescriptor::CPPTYPE_FLOAT:
        case FieldDescriptor::CPPTYPE_DOUBLE:
            break;
        }
    }
}

std::vector<const FieldDescriptor*> MessageFiller::payloads(const google::protobuf::Descriptor* envelope,
                                                            const std::vector<std::string>& excluded)
{
    std::vector<const FieldDescriptor*> out;
    for (int i = 0; i < envelope->field_count(); ++i) {
        const FieldDescriptor* field = envelope->field(i);
        // Names are compared whole, and the descriptor's order is kept, so an index drawn from the
        // input means the same field each time.
        if (field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE || field->number() >= 2000
            || std::find(excluded.begin(), excluded.end(), field->name()) != excluded.end())
            continue;
        out.push_back(field);
    }
    return out;
}

} // namespace vufuzz

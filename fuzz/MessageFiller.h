#pragma once

#include <google/protobuf/message.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <functional>
#include <string>
#include <vector>

namespace vufuzz {

// Fills protobuf messages field by field from the fuzzer's bytes: each field set or not,
// repeated fields a few times, nested messages a few levels deep, numbers often at the
// edges of their types, strings from the harness's own maker (names a receiver looks up,
// real documents) so that the messages reach past the first look-up.
class MessageFiller
{
public:
    using StringMaker = std::function<std::string(FuzzedDataProvider&, const google::protobuf::FieldDescriptor*)>;

    MessageFiller(FuzzedDataProvider& in, StringMaker strings);

    void fill(google::protobuf::Message& message, int depth = 0);
    int64_t someInt();
    // The message fields of an envelope type with numbers below 2000 (what a server sends),
    // less those named in excluded.
    static std::vector<const google::protobuf::FieldDescriptor*> payloads(const google::protobuf::Descriptor* envelope,
                                                                          const std::vector<std::string>& excluded);

private:
    void fillField(google::protobuf::Message& message, const google::protobuf::FieldDescriptor* field, int depth);

    FuzzedDataProvider& m_in;
    StringMaker m_strings;
};

} // namespace vufuzz

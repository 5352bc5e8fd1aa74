#include "connection/MenuTreeScan.h"

#include "menu.pb.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

namespace {

using google::protobuf::internal::WireFormatLite;
using google::protobuf::io::CodedInputStream;

// Deeper than the parser itself goes (it refuses more than 100 levels).
constexpr int MaxDepth = 101;

enum class Scan
{
    Done, // the message ended, well-formed or not
    TooMany,
};

// Reads the fields of one message up to the stream's current limit; every length-delimited
// field numbered childField is one entry, whose own entries are its MenuData children.
Scan scanFields(CodedInputStream& in, int childField, int depth, qint64& count, qint64 max)
{
    for (;;) {
        const quint32 tag = in.ReadTag();
        if (tag == 0)
            return Scan::Done;
        if (WireFormatLite::GetTagFieldNumber(tag) == childField
            && WireFormatLite::GetTagWireType(tag) == WireFormatLite::WIRETYPE_LENGTH_DELIMITED) {
            if (++count > max)
                return Scan::TooMany;
            quint32 length = 0;
            if (!in.ReadVarint32(&length) || depth >= MaxDepth || length > static_cast<quint32>(INT_MAX))
                return Scan::Done;
            const CodedInputStream::Limit limit = in.PushLimit(static_cast<int>(length));
            if (scanFields(in, Menu::MenuData::kMenudataFieldNumber, depth + 1, count, max) == Scan::TooMany)
                return Scan::TooMany;
            if (!in.ConsumedEntireMessage())
                return Scan::Done;
            in.PopLimit(limit);
        } else if (!WireFormatLite::SkipField(&in, tag)) {
            return Scan::Done;
        }
    }
}

} // namespace

qint64 MenuTreeScan::countEntries(const char* data, int size, qint64 max)
{
    if (!data || size <= 0)
        return 0;
    CodedInputStream in(reinterpret_cast<const quint8*>(data), size);
    qint64 count = 0;
    if (scanFields(in, Menu::Envelope::kMenudataFieldNumber, 0, count, max) == Scan::TooMany)
        return -1;
    return count;
}

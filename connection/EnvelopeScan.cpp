/*
 * Reads protobuf wire bytes directly, without building any message, to count entries, fetch one
 * number or visit raw entries. The walk and descend templates call each other along a path of
 * field numbers, and a small function object decides what happens to the fields at its end.
 * Results collect in that object, so what was found before a stop remains available. Walk::Stop
 * passes up through every level and ends the whole scan.
 */
#include "connection/EnvelopeScan.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

namespace {

using google::protobuf::internal::WireFormatLite;
using google::protobuf::io::CodedInputStream;

// Deeper than the parser itself goes (it refuses more than 100 levels).
constexpr int MaxDepth = 101;

enum class Walk
{
    On,
    Stop, // enough was seen, or the bytes are not well-formed
};

bool lengthDelimited(quint32 tag)
{
    return WireFormatLite::GetTagWireType(tag) == WireFormatLite::WIRETYPE_LENGTH_DELIMITED;
}

template<typename AtEnd> Walk walk(CodedInputStream& in, const int* path, int length, int depth, AtEnd& atEnd);

// Reads the length of the message that starts here and walks path inside it.
template<typename AtEnd> Walk descend(CodedInputStream& in, const int* path, int length, int depth, AtEnd& atEnd)
{
    quint32 size = 0;
    // The size must fit an int because PushLimit takes one; the depth check bounds the recursion.
    if (depth >= MaxDepth || !in.ReadVarint32(&size) || size > static_cast<quint32>(INT_MAX))
        return Walk::Stop;
    const CodedInputStream::Limit limit = in.PushLimit(static_cast<int>(size));
    // A tag of 0 ends the inner walk both at the limit and on bad bytes. ConsumedEntireMessage
    // tells them apart: it is true only when the message ended properly.
    if (walk(in, path, length, depth + 1, atEnd) == Walk::Stop || !in.ConsumedEntireMessage())
        return Walk::Stop;
    // Restores the outer message's limit; without it the outer walk would end here as well.
    in.PopLimit(limit);
    return Walk::On;
}

// Reads the fields of one message up to the stream's current limit, descending along
// path into the length-delimited fields it names; every field at its end is handed to
// atEnd(in, tag, depth), which reads or skips it.
template<typename AtEnd> Walk walk(CodedInputStream& in, const int* path, int length, int depth, AtEnd& atEnd)
{
    for (;;) {
        const quint32 tag = in.ReadTag();
        if (tag == 0)
            return Walk::On;
        Walk next = Walk::On;
        // Fields off the path are skipped whole, so their contents are not looked into.
        if (WireFormatLite::GetTagFieldNumber(tag) != path[0])
            next = WireFormatLite::SkipField(&in, tag) ? Walk::On : Walk::Stop;
        else if (length == 1)
            next = atEnd(in, tag, depth);
        else if (lengthDelimited(tag))
            next = descend(in, path + 1, length - 1, depth, atEnd);
        else
            next = WireFormatLite::SkipField(&in, tag) ? Walk::On : Walk::Stop;
        if (next == Walk::Stop)
            return Walk::Stop;
    }
}

// Counts entries and, when children is not 0, the entries nested in them under that field number,
// at every level. Two entries, one of which holds three children, give 5.
struct Counter
{
    int children;
    qint64 max;
    qint64 count = 0;

    Walk operator()(CodedInputStream& in, quint32 tag, int depth)
    {
        if (!lengthDelimited(tag))
            return WireFormatLite::SkipField(&in, tag) ? Walk::On : Walk::Stop;
        // Counting one past max before stopping is the mark for "too many": with max 3 the fourth
        // entry makes count 4, which countEntries turns into -1.
        if (++count > max)
            return Walk::Stop;
        if (children == 0)
            return WireFormatLite::SkipField(&in, tag) ? Walk::On : Walk::Stop;
        // Passes itself on with a path of one step, so each child comes back to this operator and
        // is searched for children in turn.
        return descend(in, &children, 1, depth, *this);
    }
};

struct VarintReader
{
    std::optional<quint64> value;

    Walk operator()(CodedInputStream& in, quint32 tag, int)
    {
        // A field with another wire type is stepped over and leaves the value as it was.
        if (WireFormatLite::GetTagWireType(tag) != WireFormatLite::WIRETYPE_VARINT)
            return WireFormatLite::SkipField(&in, tag) ? Walk::On : Walk::Stop;
        // ReadVarint64 wants a uint64_t pointer, and quint64 can be a different type of the same
        // width.
        uint64_t read = 0;
        if (!in.ReadVarint64(&read))
            return Walk::Stop;
        // Overwrites an earlier occurrence, so 5 followed by 9 gives 9.
        value = read;
        return Walk::On;
    }
};

struct EntryVisitor
{
    const std::function<bool(const char*, int)>& visit;

    Walk operator()(CodedInputStream& in, quint32 tag, int)
    {
        if (!lengthDelimited(tag))
            return WireFormatLite::SkipField(&in, tag) ? Walk::On : Walk::Stop;
        quint32 size = 0;
        if (!in.ReadVarint32(&size) || size > static_cast<quint32>(INT_MAX))
            return Walk::Stop;
        // Handled apart because an empty entry may be the last thing in the data, where
        // GetDirectBufferPointer has no bytes left and fails.
        if (size == 0)
            return visit("", 0) ? Walk::On : Walk::Stop;
        const void* bytes = nullptr;
        int available = 0;
        // The stream lies over one flat array, so a complete entry is always in one piece; fewer
        // bytes than size mean that it is cut short.
        if (!in.GetDirectBufferPointer(&bytes, &available) || available < static_cast<int>(size))
            return Walk::Stop;
        if (!visit(static_cast<const char*>(bytes), static_cast<int>(size)))
            return Walk::Stop;
        // Getting the pointer does not advance the stream, so the entry still has to be skipped.
        return in.Skip(static_cast<int>(size)) ? Walk::On : Walk::Stop;
    }
};

} // namespace

qint64 EnvelopeScan::countEntries(const char* data, int size, const RepeatedField& field, qint64 max)
{
    if (!data || size <= 0 || field.path.empty())
        return 0;
    CodedInputStream in(reinterpret_cast<const quint8*>(data), size);
    Counter counter { field.children, max };
    // The walk's result is not needed: bytes that break off early leave the count reached so far.
    walk(in, field.path.data(), static_cast<int>(field.path.size()), 0, counter);
    return counter.count > max ? -1 : counter.count;
}

std::optional<quint64> EnvelopeScan::lastVarint(const char* data, int size, const std::vector<int>& path)
{
    if (!data || size <= 0 || path.empty())
        return std::nullopt;
    CodedInputStream in(reinterpret_cast<const quint8*>(data), size);
    VarintReader reader;
    walk(in, path.data(), static_cast<int>(path.size()), 0, reader);
    return reader.value;
}

// The entry pointers passed to visit point into data, except for empty entries, and so last only
// as long as data does. A false from visit ends the scan.
void EnvelopeScan::forEachEntry(const char* data, int size, const std::vector<int>& path,
                                const std::function<bool(const char* entry, int size)>& visit)
{
    if (!data || size <= 0 || path.empty())
        return;
    CodedInputStream in(reinterpret_cast<const quint8*>(data), size);
    EntryVisitor visitor { visit };
    walk(in, path.data(), static_cast<int>(path.size()), 0, visitor);
}

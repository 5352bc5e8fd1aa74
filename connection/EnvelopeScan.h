#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>
#include <vector>

// Reads chosen fields of a serialised envelope on the wire, without parsing it.
//
// Compression lets a frame of a few kilobytes carry millions of empty entries of a
// repeated field, and the protobuf parser alone would turn each into an object of its
// own (gigabytes in all); counting first lets such a message be refused for what it
// would cost, before any of it is built.
namespace EnvelopeScan {

// Where entries lie: the field numbers leading from the envelope to the repeated field
// (the envelope's message, then the list inside it; the message alone when the message
// itself is the entry), and for a tree the field by which every entry holds entries of
// its own kind below it (0: none). Every occurrence on the path counts, as the parser
// merges repeated occurrences of a message into one.
struct RepeatedField
{
    std::vector<int> path;
    int children = 0;
};

// The number of entries, or -1 as soon as more than max have been seen. Bytes that are
// not a well-formed envelope are counted as far as they go: the parser refuses them
// afterwards.
qint64 countEntries(const char* data, int size, const RepeatedField& field, qint64 max);

// The value of the varint field at path as the parser would read it (its last
// occurrence), read as far as the bytes are well-formed; none when it is absent.
std::optional<quint64> lastVarint(const char* data, int size, const std::vector<int>& path);

// Hands the contents of every length-delimited entry at path (a string's bytes, a
// message's encoding) to visit, in wire order, until visit returns false. Bytes that are
// not a well-formed envelope are visited as far as they go.
void forEachEntry(const char* data, int size, const std::vector<int>& path,
                  const std::function<bool(const char* entry, int size)>& visit);

} // namespace EnvelopeScan

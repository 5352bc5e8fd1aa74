#pragma once

#include <QtGlobal>

// Counts the menu entries of a serialised Menu::Envelope on the wire, without parsing it.
//
// Compression lets a frame of a few kilobytes carry millions of empty menu entries, and
// the protobuf parser alone would turn each into an object of its own (gigabytes in
// all); counting first lets such a tree be refused for what it would cost, before any of
// it is built.
namespace MenuTreeScan {

// The number of menu entries (the envelope's menudata and every entry below it), or -1
// as soon as more than max have been seen. Bytes that are not a well-formed envelope are
// counted as far as they go: the parser refuses them afterwards.
qint64 countEntries(const char* data, int size, qint64 max);

} // namespace MenuTreeScan

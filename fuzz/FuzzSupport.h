#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace vufuzz {

// Makes the one application of a fuzzer process, once: offscreen, isolated from the
// machine (temporary home and settings), quiet (log lines cost more than the code they
// describe), and with every dialog a handler opens closed again from its own event loop.
void startApplication();

// Reads every byte, so that the sanitizers see a read past the end of what a receiver
// was given; returns a value that depends on all of them.
unsigned touch(const char* data, int size);

// Stops the process with a message: a property of the code under test does not hold.
[[noreturn]] void fail(const char* what);

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
}

} // namespace vufuzz

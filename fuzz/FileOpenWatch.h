#pragma once

namespace vufuzz {

// While one lives, every file the process opens is a finding: the fuzzer stops at the
// open, before it can wait on a pipe, naming the path. The font library and its
// configuration are let through: they open font files to draw text, whatever the input.
// The process's opens are taken over by the fuzzer's own open, open64, openat, openat64
// and fopen (with their checked variants), which pass to the C library's.
class FileOpenWatch
{
public:
    FileOpenWatch();
    ~FileOpenWatch();
    FileOpenWatch(const FileOpenWatch&) = delete;
    FileOpenWatch& operator=(const FileOpenWatch&) = delete;
};

} // namespace vufuzz

#include "FileOpenWatch.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>

namespace {

std::atomic<bool> g_watching { false };

// The libraries that open files of their own to draw text: fonts, and the word list by
// which lines of Thai are broken (read when the first Thai is laid out).
bool opensFonts(const void* caller)
{
    Dl_info info;
    if (!dladdr(caller, &info) || !info.dli_fname)
        return false;
    return std::strstr(info.dli_fname, "libfreetype") || std::strstr(info.dli_fname, "libfontconfig")
        || std::strstr(info.dli_fname, "libdatrie") || std::strstr(info.dli_fname, "libthai");
}

void check(const char* path, const void* caller)
{
    if (!g_watching.load(std::memory_order_relaxed) || opensFonts(caller))
        return;
    // The fuzzer goes on to write the input that did it.
    g_watching = false;
    std::fprintf(stderr, "file opened while watched: %s\n", path ? path : "(null)");
    std::abort();
}

template<typename Function> Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// An open's mode is there only when it may create the file.
mode_t modeOf(int flags, va_list arguments)
{
    return (flags & O_CREAT) || (flags & __O_TMPFILE) == __O_TMPFILE ? mode_t(va_arg(arguments, int)) : 0;
}

} // namespace

namespace vufuzz {

FileOpenWatch::FileOpenWatch()
{
    g_watching = true;
}

FileOpenWatch::~FileOpenWatch()
{
    g_watching = false;
}

} // namespace vufuzz

// Each open is checked where it is called from, then passed on with its mode.
#define VU_OPEN(name, ...)                                                                                             \
    {                                                                                                                  \
        check(path, __builtin_return_address(0));                                                                      \
        va_list arguments;                                                                                             \
        va_start(arguments, flags);                                                                                    \
        const mode_t mode = modeOf(flags, arguments);                                                                  \
        va_end(arguments);                                                                                             \
        static const auto real = next<decltype(&name)>(#name);                                                         \
        return real(__VA_ARGS__, mode);                                                                                \
    }
#define VU_CHECKED_OPEN(name, ...)                                                                                     \
    {                                                                                                                  \
        check(path, __builtin_return_address(0));                                                                      \
        static const auto real = next<decltype(&name)>(#name);                                                         \
        return real(__VA_ARGS__);                                                                                      \
    }

extern "C" {

int open(const char* path, int flags, ...) VU_OPEN(open, path, flags) int open64(const char* path, int flags, ...)
    VU_OPEN(open64, path, flags) int openat(int dir, const char* path, int flags, ...)
        VU_OPEN(openat, dir, path, flags) int openat64(int dir, const char* path, int flags, ...)
            VU_OPEN(openat64, dir, path, flags) int __open_2(const char* path, int flags)
                VU_CHECKED_OPEN(__open_2, path, flags) int __open64_2(const char* path, int flags)
                    VU_CHECKED_OPEN(__open64_2, path, flags) FILE* fopen(const char* path, const char* mode)
                        VU_CHECKED_OPEN(fopen, path, mode) FILE* fopen64(const char* path, const char* mode)
                            VU_CHECKED_OPEN(fopen64, path, mode)

} // extern "C"

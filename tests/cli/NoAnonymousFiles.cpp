// Preloaded into varnholt-cli by a test: open(2) with O_TMPFILE fails as on
// a file system without anonymous files (vfat, older NFS), so the copy takes
// its fallback, a named temporary file, on any test machine.
#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>

namespace {

using OpenCall = int (*)(const char*, int, ...);

int Forward(const char* symbol, const char* path, int flags, mode_t mode) {
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const auto real = reinterpret_cast<OpenCall>(::dlsym(RTLD_NEXT, symbol));
    return real(path, flags, mode);
}

mode_t ModeOf(std::va_list& values, int flags) {
    // The mode is there only when the call creates a file.
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE
               ? static_cast<mode_t>(va_arg(values, unsigned))
               : 0;
}

} // namespace

extern "C" int open(const char* path, int flags, ...) {
    std::va_list values;
    va_start(values, flags);
    const mode_t mode = ModeOf(values, flags);
    va_end(values);
    return Forward("open", path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
    std::va_list values;
    va_start(values, flags);
    const mode_t mode = ModeOf(values, flags);
    va_end(values);
    return Forward("open64", path, flags, mode);
}

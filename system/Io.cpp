#include "system/Io.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace varnholt::io {

namespace {

template <typename Call> auto Retried(Call call) {
    decltype(call()) result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

} // namespace

Descriptor Open(const std::string& path, int flags, mode_t mode) {
    return Descriptor(Retried([&] { return ::open(path.c_str(), flags, mode); }));
}

Descriptor OpenWithoutWaiting(const std::string& path, int flags) {
    return Open(path, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

int ClearNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0)
        return -1;
    return ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

ssize_t ReadSome(int fd, void* buffer, std::size_t count) {
    return Retried([&] { return ::read(fd, buffer, count); });
}

ssize_t WriteSome(int fd, const void* buffer, std::size_t count) {
    return Retried([&] { return ::write(fd, buffer, count); });
}

namespace {

// Reads until count bytes are in or the data ends: read(p, n, done) reads at
// most n bytes into p, the first done bytes being in already.
template <typename Read> ssize_t Filled(void* buffer, std::size_t count, Read read) {
    auto* p = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = Retried([&] { return read(p + done, count - done, done); });
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

} // namespace

ssize_t ReadFull(int fd, void* buffer, std::size_t count) {
    return Filled(buffer, count,
                  [&](void* p, std::size_t n, std::size_t) { return ::read(fd, p, n); });
}

ssize_t PreadFull(int fd, void* buffer, std::size_t count, off_t offset) {
    return Filled(buffer, count, [&](void* p, std::size_t n, std::size_t done) {
        return ::pread(fd, p, n, offset + static_cast<off_t>(done));
    });
}

std::size_t WriteFull(int fd, const void* buffer, std::size_t count, int& error) {
    const auto* p = static_cast<const unsigned char*>(buffer);
    std::size_t done = 0;
    error = 0;
    while (done < count) {
        const ssize_t n = WriteSome(fd, p + done, count - done);
        if (n < 0) {
            error = errno;
            break;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

int Ftruncate(int fd, off_t length) {
    return Retried([&] { return ::ftruncate(fd, length); });
}

} // namespace varnholt::io

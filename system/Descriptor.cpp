#include "system/Descriptor.h"

#include <cerrno>
#include <unistd.h>

namespace varnholt {

Descriptor::~Descriptor() {
    if (Fd_ >= 0)
        ::close(Fd_);
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        if (Fd_ >= 0)
            ::close(Fd_);
        Fd_ = other.Release();
    }
    return *this;
}

int Descriptor::Close() noexcept {
    const int fd = Release();
    // On Linux the descriptor is gone even when close fails, so never retry;
    // an interrupted close has done its work.
    if (fd >= 0 && ::close(fd) < 0 && errno != EINTR)
        return errno;
    return 0;
}

} // namespace varnholt

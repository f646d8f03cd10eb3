// The one owner of an open file descriptor: closes it when it goes, unless it
// was released or closed with a check before.
#pragma once

#include <utility>

namespace varnholt {

class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) noexcept : Fd_(fd) {}
    ~Descriptor();
    Descriptor(Descriptor&& other) noexcept : Fd_(other.Release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const noexcept { return Fd_; }
    bool IsOpen() const noexcept { return Fd_ >= 0; }
    // Gives the descriptor up without closing it.
    int Release() noexcept { return std::exchange(Fd_, -1); }
    // Closes now and says how it went: 0, or the error code of a close that
    // failed (which can mean lost data). The descriptor is gone either way,
    // so a close is never retried.
    int Close() noexcept;

  private:
    int Fd_ = -1;
};

} // namespace varnholt

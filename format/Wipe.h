// Clearing secrets (a password, its bytes in a code page) before their
// memory is freed, so that a core dump or a later allocation cannot find them.
#pragma once

#include <cstddef>

namespace varnholt {

// Overwrites count bytes at bytes with zeros, through a volatile pointer, so
// the compiler cannot drop the stores as dead.
void WipeBytes(void* bytes, std::size_t count);

// Wipes a buffer (a string, a vector) when it goes. Reserve the buffer at
// its full size first: growing would leave a copy behind.
template <typename Buffer> class Wiped {
  public:
    explicit Wiped(Buffer& buffer) : Buffer_(buffer) {}
    ~Wiped() { WipeBytes(Buffer_.data(), Buffer_.size() * sizeof Buffer_[0]); }
    Wiped(const Wiped&) = delete;
    Wiped& operator=(const Wiped&) = delete;

  private:
    Buffer& Buffer_;
};

} // namespace varnholt

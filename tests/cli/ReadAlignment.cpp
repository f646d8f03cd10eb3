// Preloaded into varnholt-cli by a test: a large read(2) into a buffer that
// is not 64-byte aligned is told on standard error, where the test looks for
// it. Such reads run at a fraction of the speed on some processors.
#include <cstdint>
#include <dlfcn.h>
#include <unistd.h>

namespace {

using ReadCall = ssize_t (*)(int, void*, size_t);

// The copy's reads; a password's byte-at-a-time reads and recover's sample
// are not what this watches.
constexpr size_t Large = 64 * 1024;

} // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
    if (count >= Large && reinterpret_cast<std::uintptr_t>(buffer) % 64 != 0) {
        static const char text[] = "read-alignment: unaligned read\n";
        [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text, sizeof text - 1);
    }
    static const auto real = reinterpret_cast<ReadCall>(::dlsym(RTLD_NEXT, "read"));
    return real(fd, buffer, count);
}

#include "FileCipher.h"

#include "BinaryFile.h"
#include "Errors.h"
#include "Interrupt.h"
#include "Progress.h"
#include "Transforms.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

namespace varnholt::cli {

namespace {

// Large enough that system calls cost nothing, small enough to stay in the
// processor's cache between the read, the transforms and the write. Even, so
// the pairs stay aligned from one block to the next.
constexpr std::size_t ChunkSize = 256 * 1024;

mode_t Umask = 022;

const std::string SameFileText = "Source and destination file must be different";

[[noreturn]] void Fail(const std::string& name, int error) {
    throw FileError(name, IoErrorText(error));
}

class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd, bool owned = true) : Fd_(fd), Owned_(owned) {}
    ~Descriptor() {
        if (Owned_ && Fd_ >= 0)
            ::close(Fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return Fd_; }
    void Reset(int fd, bool owned) {
        Fd_ = fd;
        Owned_ = owned;
    }
    // Closes with a check: a failing close can mean lost data.
    void Close(const std::string& name) {
        const int fd = Fd_;
        Fd_ = -1;
        if (Owned_ && ::close(fd) < 0 && errno != EINTR)
            Fail(name, errno);
    }

  private:
    int Fd_ = -1;
    bool Owned_ = false;
};

struct Source {
    Descriptor File;
    struct stat Info {};
    std::string Name;
};

void OpenSource(const std::string& path, Source& source) {
    source.Name = DisplayName(path, false);
    int fd = STDIN_FILENO;
    if (path != "-") {
        do {
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0)
            Fail(source.Name, errno);
    }
    source.File.Reset(fd, path != "-");
    if (::fstat(fd, &source.Info) < 0)
        Fail(source.Name, errno);
    // As in the window: a folder is not a file to read.
    if (S_ISDIR(source.Info.st_mode))
        Fail(source.Name, EACCES);
    if (S_ISREG(source.Info.st_mode))
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void WriteAll(int fd, const std::string& name, const std::uint8_t* p, std::size_t count) {
    while (count > 0) {
        const ssize_t n = ::write(fd, p, count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(name, errno);
        }
        if (n == 0)
            Fail(name, ENOSPC);
        p += n;
        count -= static_cast<std::size_t>(n);
    }
}

// Reads, transforms and writes until the source ends. A read may return any
// count (a pipe); only whole pairs are transformed and written, and an odd
// byte waits at the buffer's front for its partner.
void Stream(const CipherSettings& settings, Source& source, int out, const std::string& outName,
            Progress& progress) {
    const auto buffer = std::make_unique<std::uint8_t[]>(ChunkSize);
    std::size_t carried = 0;
    std::int64_t done = 0;
    for (;;) {
        const ssize_t n = ::read(source.File.Get(), buffer.get() + carried, ChunkSize - carried);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(source.Name, errno);
        }
        if (n == 0) {
            // The file's odd last byte: no partner, but Level 2 still shifts it.
            TransformBytes(settings, buffer.get(), carried);
            WriteAll(out, outName, buffer.get(), carried);
            return;
        }
        const std::size_t have = carried + static_cast<std::size_t>(n);
        const std::size_t even = have & ~std::size_t{1};
        TransformBytes(settings, buffer.get(), even);
        WriteAll(out, outName, buffer.get(), even);
        carried = have - even;
        if (carried != 0)
            buffer[0] = buffer[even];
        done += static_cast<std::int64_t>(even);
        progress.Update(done);
    }
}

std::string Parent(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string Base(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes through a temporary file beside dest, renamed over it at the end.
void WriteReplacing(const CipherSettings& settings, Source& source, const std::string& dest,
                    const struct stat* existing, Progress& progress) {
    std::string temp = Parent(dest) + "/." + Base(dest) + ".varnholt-XXXXXX";
    int fd;
    {
        // Created and registered as one step, so a signal never leaves it behind.
        SignalsHeld held;
        fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0)
            Fail(dest, errno);
        if (!RegisterTemporary(temp)) {
            ::unlink(temp.c_str());
            ::close(fd);
            Fail(dest, ENAMETOOLONG);
        }
    }
    Descriptor out(fd);
    try {
        // mkstemp makes it private; give it the mode the destination would get.
        const mode_t mode = existing ? (existing->st_mode & 07777) : (0666 & ~Umask);
        if (::fchmod(fd, mode) < 0)
            Fail(dest, errno);
        Stream(settings, source, fd, dest, progress);
        // Replacing a file: its old content must survive a crash until the new
        // content is on disk. A new file risks nothing, and skipping the wait
        // keeps the copy at the page cache's speed.
        if (existing != nullptr && ::fdatasync(fd) < 0)
            Fail(dest, errno);
        out.Close(dest);
        SignalsHeld held;
        if (::rename(temp.c_str(), dest.c_str()) < 0)
            Fail(dest, errno);
        ForgetTemporary();
    } catch (...) {
        ::unlink(temp.c_str());
        ForgetTemporary();
        throw;
    }
}

} // namespace

void RememberUmask() {
    Umask = ::umask(022);
    ::umask(Umask);
}

void TransformBytes(const CipherSettings& settings, std::uint8_t* bytes, std::size_t count) {
    const std::span<std::uint8_t> span(bytes, count);
    // The order of the levels per direction, as in the window's job.
    if (settings.Encrypt) {
        if (settings.Level1)
            FlipPairs(span);
        if (settings.Level2)
            AddShift(span, settings.Shift);
    } else {
        if (settings.Level2)
            SubtractShift(span, settings.Shift);
        if (settings.Level1)
            FlipPairs(span);
    }
}

void CipherFile(const CipherSettings& settings, const std::string& sourcePath,
                const std::string& dest, const OutputOptions& options) {
    Source source;
    OpenSource(sourcePath, source);
    const std::int64_t total = S_ISREG(source.Info.st_mode) ? source.Info.st_size : -1;
    Progress progress(options.Progress, source.Name, total);

    if (dest == "-") {
        struct stat out {};
        if (::fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode) && SameFile(out, source.Info))
            throw FileError(DisplayName(dest, true), SameFileText);
        Stream(settings, source, STDOUT_FILENO, DisplayName(dest, true), progress);
        return;
    }

    struct stat existing {};
    const bool exists = ::stat(dest.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT)
        Fail(dest, errno);
    if (exists && SameFile(existing, source.Info))
        throw FileError(dest, SameFileText);
    if (exists && S_ISDIR(existing.st_mode))
        throw FileError(dest, "Destination is a folder (use --output-dir DIR for many files)");
    if (exists && !S_ISREG(existing.st_mode)) {
        // A device or FIFO: written in place; there is nothing to replace.
        int fd;
        do {
            fd = ::open(dest.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0)
            Fail(dest, errno);
        Descriptor out(fd);
        Stream(settings, source, fd, dest, progress);
        out.Close(dest);
        return;
    }
    if (exists && !options.Force)
        throw FileError(dest, "Destination exists (use --force to replace it)");
    WriteReplacing(settings, source, dest, exists ? &existing : nullptr, progress);
}

} // namespace varnholt::cli

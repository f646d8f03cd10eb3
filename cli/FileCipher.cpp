#include "FileCipher.h"

#include "Errors.h"
#include "Interrupt.h"
#include "Progress.h"
#include "Transforms.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <random>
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

const std::string SameFileText = "source and destination are the same file";

[[noreturn]] void Fail(const std::string& shownName, int error) {
    throw FileError(shownName, ErrorText(error));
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
    void Close(const std::string& shownName) {
        const int fd = Fd_;
        Fd_ = -1;
        if (Owned_ && ::close(fd) < 0 && errno != EINTR)
            Fail(shownName, errno);
    }

  private:
    int Fd_ = -1;
    bool Owned_ = false;
};

struct Source {
    Descriptor File;
    struct stat Info {};
    std::string Name; // as shown
};

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

void OpenSource(const std::string& path, Source& source) {
    source.Name = DisplayName(path, false);
    int fd = STDIN_FILENO;
    if (path != "-") {
        fd = OpenRetrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            Fail(source.Name, errno);
    }
    source.File.Reset(fd, path != "-");
    if (::fstat(fd, &source.Info) < 0)
        Fail(source.Name, errno);
    if (S_ISDIR(source.Info.st_mode))
        Fail(source.Name, EISDIR);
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
            if (errno == EPIPE && fd == STDOUT_FILENO)
                EndByBrokenPipe();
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

// A short hidden name in the destination's folder: short, so any valid
// destination name works, whatever its length.
std::string TemporaryName(const std::string& folder) {
    static std::mt19937_64 random{std::random_device{}()};
    char name[32];
    std::snprintf(name, sizeof name, ".varnholt-%012llx",
                  static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
    return folder + "/" + name;
}

// The permission bits of the finished file, and its owner where it replaces
// one; special bits are never carried onto new content.
mode_t NewFileMode(const Source& source) {
    const mode_t bits = S_ISREG(source.Info.st_mode) ? (source.Info.st_mode & 0777) : 0666;
    return bits & ~Umask;
}

void TakeOverOwnership(int fd, const struct stat& existing, const std::string& shown) {
    mode_t mode = existing.st_mode & 0777;
    if (::fchown(fd, existing.st_uid, existing.st_gid) < 0) {
        // Someone else's file: the new one is ours, and must not show its
        // content to the old group and everyone.
        mode &= 0700;
    }
    if (::fchmod(fd, mode) < 0)
        Fail(shown, errno);
}

// Puts the finished anonymous file at dest, never over an existing name.
// False when the name exists by now.
bool LinkNew(int fd, const std::string& dest, const std::string& shown) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    int r = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, dest.c_str(), AT_SYMLINK_FOLLOW);
    if (r < 0 && errno == ENOENT && ::access("/proc/self/fd", F_OK) < 0)
        r = ::linkat(fd, "", AT_FDCWD, dest.c_str(), AT_EMPTY_PATH); // no /proc
    if (r == 0)
        return true;
    if (errno == EEXIST)
        return false;
    Fail(shown, errno);
}

// Moves a named temporary file to dest; without replace, never over an
// existing name. False when the name exists by now.
bool MoveInPlace(const std::string& temp, const std::string& dest, bool replace,
                 const std::string& shown) {
    if (replace) {
        if (::rename(temp.c_str(), dest.c_str()) < 0)
            Fail(shown, errno);
        return true;
    }
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, dest.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    if (errno != EINVAL && errno != ENOSYS)
        Fail(shown, errno);
    // A file system without RENAME_NOREPLACE: link fails on an existing name too.
    if (::link(temp.c_str(), dest.c_str()) < 0) {
        if (errno == EEXIST)
            return false;
        Fail(shown, errno);
    }
    ::unlink(temp.c_str());
    return true;
}

[[noreturn]] void FailExists(const std::string& shown) {
    throw FileError(shown, ErrorText(EEXIST) + " (use --force to replace it)");
}

// A named temporary file, removed again unless it was moved into place.
class Temporary {
  public:
    explicit Temporary(const std::string& folder, const std::string& shown) {
        SignalsHeld held; // created and registered as one step
        for (int attempt = 0; attempt < 100; ++attempt) {
            Path_ = TemporaryName(folder);
            Fd_ =
                OpenRetrying(Path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
            if (Fd_ >= 0 || errno != EEXIST)
                break;
        }
        if (Fd_ < 0)
            Fail(shown, errno);
        if (!RegisterTemporary(Path_)) {
            ::unlink(Path_.c_str());
            ::close(Fd_);
            Fail(shown, ENAMETOOLONG);
        }
    }
    ~Temporary() {
        if (!Path_.empty()) {
            ::unlink(Path_.c_str());
            ForgetTemporary();
        }
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    int Fd() const { return Fd_; }
    const std::string& Path() const { return Path_; }
    void Placed() {
        Path_.clear();
        ForgetTemporary();
    }

  private:
    std::string Path_;
    int Fd_ = -1;
};

// Writes dest through a file nobody else sees until it is complete.
void WriteNew(const CipherSettings& settings, Source& source, const std::string& dest,
              const struct stat* existing, bool force, Progress& progress) {
    const std::string shown = DisplayName(dest, true);
    const std::string folder = Parent(dest);
    // An anonymous file: nothing of it outlives the process, SIGKILL included.
    int fd = OpenRetrying(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    std::unique_ptr<Temporary> named;
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        named = std::make_unique<Temporary>(folder, shown);
        fd = named->Fd();
    } else if (fd < 0) {
        Fail(shown, errno);
    }
    Descriptor out(fd);

    if (existing != nullptr)
        TakeOverOwnership(fd, *existing, shown);
    else if (::fchmod(fd, NewFileMode(source)) < 0)
        Fail(shown, errno);
    Stream(settings, source, fd, shown, progress);
    // Replacing a file: its old content must survive a crash until the new
    // content is on disk. A new file risks nothing, and skipping the wait
    // keeps the copy at the page cache's speed.
    if (existing != nullptr && ::fdatasync(fd) < 0)
        Fail(shown, errno);

    if (named) {
        out.Close(shown);
        SignalsHeld held;
        if (!MoveInPlace(named->Path(), dest, existing != nullptr, shown) &&
            !(force && MoveInPlace(named->Path(), dest, true, shown)))
            FailExists(shown);
        named->Placed();
        return;
    }
    if (existing == nullptr) {
        if (LinkNew(fd, dest, shown)) {
            out.Close(shown);
            return;
        }
        // The name appeared while the copy ran: only --force may replace it.
        if (!force)
            FailExists(shown);
    }
    // Replacing: the anonymous file gets a name of its own, then takes the
    // old one's place in one step.
    SignalsHeld held;
    std::string temp;
    for (int attempt = 0; attempt < 100 && temp.empty(); ++attempt) {
        temp = TemporaryName(folder);
        if (!LinkNew(fd, temp, shown))
            temp.clear();
    }
    if (temp.empty())
        Fail(shown, EEXIST);
    if (!RegisterTemporary(temp)) {
        ::unlink(temp.c_str());
        Fail(shown, ENAMETOOLONG);
    }
    try {
        out.Close(shown);
        MoveInPlace(temp, dest, true, shown);
    } catch (...) {
        ::unlink(temp.c_str());
        ForgetTemporary();
        throw;
    }
    ForgetTemporary();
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
    const std::string shown = DisplayName(dest, true);

    if (dest == "-") {
        struct stat out {};
        if (::fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode) && SameFile(out, source.Info))
            throw FileError(shown, SameFileText);
        Stream(settings, source, STDOUT_FILENO, shown, progress);
        return;
    }

    struct stat existing {};
    const bool exists = ::stat(dest.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT)
        Fail(shown, errno);
    if (exists && SameFile(existing, source.Info))
        throw FileError(shown, SameFileText);
    if (exists && S_ISDIR(existing.st_mode))
        throw FileError(shown, ErrorText(EISDIR) + " (use --output-dir DIR for many files)");
    if (exists && !S_ISREG(existing.st_mode)) {
        // A device or FIFO: written in place; there is nothing to replace.
        const int fd = OpenRetrying(dest.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            Fail(shown, errno);
        Descriptor out(fd);
        Stream(settings, source, fd, shown, progress);
        out.Close(shown);
        return;
    }
    if (exists && !options.Force)
        FailExists(shown);
    WriteNew(settings, source, dest, exists ? &existing : nullptr, options.Force, progress);
}

} // namespace varnholt::cli

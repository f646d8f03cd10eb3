#include "cli/FileCipher.h"

#include "cli/Errors.h"
#include "cli/Interrupt.h"
#include "cli/Progress.h"
#include "system/BinaryFile.h"
#include "system/Descriptor.h"
#include "system/Io.h"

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

[[noreturn]] void Fail(const std::string& name, int error) {
    throw FileError(name, IoErrorText(error));
}

// Closes a descriptor the copy wrote to, with a check: a failing close can
// mean lost data.
void CloseChecked(Descriptor& file, const std::string& name) {
    if (const int error = file.Close(); error != 0)
        Fail(name, error);
}

struct Source {
    Descriptor Owned; // empty for standard input, which stays open
    int Fd = STDIN_FILENO;
    struct stat Info {};
    std::string Name;
};

void OpenSource(const std::string& path, Source& source) {
    source.Name = DisplayName(path, false);
    if (path != "-") {
        source.Owned = io::Open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (!source.Owned.IsOpen())
            Fail(source.Name, errno);
        source.Fd = source.Owned.Get();
    }
    const int fd = source.Fd;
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
    int error = 0;
    const std::size_t written = io::WriteFull(fd, p, count, error);
    if (error != 0)
        Fail(name, error);
    if (written < count)
        Fail(name, ENOSPC);
}

// Transforms a run of bytes that starts at an even offset of the file.
void Transform(const CipherSettings& settings, std::uint8_t* bytes, std::size_t count) {
    TransformBlock(settings.Mode, settings.Active, settings.Shift,
                   std::span<std::uint8_t>(bytes, count));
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
        const ssize_t n = io::ReadSome(source.Fd, buffer.get() + carried, ChunkSize - carried);
        if (n < 0)
            Fail(source.Name, errno);
        if (n == 0) {
            // The file's odd last byte: no partner, but Level 2 still shifts it.
            Transform(settings, buffer.get(), carried);
            WriteAll(out, outName, buffer.get(), carried);
            return;
        }
        const std::size_t have = carried + static_cast<std::size_t>(n);
        const std::size_t even = have & ~std::size_t{1};
        Transform(settings, buffer.get(), even);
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
    Descriptor out;
    {
        // Created and registered as one step, so a signal never leaves it behind.
        SignalsHeld held;
        out = Descriptor(::mkostemp(temp.data(), O_CLOEXEC));
        if (!out.IsOpen())
            Fail(dest, errno);
        if (!RegisterTemporary(temp)) {
            ::unlink(temp.c_str());
            Fail(dest, ENAMETOOLONG);
        }
    }
    const int fd = out.Get();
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
        CloseChecked(out, dest);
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

void CipherFile(const CipherSettings& settings, const std::string& sourcePath,
                const std::string& dest, const OutputOptions& options) {
    Source source;
    OpenSource(sourcePath, source);
    const std::int64_t total = S_ISREG(source.Info.st_mode) ? source.Info.st_size : -1;
    Progress progress(options.Progress, source.Name, total);

    if (dest == "-") {
        struct stat out {};
        if (::fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode) && SameFile(out, source.Info))
            throw FileError(DisplayName(dest, true), ESameFile::Text);
        Stream(settings, source, STDOUT_FILENO, DisplayName(dest, true), progress);
        return;
    }

    struct stat existing {};
    const bool exists = ::stat(dest.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT)
        Fail(dest, errno);
    if (exists && SameFile(existing, source.Info))
        throw FileError(dest, ESameFile::Text);
    if (exists && S_ISDIR(existing.st_mode))
        throw FileError(dest, "Destination is a folder (use --output-dir DIR for many files)");
    if (exists && !S_ISREG(existing.st_mode)) {
        // A device or FIFO: written in place; there is nothing to replace.
        Descriptor out = io::Open(dest, O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (!out.IsOpen())
            Fail(dest, errno);
        Stream(settings, source, out.Get(), dest, progress);
        CloseChecked(out, dest);
        return;
    }
    if (exists && !options.Force)
        throw FileError(dest, "Destination exists (use --force to replace it)");
    WriteReplacing(settings, source, dest, exists ? &existing : nullptr, progress);
}

} // namespace varnholt::cli

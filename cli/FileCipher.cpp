#include "cli/FileCipher.h"

#include "cli/Errors.h"
#include "cli/Interrupt.h"
#include "cli/Progress.h"
#include "cli/Walk.h"
#include "format/StreamTransform.h"
#include "system/Descriptor.h"
#include "system/Io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <new>
#include <random>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

namespace varnholt::cli {

namespace {

// Large enough that system calls cost nothing, small enough to stay in the
// processor's cache between the read, the transforms and the write.
constexpr std::size_t ChunkSize = 256 * 1024;

mode_t Umask = 022;

const std::string SameFileText = "source and destination are the same file";

[[noreturn]] void Fail(const std::string& shownName, int error) {
    throw FileError(shownName, ErrorText(error));
}

// Closes a descriptor the copy wrote to, with a check: a failing close can
// mean lost data.
void CloseChecked(Descriptor& file, const std::string& shownName) {
    if (const int error = file.Close(); error != 0)
        Fail(shownName, error);
}

struct Source {
    Descriptor Owned; // empty for standard input, which stays open
    int Fd = STDIN_FILENO;
    struct stat Info {};
    std::string Name; // as shown
    // Bytes the caller read from Fd already; they come first.
    std::span<const std::uint8_t> Pending;
};

void OpenCopySource(const std::string& path, Source& source, const StartedSource* started,
                    const OutputOptions& options) {
    source.Name = DisplayName(path, false);
    if (started) {
        source.Fd = started->Fd;
        source.Pending = started->Read;
    } else if (path != "-") {
        // A FIFO met in a folder must not hold the batch up waiting for a
        // writer: opened without waiting, and refused below.
        source.Owned = options.RegularOnly ? io::OpenWithoutWaiting(path, O_RDONLY)
                                           : io::Open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (!source.Owned.IsOpen())
            Fail(source.Name, errno);
        source.Fd = source.Owned.Get();
    }
    const int fd = source.Fd;
    if (::fstat(fd, &source.Info) < 0)
        Fail(source.Name, errno);
    if (S_ISDIR(source.Info.st_mode))
        throw FileError(source.Name, ErrorText(EISDIR) + (options.FolderHint ? FolderHint : ""));
    if (options.RegularOnly && !S_ISREG(source.Info.st_mode))
        throw FileError(source.Name, NotRegularText);
    if (options.RegularOnly && !started && io::ClearNonBlocking(fd) < 0)
        Fail(source.Name, errno);
    if (S_ISREG(source.Info.st_mode))
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void WriteAll(int fd, const std::string& name, const std::uint8_t* p, std::size_t count) {
    int error = 0;
    const std::size_t written = io::WriteFull(fd, p, count, error);
    if (error == EPIPE && fd == STDOUT_FILENO)
        EndByBrokenPipe();
    if (error != 0)
        Fail(name, error);
    if (written < count)
        Fail(name, ENOSPC);
}

// Where each read lands: on a page boundary. Some processors' kernels copy
// into a destination that is not 32-byte aligned at a fraction of the speed,
// and new[] gives 16 bytes past one.
constexpr std::size_t PageSize = 4096;

// The copy's buffer: ChunkSize bytes on a page boundary, and room behind them
// for the byte the stream transform holds back. Every read goes to the start,
// so the read address never moves, even while an odd byte waits.
class CopyBuffer {
  public:
    CopyBuffer()
        : Bytes_(static_cast<std::uint8_t*>(std::aligned_alloc(PageSize, ChunkSize + PageSize))) {
        if (Bytes_ == nullptr)
            throw std::bad_alloc();
    }
    ~CopyBuffer() { std::free(Bytes_); }
    CopyBuffer(const CopyBuffer&) = delete;
    CopyBuffer& operator=(const CopyBuffer&) = delete;
    // Where a read goes, ChunkSize bytes.
    std::uint8_t* Chunk() const { return Bytes_; }
    // A read's bytes and the one more the held byte needs.
    std::span<std::uint8_t> Room() const { return {Bytes_, ChunkSize + 1}; }

  private:
    std::uint8_t* Bytes_;
};

// Reads, transforms and writes until the source ends. A read may return any
// count (a pipe); the stream transform holds an odd byte for its partner.
void Stream(const CipherSettings& settings, Source& source, int out, const std::string& outName,
            TerminalProgress& progress) {
    const CopyBuffer buffer;
    std::uint8_t* const chunk = buffer.Chunk();
    StreamTransform transform(settings.Mode, settings.Active, settings.Shift);
    std::int64_t done = 0;
    for (;;) {
        ssize_t n;
        if (!source.Pending.empty()) {
            const std::size_t take = std::min(source.Pending.size(), ChunkSize);
            std::copy_n(source.Pending.begin(), take, chunk);
            source.Pending = source.Pending.subspan(take);
            n = static_cast<ssize_t>(take);
        } else {
            n = io::ReadSome(source.Fd, chunk, ChunkSize);
        }
        if (n < 0)
            Fail(source.Name, errno);
        if (n == 0) {
            WriteAll(out, outName, chunk, transform.Finish(buffer.Room()));
            return;
        }
        const std::size_t finished = transform.Feed(buffer.Room(), static_cast<std::size_t>(n));
        WriteAll(out, outName, chunk, finished);
        done += static_cast<std::int64_t>(finished);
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

// A hidden temporary name in the destination's folder, known to the signal
// handler, and removed again unless the file was put in place. `create`
// makes the file under a name: false when the name exists already (another
// is tried), a FileError for any other failure.
class Temporary {
  public:
    template <class Create>
    Temporary(const std::string& folder, const std::string& shown, Create create) {
        SignalsHeld held; // created and registered as one step
        for (int attempt = 0; attempt < 100 && Path_.empty(); ++attempt) {
            std::string path = TemporaryName(folder);
            if (create(path))
                Path_ = std::move(path);
        }
        if (Path_.empty())
            Fail(shown, EEXIST);
        if (!RegisterTemporary(Path_)) {
            ::unlink(Path_.c_str());
            Path_.clear();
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
    const std::string& Path() const { return Path_; }
    // Moved to its final name: nothing left to remove.
    void Placed() {
        Path_.clear();
        ForgetTemporary();
    }

  private:
    std::string Path_;
};

// The file the new content goes into, in the destination's folder and seen
// by nobody: anonymous where the file system has such files, else under a
// temporary name, which `named` then holds.
Descriptor OpenUnseen(const std::string& folder, const std::string& shown,
                      std::unique_ptr<Temporary>& named) {
    // An anonymous file: nothing of it outlives the process, SIGKILL included.
    Descriptor out = io::Open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (out.IsOpen())
        return out;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        Fail(shown, errno);
    named = std::make_unique<Temporary>(folder, shown, [&](const std::string& path) {
        out = io::Open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
        if (!out.IsOpen() && errno != EEXIST)
            Fail(shown, errno);
        return out.IsOpen();
    });
    return out;
}

// The new content with its permissions, which are set first so that it is
// never open to more people than the finished file.
void FillUnseen(const CipherSettings& settings, Source& source, int fd, const struct stat* existing,
                const std::string& shown, TerminalProgress& progress) {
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
}

// Moves the finished temporary file to dest: over the old file when
// replacing, else only under a free name unless force allows more.
void PlaceNamed(Descriptor& out, Temporary& named, const std::string& dest, bool replacing,
                bool force, const std::string& shown) {
    CloseChecked(out, shown);
    SignalsHeld held;
    if (!MoveInPlace(named.Path(), dest, replacing, shown) &&
        !(force && MoveInPlace(named.Path(), dest, true, shown)))
        FailExists(shown);
    named.Placed();
}

// Gives the finished anonymous file the name dest: linked under it when
// new, else through a temporary name that takes the old one's place in one
// step.
void PlaceAnonymous(Descriptor& out, const std::string& folder, const std::string& dest,
                    bool replacing, bool force, const std::string& shown) {
    const int fd = out.Get();
    if (!replacing) {
        if (LinkNew(fd, dest, shown)) {
            CloseChecked(out, shown);
            return;
        }
        // The name appeared while the copy ran: only --force may replace it,
        // and only once the new content is on disk.
        if (!force)
            FailExists(shown);
        if (::fdatasync(fd) < 0)
            Fail(shown, errno);
    }
    SignalsHeld held;
    Temporary temp(folder, shown,
                   [&](const std::string& path) { return LinkNew(fd, path, shown); });
    CloseChecked(out, shown);
    MoveInPlace(temp.Path(), dest, true, shown);
    temp.Placed();
}

// What stands at a name instead of a regular file, for messages.
const char* SpecialKind(mode_t mode) {
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

// A symbolic link at dest that names nothing: writing through it would make
// a file wherever it points, replacing it would lose the link; cp refuses.
void RefuseDanglingLink(const std::string& dest, const std::string& shown) {
    struct stat link {};
    if (::lstat(dest.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
        throw FileError(shown, "not writing through a dangling symbolic link");
}

// The file a symbolic link at dest names, which --force replaces as cp
// writes it, leaving the link; dest itself when it is no link.
std::string LinkTarget(const std::string& dest, const std::string& shown) {
    struct stat link {};
    if (::lstat(dest.c_str(), &link) < 0)
        Fail(shown, errno);
    if (!S_ISLNK(link.st_mode))
        return dest;
    char* resolved = ::realpath(dest.c_str(), nullptr);
    if (resolved == nullptr)
        Fail(shown, errno);
    std::string target(resolved);
    std::free(resolved);
    return target;
}

// Writes dest through a file nobody else sees until it is complete.
void WriteNew(const CipherSettings& settings, Source& source, const std::string& dest,
              const struct stat* existing, bool force, TerminalProgress& progress) {
    const std::string shown = DisplayName(dest, true);
    const std::string folder = Parent(dest);
    std::unique_ptr<Temporary> named;
    Descriptor out = OpenUnseen(folder, shown, named);
    FillUnseen(settings, source, out.Get(), existing, shown, progress);
    if (named)
        PlaceNamed(out, *named, dest, existing != nullptr, force, shown);
    else
        PlaceAnonymous(out, folder, dest, existing != nullptr, force, shown);
}

} // namespace

void RememberUmask() {
    Umask = ::umask(022);
    ::umask(Umask);
}

void CipherFile(const CipherSettings& settings, const std::string& sourcePath,
                const std::string& dest, const OutputOptions& options,
                const StartedSource* started) {
    Source source;
    OpenCopySource(sourcePath, source, started, options);
    const std::int64_t total = S_ISREG(source.Info.st_mode) ? source.Info.st_size : -1;
    TerminalProgress progress(options.ShowProgress, source.Name, total);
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
    if (!exists)
        RefuseDanglingLink(dest, shown);
    if (exists && SameFile(existing, source.Info))
        throw FileError(shown, SameFileText);
    if (exists && S_ISDIR(existing.st_mode))
        throw FileError(shown, ErrorText(EISDIR) + " (use --output-dir DIR for many files)");
    if (exists && !S_ISREG(existing.st_mode) && options.ComputedName)
        throw FileError(shown, std::string(SpecialKind(existing.st_mode)) +
                                   " is there; a batch writes only regular files");
    if (exists && !S_ISREG(existing.st_mode)) {
        // A device or FIFO named as DEST: written in place; there is
        // nothing to replace.
        Descriptor out = io::Open(dest, O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (!out.IsOpen())
            Fail(shown, errno);
        // /dev/tty or a terminal's own name is a terminal as much as
        // standard output is.
        if (::isatty(out.Get()) && !options.Force)
            throw FileError(shown, "a terminal; give --force to write binary data to it");
        Stream(settings, source, out.Get(), shown, progress);
        CloseChecked(out, shown);
        return;
    }
    if (exists && !options.Force)
        FailExists(shown);
    WriteNew(settings, source, exists ? LinkTarget(dest, shown) : dest,
             exists ? &existing : nullptr, options.Force, progress);
}

} // namespace varnholt::cli

#include "BinaryFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnholt {

std::string IoErrorText(int errorCode) {
    switch (errorCode) {
    case ENOENT:
        return "File not found";
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
        return "Invalid filename";
    case EMFILE:
    case ENFILE:
        return "Too many open files";
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
        return "File access denied";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return "Disk full";
    default:
        return "I/O error " + std::to_string(errorCode);
    }
}

EInOutError::EInOutError(int errorCode)
    : std::runtime_error(IoErrorText(errorCode)), ErrorCode_(errorCode) {}

EInOutError::EInOutError(int errorCode, const std::string& message)
    : std::runtime_error(message), ErrorCode_(errorCode) {}

ESameFile::ESameFile() : EInOutError(EINVAL, "Source and destination file must be different") {}

BinaryFile::~BinaryFile() {
    if (Fd >= 0)
        ::close(Fd);
}

namespace {

[[noreturn]] void RaiseLastError() {
    throw EInOutError(errno);
}

[[noreturn]] void CloseAndRaise(int fd, int error) {
    ::close(fd);
    throw EInOutError(error);
}

// A pipe or socket is no file to copy from or into: it can block the one
// thread, or end the job by going away (SIGPIPE) part-way.
bool IsPipeOrSocket(mode_t mode) {
    return S_ISFIFO(mode) || S_ISSOCK(mode);
}

int OpenNonBlocking(const std::string& path, int flags) {
    // O_NONBLOCK so that a FIFO or device can never hang the program in open;
    // it is cleared again once the file is known to be usable.
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        // open gives ENXIO ("no such device") for a socket, and for a FIFO
        // without a reader; either is refused like every other non-file.
        struct stat st {};
        if (error == ENXIO && ::stat(path.c_str(), &st) == 0 && IsPipeOrSocket(st.st_mode))
            throw EInOutError(EACCES);
        throw EInOutError(error);
    }
    return fd;
}

void ClearNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0)
        CloseAndRaise(fd, errno);
}

void RequireClosed(BinaryFile& file) {
    // Reopening a handle that is still open would leak its descriptor.
    if (file.IsOpen())
        CloseFile(file);
}

} // namespace

void OpenForReading(BinaryFile& file, const std::string& path) {
    RequireClosed(file);
    const int fd = OpenNonBlocking(path, O_RDONLY);
    struct stat st {};
    if (::fstat(fd, &st) < 0)
        CloseAndRaise(fd, errno);
    if (!S_ISREG(st.st_mode))
        CloseAndRaise(fd, EACCES);
    ClearNonBlocking(fd);
    file.Fd = fd;
}

void CreateForWriting(BinaryFile& file, const std::string& path, const BinaryFile* keep) {
    RequireClosed(file);
    // Refused by name first, so that a reader waiting on a FIFO is not even
    // woken; the check on the opened file below is the one that counts.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && IsPipeOrSocket(st.st_mode))
        throw EInOutError(EACCES);
    // No O_TRUNC: nothing is cut before the opened file is known not to be
    // the one to keep, whatever happened to the name meanwhile.
    const int fd = OpenNonBlocking(path, O_WRONLY | O_CREAT);
    if (::fstat(fd, &st) < 0)
        CloseAndRaise(fd, errno);
    if (IsPipeOrSocket(st.st_mode))
        CloseAndRaise(fd, EACCES);
    if (keep && keep->IsOpen()) {
        struct stat kept {};
        if (::fstat(keep->Fd, &kept) < 0)
            CloseAndRaise(fd, errno);
        if (kept.st_dev == st.st_dev && kept.st_ino == st.st_ino) {
            ::close(fd);
            throw ESameFile();
        }
    }
    // Only a regular file has a length to cut; a device takes none.
    if (S_ISREG(st.st_mode)) {
        int result;
        do {
            result = ::ftruncate(fd, 0);
        } while (result < 0 && errno == EINTR);
        if (result < 0)
            CloseAndRaise(fd, errno);
    }
    ClearNonBlocking(fd);
    file.Fd = fd;
}

std::int64_t BlockRead(BinaryFile& file, void* buffer, std::size_t count) {
    if (!file.IsOpen())
        throw EInOutError(EBADF);
    auto* p = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(file.Fd, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            RaiseLastError();
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

void BlockWrite(BinaryFile& file, const void* buffer, std::size_t count, std::int64_t& written) {
    if (!file.IsOpen())
        throw EInOutError(EBADF);
    const auto* p = static_cast<const unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(file.Fd, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Raised even after a partial write: the system's own error
            // (EIO, EPIPE, ENOSPC, EFBIG) is the one to report.
            RaiseLastError();
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
        written += n;
    }
}

namespace {

// The open file's status, checked.
struct stat StatusOf(BinaryFile& file) {
    struct stat st {};
    if (!file.IsOpen())
        throw EInOutError(EBADF);
    if (::fstat(file.Fd, &st) < 0)
        RaiseLastError();
    return st;
}

} // namespace

std::int64_t FileSize(BinaryFile& file) {
    return static_cast<std::int64_t>(StatusOf(file).st_size);
}

std::int64_t LinkCount(BinaryFile& file) {
    return static_cast<std::int64_t>(StatusOf(file).st_nlink);
}

void CloseFile(BinaryFile& file) {
    if (!file.IsOpen())
        throw EInOutError(EBADF);
    const int fd = file.Fd;
    file.Fd = -1;
    // On Linux the descriptor is gone even when close fails, so never retry.
    if (::close(fd) < 0 && errno != EINTR)
        RaiseLastError();
}

bool IsSameFile(const BinaryFile& file, const std::string& path) {
    struct stat open {};
    struct stat named {};
    if (!file.IsOpen() || ::fstat(file.Fd, &open) < 0)
        return false;
    if (::stat(path.c_str(), &named) < 0)
        return false;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

} // namespace varnholt

#include "system/BinaryFile.h"

#include "system/Io.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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

ESameFile::ESameFile() : EInOutError(EINVAL, Text) {}

namespace {

[[noreturn]] void RaiseLastError() {
    throw EInOutError(errno);
}

// A pipe or socket is no file to copy from or into: it can block the one
// thread, or end the job by going away (SIGPIPE) part-way.
bool IsPipeOrSocket(mode_t mode) {
    return S_ISFIFO(mode) || S_ISSOCK(mode);
}

Descriptor OpenNonBlocking(const std::string& path, int flags) {
    // O_NONBLOCK so that a FIFO or device can never hang the program in open;
    // it is cleared again once the file is known to be usable.
    Descriptor fd = io::OpenWithoutWaiting(path, flags);
    if (!fd.IsOpen()) {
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
    if (io::ClearNonBlocking(fd) < 0)
        RaiseLastError();
}

void RequireClosed(BinaryFile& file) {
    // Reopening a handle that is still open would leak its descriptor.
    if (file.IsOpen())
        CloseFile(file);
}

} // namespace

void OpenForReading(BinaryFile& file, const std::string& path) {
    RequireClosed(file);
    Descriptor fd = OpenNonBlocking(path, O_RDONLY);
    struct stat st {};
    if (::fstat(fd.Get(), &st) < 0)
        RaiseLastError();
    if (!S_ISREG(st.st_mode))
        throw EInOutError(EACCES);
    ClearNonBlocking(fd.Get());
    file.Handle = std::move(fd);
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
    Descriptor fd = OpenNonBlocking(path, O_WRONLY | O_CREAT);
    if (::fstat(fd.Get(), &st) < 0)
        RaiseLastError();
    if (IsPipeOrSocket(st.st_mode))
        throw EInOutError(EACCES);
    if (keep && keep->IsOpen()) {
        struct stat kept {};
        if (::fstat(keep->Fd(), &kept) < 0)
            RaiseLastError();
        if (kept.st_dev == st.st_dev && kept.st_ino == st.st_ino)
            throw ESameFile();
    }
    // Only a regular file has a length to cut; a device takes none.
    if (S_ISREG(st.st_mode) && io::Ftruncate(fd.Get(), 0) < 0)
        RaiseLastError();
    ClearNonBlocking(fd.Get());
    file.Handle = std::move(fd);
}

std::int64_t BlockRead(BinaryFile& file, void* buffer, std::size_t count) {
    if (!file.IsOpen())
        throw EInOutError(EBADF);
    const ssize_t done = io::ReadFull(file.Fd(), buffer, count);
    if (done < 0)
        RaiseLastError();
    return static_cast<std::int64_t>(done);
}

void BlockWrite(BinaryFile& file, const void* buffer, std::size_t count, std::int64_t& written) {
    if (!file.IsOpen())
        throw EInOutError(EBADF);
    int error = 0;
    written += static_cast<std::int64_t>(io::WriteFull(file.Fd(), buffer, count, error));
    // Raised even after a partial write: the system's own error (EIO, EPIPE,
    // ENOSPC, EFBIG) is the one to report.
    if (error != 0)
        throw EInOutError(error);
}

namespace {

// The open file's status, checked.
struct stat StatusOf(BinaryFile& file) {
    struct stat st {};
    if (!file.IsOpen())
        throw EInOutError(EBADF);
    if (::fstat(file.Fd(), &st) < 0)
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
    if (const int error = file.Handle.Close(); error != 0)
        throw EInOutError(error);
}

bool IsSameFile(const BinaryFile& file, const std::string& path) {
    struct stat open {};
    struct stat named {};
    if (!file.IsOpen() || ::fstat(file.Fd(), &open) < 0)
        return false;
    if (::stat(path.c_str(), &named) < 0)
        return false;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

} // namespace varnholt

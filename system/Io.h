// The system calls a signal can interrupt, retried when it does (EINTR), so no
// caller writes the retry again. Each returns as the system call does: -1
// with errno set on failure.
#pragma once

#include "system/Descriptor.h"

#include <cstddef>
#include <string>
#include <sys/types.h>

namespace varnholt::io {

// open(2); an empty Descriptor, errno set, on failure.
Descriptor Open(const std::string& path, int flags, mode_t mode = 0666);

// open(2) that never waits on a FIFO or device: with O_NONBLOCK (and
// O_CLOEXEC, O_NOCTTY) added to flags. ClearNonBlocking makes the file block
// again once it is known to be usable; 0, or -1 with errno set.
Descriptor OpenWithoutWaiting(const std::string& path, int flags);
int ClearNonBlocking(int fd);

// One read(2) or write(2): any count up to `count`, 0 at the end of a file.
ssize_t ReadSome(int fd, void* buffer, std::size_t count);
ssize_t WriteSome(int fd, const void* buffer, std::size_t count);

// Reads until `count` bytes or the end of the file; the count read, or -1.
ssize_t ReadFull(int fd, void* buffer, std::size_t count);

// pread(2) until `count` bytes or the end of the file, from `offset`; the
// file's position does not move. The count read, or -1.
ssize_t PreadFull(int fd, void* buffer, std::size_t count, off_t offset);

// Writes until `count` bytes, a write that takes nothing, or a failure.
// Returns the bytes written in any case; `error` is 0 or the failure's code,
// so a caller can count what reached the file before a failure.
std::size_t WriteFull(int fd, const void* buffer, std::size_t count, int& error);

int Ftruncate(int fd, off_t length);

} // namespace varnholt::io

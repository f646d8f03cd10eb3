// Checked binary file routines: every operation is checked right after it runs
// and raises EInOutError, carrying the OS error code and its text, on failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace varnholt {

// The text shown for an OS error code ("File not found", "I/O error 5", ...).
std::string IoErrorText(int errorCode);

class EInOutError : public std::runtime_error {
  public:
    explicit EInOutError(int errorCode);
    int ErrorCode() const noexcept { return ErrorCode_; }

  private:
    int ErrorCode_;
};

// A file handle, read or written in whole bytes. Closed explicitly with
// CloseFile; the destructor only releases a handle still open (no check).
struct BinaryFile {
    int Fd = -1;

    BinaryFile() = default;
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;
    ~BinaryFile();

    bool IsOpen() const noexcept { return Fd >= 0; }
};

// Opens a regular file for reading. A directory, FIFO or device is refused
// with "File access denied", and the open never waits on one.
void OpenForReading(BinaryFile& file, const std::string& path);

// Creates the file, or cuts an existing one to zero length, for writing.
// Never waits: a FIFO without a reader fails at once.
void CreateForWriting(BinaryFile& file, const std::string& path);

// Reads up to count bytes; fewer only at the end of the file. Returns the count.
std::int64_t BlockRead(BinaryFile& file, void* buffer, std::size_t count);

// Writes up to count bytes and returns how many were written. A failure after
// some bytes were written returns the short count; one before any raises.
std::int64_t BlockWrite(BinaryFile& file, const void* buffer, std::size_t count);

// The file's current size in bytes.
std::int64_t FileSize(BinaryFile& file);

// Closes the file. The handle is released even when the close reports an error.
void CloseFile(BinaryFile& file);

// True when the open file and the named path lead to the same file on disk,
// however the name is written (links, "..", letter case on a case-folding
// file system). False when the path does not exist yet.
bool IsSameFile(const BinaryFile& file, const std::string& path);

} // namespace varnholt

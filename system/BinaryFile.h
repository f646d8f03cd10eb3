// Checked binary file routines: every operation is checked right after it runs
// and raises EInOutError, carrying the OS error code and its text, on failure.
#pragma once

#include "system/Descriptor.h"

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
    // A failure the program finds itself, with its own sentence; errorCode is
    // the nearest OS code.
    EInOutError(int errorCode, const std::string& message);
    int ErrorCode() const noexcept { return ErrorCode_; }

  private:
    int ErrorCode_;
};

// A file handle, read or written in whole bytes. Closed explicitly with
// CloseFile; the descriptor's owner only releases a handle still open (no
// check).
struct BinaryFile {
    Descriptor Handle;

    bool IsOpen() const noexcept { return Handle.IsOpen(); }
    int Fd() const noexcept { return Handle.Get(); }
};

// The destination named the very file that must be kept (the source). Its
// text is the one every front end shows.
class ESameFile : public EInOutError {
  public:
    ESameFile();
    static constexpr const char* Text = "Source and destination file must be different";
};

// Opens a regular file for reading. A directory, FIFO, socket or device is
// refused with "File access denied", and the open never waits on one.
void OpenForReading(BinaryFile& file, const std::string& path);

// Creates the file, or cuts an existing one to zero length, for writing.
// Opens first and cuts only then, so the name cannot be swapped in between:
// when the opened file is `keep` (same device and inode), raises ESameFile
// with nothing cut. A FIFO or socket is refused with "File access denied"
// before anything is written, since it could block or vanish under the
// job; character devices (/dev/null, /dev/full) are taken.
void CreateForWriting(BinaryFile& file, const std::string& path, const BinaryFile* keep = nullptr);

// Reads up to count bytes; fewer only at the end of the file. Returns the count.
std::int64_t BlockRead(BinaryFile& file, void* buffer, std::size_t count);

// Writes up to count bytes, adding every byte written to `written` as it
// goes, so the count is right even when a failure raises part-way. Returns
// with fewer than count only when the file takes no more without an error.
void BlockWrite(BinaryFile& file, const void* buffer, std::size_t count, std::int64_t& written);

// The open file's count of names on disk: 0 once it has been deleted.
std::int64_t LinkCount(BinaryFile& file);

// The file's current size in bytes.
std::int64_t FileSize(BinaryFile& file);

// Closes the file. The handle is released even when the close reports an error.
void CloseFile(BinaryFile& file);

// True when the open file and the named path lead to the same file on disk,
// however the name is written (links, "..", letter case on a case-folding
// file system). False when the path does not exist yet.
bool IsSameFile(const BinaryFile& file, const std::string& path);

} // namespace varnholt

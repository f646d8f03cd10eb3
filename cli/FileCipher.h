// One enciphering or deciphering copy, from a file or standard input to a file
// or standard output, in large blocks.
#pragma once

#include <cstdint>
#include <string>

namespace varnholt::cli {

struct CipherSettings {
    bool Encrypt = true;
    bool Level1 = false;
    bool Level2 = false;
    std::uint8_t Shift = 0; // used when Level2 is on
};

struct OutputOptions {
    bool Force = false;    // replace an existing destination
    bool Progress = false; // draw the progress line (stderr is a terminal)
};

// Copies source to dest ("-" for the standard streams) through the levels.
// A named regular destination is written to a temporary file beside it and
// renamed into place only when complete (and on disk, when it replaces a
// file); on failure the temporary file is removed and an existing destination
// stays as it was. Throws FileError.
void CipherFile(const CipherSettings& settings, const std::string& source, const std::string& dest,
                const OutputOptions& options);

// Transforms a run of bytes that starts at an even offset of the file.
void TransformBytes(const CipherSettings& settings, std::uint8_t* bytes, std::size_t count);

// The process's umask, read once at start-up (reading it means setting it).
void RememberUmask();

} // namespace varnholt::cli

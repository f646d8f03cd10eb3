// One enciphering or deciphering copy, from a file or standard input to a file
// or standard output, in large blocks.
#pragma once

#include "format/Transforms.h"

#include <cstdint>
#include <string>

namespace varnholt::cli {

struct CipherSettings {
    Direction Mode = Direction::Encrypt;
    Levels Active;
    std::uint8_t Shift = 0; // used when Level 2 is on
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

// The process's umask, read once at start-up (reading it means setting it).
void RememberUmask();

} // namespace varnholt::cli

// One enciphering or deciphering copy, from a file or standard input to a file
// or standard output, in large blocks.
#pragma once

#include "format/Transforms.h"

#include <cstdint>
#include <span>
#include <string>

namespace varnholt::cli {

struct CipherSettings {
    Direction Mode = Direction::Encrypt;
    Levels Active;
    std::uint8_t Shift = 0; // used when Level 2 is on
};

struct OutputOptions {
    bool Force = false;        // replace an existing destination
    bool ShowProgress = false; // draw the progress line (stderr is a terminal)
    // A batch's own name for the destination, which the user never named:
    // only a regular file there is written (replaced with Force), never a
    // device, FIFO or socket.
    bool ComputedName = false;
    // A source met in a folder: read only when it is a regular file, and
    // opened without waiting for a FIFO's writer.
    bool RegularOnly = false;
    // The command takes -r but was given without it: "Is a directory" says
    // that -r walks a folder.
    bool FolderHint = false;
};

// Copies source to dest ("-" for the standard streams) through the levels.
// A named regular destination is written to an anonymous file in its folder
// (a short hidden temporary name where the file system has none) and put in
// place only when complete: under a free name with a call that fails if the
// name exists by then, or, with Force, over the old file once the new content
// is on disk. On failure nothing new is left and an existing destination
// stays as it was. A new file gets the source's permission bits less the
// umask; a replaced one keeps its mode, owner and group (or, where the group
// cannot be kept, loses the group and other bits); setuid, setgid and sticky
// are never carried over. Throws FileError.
// A source the caller has opened and begun to read (decrypt --auto reads its
// sample first): the rest comes through the same descriptor, so a pipe or a
// FIFO is read once and whole.
struct StartedSource {
    int Fd = -1;                        // stays open, and the caller's
    std::span<const std::uint8_t> Read; // the bytes read from it so far
};

void CipherFile(const CipherSettings& settings, const std::string& source, const std::string& dest,
                const OutputOptions& options, const StartedSource* started = nullptr);

// The process's umask, read once at start-up (reading it means setting it).
void RememberUmask();

} // namespace varnholt::cli

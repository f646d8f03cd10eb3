// recover over many files and folders, and decrypt --auto: the command-line
// front ends of the ranking in Recover.h.
#pragma once

#include "cli/FileCipher.h"

#include <string>
#include <vector>

namespace varnholt::cli {

struct RecoverOptions {
    bool Json = false;      // one JSON object per file and line
    bool Recursive = false; // a folder stands for every file under it
};

// Prints the settings of each file (with one FILE and no folder: the ranked
// candidates in full). Returns the exit status: 1 when any file could not be
// read or recover cannot tell its settings.
int RunRecover(const std::vector<std::string>& paths, const RecoverOptions& options);

// Deciphers source into dest with the settings recover finds, where the
// best candidate stands at least AutoMarginBits above the next; otherwise
// nothing is written. Throws FileError, with the top candidates when they
// stand too close.
void AutoDecryptFile(const std::string& source, const std::string& dest,
                     const OutputOptions& options);

} // namespace varnholt::cli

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

// Deciphers each source with the settings recover finds, where the best
// candidate stands at least AutoMarginBits above the next; a source below
// that is not written and fails. dest is DEST, or the folder with outputDir.
int RunAutoDecrypt(const std::vector<std::string>& sources, const std::string& dest, bool outputDir,
                   const OutputOptions& options);

} // namespace varnholt::cli

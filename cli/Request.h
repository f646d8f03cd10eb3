// An encrypt or decrypt command line, checked, before any file is touched.
#pragma once

#include "cli/FileCipher.h"
#include "cli/Options.h"
#include "cli/Password.h"

#include <optional>
#include <string>
#include <vector>

namespace varnholt::cli {

// Everything but the shift, which may need the terminal and so comes only
// once the request stands.
struct CipherRequest {
    CipherSettings Settings;
    PasswordChoice Password;
    bool AutoSettings = false; // decrypt --auto
    bool SameSettings = false; // with --auto: one setting for all, decided together
    OutputOptions Output;
    // SOURCE DEST, or with OutputDir every SOURCE.
    std::vector<std::string> Paths;
    std::optional<std::string> OutputDir;
    std::string Suffix;
    bool Recursive = false; // a SOURCE folder stands for its tree, mirrored in DIR
};

// Which standard streams are terminals: none gets binary data unasked, and
// the progress line is drawn only on one.
struct Terminals {
    bool Out = false;
    bool Err = false;
};
Terminals StandardTerminals();

// Throws UsageError for a request that cannot run; the checks keep the
// order in which their messages have always come.
CipherRequest ParseCipherRequest(const Arguments& args, const Terminals& terminals);

} // namespace varnholt::cli

// The two ways a command fails: a file (exit 1, the batch goes on) and the
// command line itself (exit 2, nothing is done).
#pragma once

#include "cli/Quote.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

namespace varnholt::cli {

inline constexpr int ExitOk = 0;
inline constexpr int ExitFailed = 1;
inline constexpr int ExitUsage = 2;

// The name every message starts with.
inline constexpr const char* ProgramName = "varnholt-cli";

// The one way the program speaks on standard error: "varnholt-cli: TEXT".
void PrintMessage(const std::string& text);
// A failure about a name (a file, "standard output"): "varnholt-cli: NAME: TEXT".
void PrintError(const std::string& name, const std::string& text);
// Something done that the user may not expect: "varnholt-cli: warning: NAME: TEXT".
void PrintWarning(const std::string& name, const std::string& text);

// Standard output failed with error: a reader that closed the pipe ends the
// program quietly, as cat ends; anything else is reported. Returns ExitFailed.
int StandardOutputFailed(int error);
// Writes text to standard output and flushes it: ExitOk, or what
// StandardOutputFailed makes of a failure.
int PrintOut(const std::string& text);

// A failure about one file: printed as "varnholt-cli: FILE: TEXT"; file is
// the name as shown (DisplayName), or empty for a failure that no file
// caused ("varnholt-cli: TEXT").
class FileError : public std::runtime_error {
  public:
    FileError(std::string file, const std::string& text)
        : std::runtime_error(text), File_(std::move(file)) {}
    const std::string& File() const noexcept { return File_; }

  private:
    std::string File_;
};

// "varnholt-cli: FILE: TEXT", or "varnholt-cli: TEXT" without a file.
void PrintFileError(const FileError& e);

class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Said after "Is a directory" where the command takes -r.
inline constexpr const char* FolderHint = " (-r walks a folder)";

// The system's text for an error number, as every Unix tool prints it.
inline std::string ErrorText(int error) {
    return std::strerror(error);
}

// How files are named in messages: "-" is a stream, not a file; a name is
// quoted for the shell where it needs it.
inline std::string DisplayName(const std::string& path, bool output = false) {
    if (path == "-")
        return output ? "standard output" : "standard input";
    return ShellQuote(path);
}

} // namespace varnholt::cli

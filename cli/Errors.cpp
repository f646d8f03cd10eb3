#include "cli/Errors.h"

#include "cli/Interrupt.h"

#include <cerrno>
#include <cstdio>

namespace varnholt::cli {

void PrintMessage(const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", ProgramName, text.c_str());
}

void PrintError(const std::string& name, const std::string& text) {
    PrintMessage(name + ": " + text);
}

void PrintWarning(const std::string& name, const std::string& text) {
    PrintMessage("warning: " + name + ": " + text);
}

void PrintFileError(const FileError& e) {
    if (e.File().empty())
        PrintMessage(e.what());
    else
        PrintError(e.File(), e.what());
}

int StandardOutputFailed(int error) {
    if (error == EPIPE)
        EndByBrokenPipe();
    PrintError("standard output", ErrorText(error));
    return ExitFailed;
}

int PrintOut(const std::string& text) {
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0)
        return StandardOutputFailed(errno);
    return ExitOk;
}

} // namespace varnholt::cli

#include "cli/Errors.h"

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

} // namespace varnholt::cli

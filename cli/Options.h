// The command line as the kernel gave it: every argument stays the bytes it
// was (file names on Linux need not be UTF-8), parsed by getopt_long.
//
// Each option is one row of Table() in Options.cpp: its names, whether it
// takes a value, the commands it applies to and its line in --help. A new
// option is a new row; the commands read it by its long name.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnholt::cli {

// The commands, as bits, so an option names every command it applies to.
enum Command : unsigned {
    NoCommand = 0,
    Encrypt = 1u << 0,
    Decrypt = 1u << 1,
    Recover = 1u << 2,
    AnyCommand = Encrypt | Decrypt | Recover,
};

struct OptionRow {
    const char* Long;     // "password-file"
    char Short;           // '2', or 0 for none
    const char* Value;    // the value's name in --help ("FILE"), nullptr for a switch
    unsigned Commands;    // where it applies; AnyCommand also before a command
    const char* HelpText; // one line of --help
};

const std::vector<OptionRow>& Table();

struct Arguments {
    Command Which = NoCommand;
    std::vector<std::string> Operands; // after the command, in order
    // The options given, by long name; the last value wins.
    std::map<std::string, std::string, std::less<>> Given;

    bool Has(std::string_view name) const { return Given.find(name) != Given.end(); }
    std::optional<std::string> Value(std::string_view name) const;
};

// Parses argv (options may follow operands; "--" ends the options; "-" is an
// operand). Throws UsageError with the text to show.
Arguments ParseArguments(int argc, char* argv[]);

// The --help text.
std::string HelpText();

} // namespace varnholt::cli

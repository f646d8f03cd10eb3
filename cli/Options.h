// The command line as the kernel gave it: every argument stays the bytes it
// was (file names on Linux need not be UTF-8), parsed by getopt_long.
//
// Each option is one row of Table() in Options.cpp: its names, whether it
// takes a value, the commands it applies to and its line in --help. A new
// option is a new row and a new name in Option; the commands ask for it by
// that name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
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

// Every option, in the order of its row in Table() and of --help.
enum class Option : std::size_t {
    Level1,
    Level2,
    PasswordFile,
    PasswordStdin,
    Shift,
    CodePage,
    OutputDir,
    Suffix,
    Force,
    Quiet,
    Auto,
    SameSettings,
    Json,
    Recursive,
    Help,
    Version,
};
inline constexpr std::size_t OptionCount = static_cast<std::size_t>(Option::Version) + 1;

struct OptionRow {
    Option Id;
    const char* Long;     // "password-file"
    char Short;           // '2', or 0 for none
    const char* Value;    // the value's name in --help ("FILE"), nullptr for a switch
    unsigned Commands;    // where it applies; AnyCommand also before a command
    const char* HelpText; // one line of --help
};

// The rows, indexed by Option.
std::span<const OptionRow> Table();

struct Arguments {
    Command Which = NoCommand;
    std::vector<std::string> Operands; // after the command, in order
    // The options given (a switch with an empty value); an option with a
    // value is given at most once.
    std::array<std::optional<std::string>, OptionCount> Given;

    bool Has(Option o) const { return Value(o).has_value(); }
    const std::optional<std::string>& Value(Option o) const {
        return Given[static_cast<std::size_t>(o)];
    }
};

// Parses argv (options may follow operands; "--" ends the options; "-" is an
// operand). Throws UsageError with the text to show.
Arguments ParseArguments(int argc, char* argv[]);

// The --help text.
std::string HelpText();

// A setting as this command line spells it: "-1", "-2 --shift 81", "-1 -2
// --shift 81"; "" for no level.
std::string SettingOptions(bool level1, std::uint8_t shift);

} // namespace varnholt::cli

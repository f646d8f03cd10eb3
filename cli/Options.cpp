#include "cli/Options.h"

#include "cli/Errors.h"

#include <getopt.h>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace varnholt::cli {

namespace {

constexpr unsigned Cipher = Encrypt | Decrypt;

constexpr std::array<OptionRow, OptionCount> Rows = {{
    {Option::Level1, "level1", '1', nullptr, Cipher, "Level 1: swap the two bytes of every pair"},
    {Option::Level2, "level2", '2', nullptr, Cipher,
     "Level 2: shift every byte by the password's sum"},
    {Option::PasswordFile, "password-file", 0, "FILE", Cipher,
     "read the password from FILE (first line)"},
    {Option::PasswordStdin, "password-stdin", 0, nullptr, Cipher,
     "read the password from standard input (first line)"},
    {Option::Shift, "shift", 0, "N", Cipher, "use the shift N (0..254) instead of a password"},
    {Option::CodePage, "codepage", 0, "NAME", Cipher,
     "the password's code page (default: by the locale's language)"},
    {Option::OutputDir, "output-dir", 0, "DIR", Cipher,
     "write each SOURCE into DIR (made if missing) under its own name"},
    {Option::Suffix, "suffix", 0, "EXT", Cipher,
     "names in DIR: add EXT (encrypt), remove it (decrypt)"},
    {Option::Force, "force", 'f', nullptr, Cipher,
     "replace an existing destination, or write to a terminal"},
    {Option::Quiet, "quiet", 'q', nullptr, Cipher, "show no progress"},
    {Option::Auto, "auto", 0, nullptr, Decrypt, "use the settings recover finds, where it is sure"},
    {Option::SameSettings, "same-settings", 0, nullptr, Decrypt,
     "with --auto: one setting for every SOURCE, decided together"},
    {Option::Json, "json", 0, nullptr, Recover, "one JSON object per file and line"},
    {Option::Recursive, "recursive", 'r', nullptr, Recover | Decrypt,
     "every file under each FOLDER (decrypt: into the same tree in DIR)"},
    {Option::Help, "help", 'h', nullptr, AnyCommand, "show this help and exit"},
    {Option::Version, "version", 'V', nullptr, AnyCommand, "show the version and exit"},
}};

// A row's place is its Option, so a lookup is an index.
constexpr bool RowsInOptionOrder() {
    for (std::size_t i = 0; i < Rows.size(); ++i)
        if (static_cast<std::size_t>(Rows[i].Id) != i)
            return false;
    return true;
}
static_assert(RowsInOptionOrder(), "Table()'s rows must follow the order of Option");

const char* const Usage =
    "Usage: varnholt-cli encrypt|decrypt [OPTION]... SOURCE DEST\n"
    "  or:  varnholt-cli encrypt|decrypt [OPTION]... SOURCE... --output-dir DIR\n"
    "  or:  varnholt-cli decrypt --auto SOURCE DEST\n"
    "  or:  varnholt-cli decrypt --auto SOURCE... --output-dir DIR\n"
    "  or:  varnholt-cli decrypt --auto --same-settings SOURCE... --output-dir DIR\n"
    "  or:  varnholt-cli recover [--json] [-r] FILE...\n";

const char* const Description =
    "Makes an enciphered copy of a file, or turns one back, in the format of the\n"
    "Varnholt window: Level 1 swaps the two bytes of every pair, Level 2 shifts\n"
    "every byte by the password's sum modulo 255. The format hides a file's\n"
    "content from a casual look, nothing more.\n";

const char* const Epilogue =
    "'-' as SOURCE or DEST is standard input or output. Level 2 takes its\n"
    "password from --password-file, --password-stdin, or the terminal, or its\n"
    "shift from --shift. recover guesses lost settings from each file's first\n"
    "bytes; decrypt --auto deciphers with them where the best stands clear.\n"
    "\n"
    "A new file gets the source's permissions less the umask, without setuid,\n"
    "setgid and sticky; a replaced file keeps its mode, owner and group. A\n"
    "destination appears only complete, and never over an existing file without\n"
    "--force. A batch writes only regular files it creates or replaces: never a\n"
    "name twice, a device or FIFO in DIR, or a source it has not read yet.\n"
    "\n"
    "Exit status: 0 success, 1 a file failed (or recover cannot tell a file's\n"
    "settings), 2 usage error; a signal kills it after cleaning up.\n";

Command CommandNamed(std::string_view name) {
    if (name == "encrypt")
        return Encrypt;
    if (name == "decrypt")
        return Decrypt;
    if (name == "recover")
        return Recover;
    return NoCommand;
}

const char* CommandName(Command c) {
    return c == Encrypt ? "encrypt" : c == Decrypt ? "decrypt" : "recover";
}

// getopt_long reports an unknown and an ambiguous long option alike; the
// table tells them apart.
std::string UnknownOptionText(std::string_view arg) {
    if (!arg.starts_with("--"))
        return "unrecognized option '" + std::string(arg) + "'";
    std::string_view name = arg.substr(2);
    name = name.substr(0, name.find('='));
    std::string matches;
    int count = 0;
    for (const OptionRow& o : Rows) {
        const std::string_view full = o.Long;
        if (full.starts_with(name)) {
            matches += std::string(matches.empty() ? "" : ", ") + "--" + o.Long;
            ++count;
        }
    }
    if (count > 1)
        return "option '" + std::string(arg) + "' is ambiguous: " + matches;
    return "unrecognized option '" + std::string(arg) + "'";
}

const OptionRow& RowOf(Option o) {
    return Rows[static_cast<std::size_t>(o)];
}

// getopt_long's number for a long option: above every byte, so it never
// meets a short option's letter.
constexpr int LongBase = 0x100;

struct GetoptTables {
    std::vector<option> Longs;
    std::string Shorts;
};

GetoptTables MakeGetoptTables() {
    GetoptTables t;
    // '-': operands come back in order, options may stand anywhere whatever
    // POSIXLY_CORRECT says; ':': a missing value is told apart.
    t.Shorts = "-:";
    for (const OptionRow& o : Rows) {
        t.Longs.push_back({o.Long, o.Value ? required_argument : no_argument, nullptr,
                           LongBase + static_cast<int>(o.Id)});
        if (o.Short) {
            t.Shorts += o.Short;
            if (o.Value)
                t.Shorts += ':';
        }
    }
    t.Longs.push_back({nullptr, 0, nullptr, 0});
    return t;
}

// The row of what getopt_long returned for an option: a long option's
// number or a short option's letter.
const OptionRow& RowOfGetopt(int c) {
    if (c >= LongBase)
        return Rows[static_cast<std::size_t>(c - LongBase)];
    for (const OptionRow& o : Rows)
        if (o.Short == c)
            return o;
    throw std::logic_error("getopt_long returned an option outside the table");
}

// The option as given, for messages: "--long" or "-s".
std::string Spelling(int c) {
    return c >= LongBase ? std::string("--") + RowOfGetopt(c).Long
                         : "-" + std::string(1, static_cast<char>(c));
}

// getopt_long's '?' (unknown, or a value given to a switch) and ':' (a
// missing value), as the usage error to show.
[[noreturn]] void FailOption(int c, char* argv[]) {
    if (c == ':')
        throw UsageError("option '" + Spelling(::optopt) + "' needs a value");
    if (::optopt >= LongBase)
        throw UsageError("option '" + Spelling(::optopt) + "' takes no value");
    if (::optopt != 0)
        throw UsageError("invalid option '" + Spelling(::optopt) + "'");
    throw UsageError(UnknownOptionText(argv[::optind - 1]));
}

// The options in the order given, with their values; the operands go into
// args.Operands.
std::vector<std::pair<Option, std::string>> ReadOptions(int argc, char* argv[], Arguments& args) {
    const GetoptTables tables = MakeGetoptTables();
    std::vector<std::pair<Option, std::string>> seen;
    ::opterr = 0;
    ::optind = 0; // 0: a full reset, also of GNU's permutation state
    for (;;) {
        const int c =
            ::getopt_long(argc, argv, tables.Shorts.c_str(), tables.Longs.data(), nullptr);
        if (c == -1)
            break;
        if (c == 1) {
            args.Operands.emplace_back(::optarg);
            continue;
        }
        if (c == '?' || c == ':')
            FailOption(c, argv);
        const OptionRow& row = RowOfGetopt(c);
        seen.emplace_back(row.Id, row.Value ? ::optarg : "");
    }
    for (int i = ::optind; i < argc; ++i)
        args.Operands.emplace_back(argv[i]);
    return seen;
}

} // namespace

std::span<const OptionRow> Table() {
    return Rows;
}

Arguments ParseArguments(int argc, char* argv[]) {
    Arguments args;
    const auto seen = ReadOptions(argc, argv, args);
    std::array<int, OptionCount> times{};
    for (const auto& [id, value] : seen) {
        args.Given[static_cast<std::size_t>(id)] = value;
        ++times[static_cast<std::size_t>(id)];
    }
    // --help and --version answer whatever else is given.
    if (args.Has(Option::Help) || args.Has(Option::Version))
        return args;
    // Two values for one setting: taking the last would silently drop the
    // other, which the user meant as much.
    for (const OptionRow& o : Rows)
        if (o.Value && times[static_cast<std::size_t>(o.Id)] > 1)
            throw UsageError("option '--" + std::string(o.Long) + "' is given twice");

    if (args.Operands.empty())
        throw UsageError("give a command: encrypt, decrypt or recover");
    args.Which = CommandNamed(args.Operands.front());
    if (args.Which == NoCommand)
        throw UsageError("unknown command '" + args.Operands.front() + "'");
    args.Operands.erase(args.Operands.begin());
    for (const auto& [id, value] : seen) {
        const OptionRow& row = RowOf(id);
        if ((row.Commands & args.Which) == 0)
            throw UsageError("--" + std::string(row.Long) + " does not apply to " +
                             CommandName(args.Which));
    }
    return args;
}

std::string HelpText() {
    std::string text = std::string(Usage) + "\n" + Description + "\nOptions:\n";
    for (const OptionRow& o : Table()) {
        std::string left = o.Short ? std::string("  -") + o.Short + ", --" : "      --";
        left += o.Long;
        if (o.Value)
            left += std::string(" ") + o.Value;
        if (left.size() < 26)
            left.resize(26, ' ');
        else
            left += "\n" + std::string(26, ' ');
        text += left + o.HelpText + "\n";
    }
    return text + "\n" + Epilogue;
}

std::string SettingOptions(bool level1, std::uint8_t shift) {
    std::string options = level1 ? std::string("-") + RowOf(Option::Level1).Short : "";
    if (shift != 0)
        options += std::string(options.empty() ? "" : " ") + "-" + RowOf(Option::Level2).Short +
                   " --" + RowOf(Option::Shift).Long + " " + std::to_string(shift);
    return options;
}

} // namespace varnholt::cli

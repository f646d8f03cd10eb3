#include "cli/Options.h"

#include "cli/Errors.h"

#include <getopt.h>

namespace varnholt::cli {

namespace {

constexpr unsigned Cipher = Encrypt | Decrypt;

const char* const Usage =
    "Usage: varnholt-cli encrypt|decrypt [OPTION]... SOURCE DEST\n"
    "  or:  varnholt-cli encrypt|decrypt [OPTION]... SOURCE... --output-dir DIR\n"
    "  or:  varnholt-cli decrypt --auto SOURCE DEST\n"
    "  or:  varnholt-cli decrypt --auto SOURCE... --output-dir DIR\n"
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
    "--force; a batch never writes one name twice.\n"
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
    for (const OptionRow& o : Table()) {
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

} // namespace

const std::vector<OptionRow>& Table() {
    static const std::vector<OptionRow> table = {
        {"level1", '1', nullptr, Cipher, "Level 1: swap the two bytes of every pair"},
        {"level2", '2', nullptr, Cipher, "Level 2: shift every byte by the password's sum"},
        {"password-file", 0, "FILE", Cipher, "read the password from FILE (first line)"},
        {"password-stdin", 0, nullptr, Cipher,
         "read the password from standard input (first line)"},
        {"shift", 0, "N", Cipher, "use the shift N (0..254) instead of a password"},
        {"codepage", 0, "NAME", Cipher,
         "the password's code page (default: by the locale's language)"},
        {"output-dir", 0, "DIR", Cipher, "write each SOURCE into DIR under its own name"},
        {"suffix", 0, "EXT", Cipher, "names in DIR: add EXT (encrypt), remove it (decrypt)"},
        {"force", 'f', nullptr, Cipher, "replace an existing destination"},
        {"quiet", 'q', nullptr, Cipher, "show no progress"},
        {"auto", 0, nullptr, Decrypt, "use the settings recover finds, where it is sure"},
        {"json", 0, nullptr, Recover, "one JSON object per file and line"},
        {"recursive", 'r', nullptr, Recover, "every file under each FOLDER"},
        {"help", 'h', nullptr, AnyCommand, "show this help and exit"},
        {"version", 'V', nullptr, AnyCommand, "show the version and exit"},
    };
    return table;
}

std::optional<std::string> Arguments::Value(std::string_view name) const {
    const auto it = Given.find(name);
    if (it == Given.end())
        return std::nullopt;
    return it->second;
}

Arguments ParseArguments(int argc, char* argv[]) {
    const std::vector<OptionRow>& table = Table();
    std::vector<option> longs;
    // '-': operands come back in order, options may stand anywhere whatever
    // POSIXLY_CORRECT says; ':': a missing value is told apart.
    std::string shorts = "-:";
    for (std::size_t i = 0; i < table.size(); ++i) {
        const OptionRow& o = table[i];
        longs.push_back({o.Long, o.Value ? required_argument : no_argument, nullptr,
                         static_cast<int>(0x100 + i)});
        if (o.Short) {
            shorts += o.Short;
            if (o.Value)
                shorts += ':';
        }
    }
    longs.push_back({nullptr, 0, nullptr, 0});

    Arguments args;
    std::vector<std::pair<const OptionRow*, std::string>> seen;
    ::opterr = 0;
    ::optind = 0; // 0: a full reset, also of GNU's permutation state
    for (;;) {
        const int c = ::getopt_long(argc, argv, shorts.c_str(), longs.data(), nullptr);
        if (c == -1)
            break;
        if (c == 1) {
            args.Operands.emplace_back(::optarg);
            continue;
        }
        if (c == '?') {
            if (::optopt >= 0x100)
                throw UsageError(
                    "option '--" +
                    std::string(table[static_cast<std::size_t>(::optopt - 0x100)].Long) +
                    "' takes no value");
            if (::optopt != 0)
                throw UsageError("invalid option '-" + std::string(1, static_cast<char>(::optopt)) +
                                 "'");
            throw UsageError(UnknownOptionText(argv[::optind - 1]));
        }
        if (c == ':') {
            const std::string name =
                ::optopt >= 0x100
                    ? std::string("--") + table[static_cast<std::size_t>(::optopt - 0x100)].Long
                    : "-" + std::string(1, static_cast<char>(::optopt));
            throw UsageError("option '" + name + "' needs a value");
        }
        const OptionRow* row = nullptr;
        if (c >= 0x100)
            row = &table[static_cast<std::size_t>(c - 0x100)];
        else
            for (const OptionRow& o : table)
                if (o.Short == c)
                    row = &o;
        seen.emplace_back(row, row->Value ? ::optarg : "");
    }
    for (int i = ::optind; i < argc; ++i)
        args.Operands.emplace_back(argv[i]);

    for (const auto& [row, value] : seen)
        args.Given[row->Long] = value;
    // --help and --version answer whatever else is given.
    if (args.Has("help") || args.Has("version"))
        return args;

    if (args.Operands.empty())
        throw UsageError("give a command: encrypt, decrypt or recover");
    args.Which = CommandNamed(args.Operands.front());
    if (args.Which == NoCommand)
        throw UsageError("unknown command '" + args.Operands.front() + "'");
    args.Operands.erase(args.Operands.begin());
    for (const auto& [row, value] : seen) {
        if ((row->Commands & args.Which) == 0)
            throw UsageError("--" + std::string(row->Long) + " does not apply to " +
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

} // namespace varnholt::cli

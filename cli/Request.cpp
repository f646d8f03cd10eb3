#include "cli/Request.h"

#include "cli/Errors.h"
#include "format/JobSettings.h"
#include "format/Transforms.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <unistd.h>

namespace varnholt::cli {

namespace {

int ParseShift(const std::string& text) {
    int shift = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), shift);
    if (error != std::errc() || end != text.data() + text.size() || shift < 0 ||
        shift >= ShiftModulus)
        throw UsageError("--shift takes a number from 0 to " + std::to_string(ShiftModulus - 1));
    return shift;
}

} // namespace

Terminals StandardTerminals() {
    return {::isatty(STDOUT_FILENO) != 0, ::isatty(STDERR_FILENO) != 0};
}

CipherRequest ParseCipherRequest(const Arguments& args, const Terminals& terminals) {
    CipherRequest r;
    r.Paths = args.Operands;
    r.OutputDir = args.Value(Option::OutputDir);
    const bool batch = r.OutputDir.has_value();
    if (batch ? r.Paths.empty() : r.Paths.size() != 2)
        throw UsageError(batch ? "give at least one SOURCE with --output-dir"
                               : "give SOURCE and DEST, or SOURCE... --output-dir DIR");
    if (args.Has(Option::Suffix) && !batch)
        throw UsageError("--suffix names the files of --output-dir DIR");
    r.Suffix = args.Value(Option::Suffix).value_or("");
    r.Recursive = args.Has(Option::Recursive);
    if (r.Recursive && !batch)
        throw UsageError("-r deciphers folders into --output-dir DIR");
    if (r.Suffix.find('/') != std::string::npos)
        throw UsageError("--suffix is part of a file name and cannot hold '/'");

    CipherSettings& settings = r.Settings;
    settings.Mode =
        args.Which == Encrypt ? varnholt::Direction::Encrypt : varnholt::Direction::Decrypt;
    settings.Active.Level1 = args.Has(Option::Level1);
    settings.Active.Level2 = args.Has(Option::Level2);

    PasswordChoice& password = r.Password;
    const int sources = int{args.Has(Option::PasswordFile)} + int{args.Has(Option::PasswordStdin)} +
                        int{args.Has(Option::Shift)};
    password.File = args.Value(Option::PasswordFile);
    password.Stdin = args.Has(Option::PasswordStdin);
    if (const auto& text = args.Value(Option::Shift))
        password.Shift = ParseShift(*text);
    if (const auto& name = args.Value(Option::CodePage)) {
        const auto page = ParseCodePage(*name);
        if (!page)
            throw UsageError("unknown code page " + ShellQuote(*name) +
                             "; known: " + CodePageNames());
        password.CodePage = *page;
    }
    if (sources > 1)
        throw UsageError("give only one of --password-file, --password-stdin and --shift");
    r.AutoSettings = args.Has(Option::Auto);
    const bool codePage = args.Has(Option::CodePage);
    if (r.AutoSettings &&
        (sources > 0 || settings.Active.Level1 || settings.Active.Level2 || codePage))
        throw UsageError(
            "--auto finds the levels and the shift itself; give no levels or password");
    r.SameSettings = args.Has(Option::SameSettings);
    if (r.SameSettings && !r.AutoSettings)
        throw UsageError("--same-settings goes with --auto");
    if (r.SameSettings && !batch)
        throw UsageError("--same-settings decides many files together: give SOURCE... "
                         "--output-dir DIR");
    if (!settings.Active.Level2 && (sources > 0 || codePage))
        throw UsageError("a password, shift or code page needs Level 2 (-2)");
    // With neither level, or Level 2 alone with a shift of 0, the copy would
    // equal its source: a no-op that would look like success. A password is
    // checked once it is read.
    if (!r.AutoSettings && (!settings.Active.Level2 || password.Shift)) {
        std::optional<std::uint8_t> shift;
        if (password.Shift)
            shift = static_cast<std::uint8_t>(*password.Shift);
        const varnholt::SettingsCheck check =
            varnholt::CheckSettings(settings.Mode, settings.Active, U"", 0, shift);
        if (!check.Refusal.empty())
            throw UsageError(check.Refusal + (settings.Active.Level2 ? ": give -1, or another shift"
                                                                     : ": give -1, -2 or both"));
    }
    // A code page only turns a password into a shift; beside --shift it
    // would be silently ignored.
    if (args.Has(Option::Shift) && codePage)
        throw UsageError("--codepage applies to a password; --shift N is the shift itself");

    const bool stdinData =
        batch ? std::find(r.Paths.begin(), r.Paths.end(), "-") != r.Paths.end() : r.Paths[0] == "-";
    if (batch && stdinData)
        throw UsageError("'-' cannot be one of many sources; give DEST instead of --output-dir");
    if (password.Stdin && stdinData)
        throw UsageError("--password-stdin and '-' as SOURCE both need standard input");

    r.Output.Force = args.Has(Option::Force);
    // Bytes of a cipher would garble the screen and may drive the terminal.
    if (!batch && r.Paths[1] == "-" && terminals.Out && !r.Output.Force)
        throw UsageError("standard output is a terminal; give --force to write binary data to it");
    r.Output.ShowProgress = !args.Has(Option::Quiet) && terminals.Err;
    r.Output.FolderHint = settings.Mode == varnholt::Direction::Decrypt && !r.Recursive;
    return r;
}

} // namespace varnholt::cli

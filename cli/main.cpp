// varnholt-cli: the window's cipher for scripts, batches and servers, and the
// recovery of lost settings.
#include "cli/Errors.h"
#include "cli/FileCipher.h"
#include "cli/Interrupt.h"
#include "cli/Options.h"
#include "cli/Password.h"
#include "cli/RecoverCommand.h"
#include "system/ProcessDefences.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace varnholt::cli;

namespace {

const char* const Program = "varnholt-cli";

void PrintError(const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", Program, text.c_str());
}

void PrintFileError(const FileError& e) {
    PrintError(e.File() + ": " + e.what());
}

int Usage(const std::string& text) {
    PrintError(text);
    std::fprintf(stderr, "Try '%s --help' for more information.\n", Program);
    return ExitUsage;
}

std::string BaseName(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    const auto slash = p.find_last_of('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// Writes text to standard output; false (with the error printed) when it fails.
bool PrintOut(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    if (std::fflush(stdout) == 0)
        return true;
    if (errno == EPIPE)
        EndByBrokenPipe();
    PrintError("standard output: " + ErrorText(errno));
    return false;
}

int RecoverFiles(const Arguments& args) {
    if (args.Operands.empty())
        return Usage("recover takes at least one FILE");
    return RunRecover(args.Operands, {args.Has("json"), args.Has("recursive")});
}

// The output name for a source in a batch: its base name, with --suffix
// appended when enciphering and taken off (where present) when deciphering.
std::string OutputName(const std::string& source, const std::string& suffix,
                       varnholt::Direction direction) {
    std::string name = BaseName(source);
    if (direction == varnholt::Direction::Encrypt)
        return name + suffix;
    if (!suffix.empty() && name.size() > suffix.size() && name.ends_with(suffix))
        name.erase(name.size() - suffix.size());
    return name;
}

int RunCipher(const Arguments& args) {
    const varnholt::Direction direction =
        args.Which == Encrypt ? varnholt::Direction::Encrypt : varnholt::Direction::Decrypt;
    const std::vector<std::string>& paths = args.Operands;
    const std::optional<std::string> outputDir = args.Value("output-dir");
    const bool batch = outputDir.has_value();
    if (batch ? paths.empty() : paths.size() != 2)
        return Usage(batch ? "give at least one SOURCE with --output-dir"
                           : "give SOURCE and DEST, or SOURCE... --output-dir DIR");
    if (args.Has("suffix") && !batch)
        return Usage("--suffix names the files of --output-dir DIR");
    if (args.Value("suffix").value_or("").find('/') != std::string::npos)
        return Usage("--suffix is part of a file name and cannot hold '/'");

    CipherSettings settings;
    settings.Mode = direction;
    settings.Active.Level1 = args.Has("level1");
    settings.Active.Level2 = args.Has("level2");

    PasswordChoice password;
    const int sources =
        int{args.Has("password-file")} + int{args.Has("password-stdin")} + int{args.Has("shift")};
    password.File = args.Value("password-file");
    password.Stdin = args.Has("password-stdin");
    if (const auto text = args.Value("shift")) {
        int shift = -1;
        const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), shift);
        if (error != std::errc() || end != text->data() + text->size() || shift < 0 || shift > 254)
            return Usage("--shift takes a number from 0 to 254");
        password.Shift = shift;
    }
    if (const auto name = args.Value("codepage")) {
        const auto page = ParseCodePage(*name);
        if (!page)
            return Usage("unknown code page " + ShellQuote(*name) + "; known: " + CodePageNames());
        password.CodePage = *page;
    }
    if (sources > 1)
        return Usage("give only one of --password-file, --password-stdin and --shift");
    const bool autoSettings = args.Has("auto");
    if (autoSettings &&
        (sources > 0 || settings.Active.Level1 || settings.Active.Level2 || args.Has("codepage")))
        return Usage("--auto finds the levels and the shift itself; give no levels or password");
    if (!settings.Active.Level2 && (sources > 0 || args.Has("codepage")))
        return Usage("a password, shift or code page needs Level 2 (-2)");

    const bool stdinData =
        batch ? std::find(paths.begin(), paths.end(), "-") != paths.end() : paths[0] == "-";
    if (batch && stdinData)
        return Usage("'-' cannot be one of many sources; give DEST instead of --output-dir");
    if (password.Stdin && stdinData)
        return Usage("--password-stdin and '-' as SOURCE both need standard input");

    try {
        if (settings.Active.Level2)
            settings.Shift = ObtainShift(password, direction);
    } catch (const UsageError& e) {
        return Usage(e.what());
    } catch (const FileError& e) {
        PrintFileError(e);
        return ExitFailed;
    }

    OutputOptions options;
    options.Force = args.Has("force");
    options.Progress = !args.Has("quiet") && ::isatty(STDERR_FILENO);
    if (autoSettings && stdinData)
        return Usage("--auto reads a file twice; give a file, not '-'");
    // One file with the settings given, or with those recover finds.
    const auto run = [&](const std::string& source, const std::string& dest) {
        if (autoSettings)
            AutoDecryptFile(source, dest, options);
        else
            CipherFile(settings, source, dest, options);
    };

    if (!batch) {
        try {
            run(paths[0], paths[1]);
            return ExitOk;
        } catch (const FileError& e) {
            PrintFileError(e);
            return ExitFailed;
        }
    }

    const std::string& dir = *outputDir;
    struct stat st {};
    if (::stat(dir.c_str(), &st) < 0) {
        PrintError(DisplayName(dir) + ": " + ErrorText(errno));
        return ExitFailed;
    }
    if (!S_ISDIR(st.st_mode)) {
        PrintError(DisplayName(dir) + ": " + ErrorText(ENOTDIR));
        return ExitFailed;
    }
    const std::string suffix = args.Value("suffix").value_or("");
    std::set<std::string> written;
    int failed = 0;
    for (const std::string& source : paths) {
        const std::string dest = dir + "/" + OutputName(source, suffix, direction);
        try {
            // Two sources of one name: the second must not replace the first.
            if (!written.insert(dest).second)
                throw FileError(DisplayName(dest), "written already by this command");
            run(source, dest);
        } catch (const FileError& e) {
            PrintFileError(e);
            ++failed;
        }
    }
    if (failed > 0) {
        PrintError(std::to_string(failed) + " of " + std::to_string(paths.size()) +
                   " files failed");
        return ExitFailed;
    }
    return ExitOk;
}

} // namespace

int main(int argc, char* argv[]) {
    // Before anything else: closed standard descriptors must not be taken by
    // the files this opens; the dispositions the parent set are read before
    // the defences change any; a closed pipe or the file size limit must fail
    // a write with a message, never end the process by a signal.
    ReserveStandardDescriptors();
    InstallInterruptCleanup();
    varnholt::InstallProcessDefences();
    RememberUmask();

    Arguments args;
    try {
        args = ParseArguments(argc, argv);
    } catch (const UsageError& e) {
        return Usage(e.what());
    }
    if (args.Has("help"))
        return PrintOut(HelpText()) ? ExitOk : ExitFailed;
    if (args.Has("version"))
        return PrintOut(std::string(Program) + " " + VARNHOLT_CLI_VERSION + "\n") ? ExitOk
                                                                                  : ExitFailed;
    if (args.Which == Recover)
        return RecoverFiles(args);
    return RunCipher(args);
}

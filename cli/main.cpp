// varnholt-cli: the window's cipher for scripts, batches and servers, and the
// recovery of lost settings.
#include "cli/Errors.h"
#include "cli/FileCipher.h"
#include "cli/Interrupt.h"
#include "cli/Options.h"
#include "cli/Password.h"
#include "cli/RecoverCommand.h"
#include "format/JobSettings.h"
#include "system/ProcessDefences.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace varnholt::cli;

namespace {

void PrintFileError(const FileError& e) {
    if (e.File().empty())
        PrintMessage(e.what());
    else
        PrintError(e.File(), e.what());
}

int Usage(const std::string& text) {
    PrintMessage(text);
    std::fprintf(stderr, "Try '%s --help' for more information.\n", ProgramName);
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
    PrintError("standard output", ErrorText(errno));
    return false;
}

int RecoverFiles(const Arguments& args) {
    if (args.Operands.empty())
        return Usage("recover takes at least one FILE");
    return RunRecover(args.Operands, {args.Has(Option::Json), args.Has(Option::Recursive)});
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

// An encrypt or decrypt command line, checked: everything but the shift,
// which may need the terminal and so comes only once the request stands.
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

int ParseShift(const std::string& text) {
    int shift = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), shift);
    if (error != std::errc() || end != text.data() + text.size() || shift < 0 || shift > 254)
        throw UsageError("--shift takes a number from 0 to 254");
    return shift;
}

// Throws UsageError for a request that cannot run; the checks keep the
// order in which their messages have always come.
CipherRequest ParseCipherRequest(const Arguments& args) {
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
    // With neither level the copy would equal its source: a no-op that
    // would look like success. The password is checked once it is read.
    if (!r.AutoSettings) {
        const varnholt::SettingsCheck check =
            varnholt::CheckSettings(settings.Mode, settings.Active, U"", 0, true);
        if (!check.Refusal.empty())
            throw UsageError(check.Refusal + ": give -1, -2 or both");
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
    r.Output.ShowProgress = !args.Has(Option::Quiet) && ::isatty(STDERR_FILENO);
    return r;
}

// The folders of path (relative, '/'-separated) under dir, made where
// missing, as mkdir -p makes them. Throws FileError.
void MakeFolders(const std::string& dir, const std::string& path) {
    std::string folder = dir;
    for (std::size_t from = 0; from < path.size();) {
        const auto slash = path.find('/', from);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        folder += '/';
        folder.append(path, from, end - from);
        from = end + 1;
        struct stat st {};
        if (::mkdir(folder.c_str(), 0777) == 0)
            continue;
        const int error = errno;
        if (error != EEXIST)
            throw FileError(DisplayName(folder), ErrorText(error));
        if (::stat(folder.c_str(), &st) < 0 || !S_ISDIR(st.st_mode))
            throw FileError(DisplayName(folder), ErrorText(ENOTDIR));
    }
}

// One file with the settings given, or with those recover finds (for it
// alone, or for all the files together when same is set). Throws FileError.
void CipherOne(const CipherRequest& r, const std::string& source, const std::string& dest,
               const SameSettingsDecrypt* same = nullptr) {
    if (same)
        same->DecryptFile(source, dest, r.Output);
    else if (r.AutoSettings)
        AutoDecryptFile(source, dest, r.Output);
    else
        CipherFile(r.Settings, source, dest, r.Output);
}

int RunOne(const CipherRequest& r) {
    try {
        CipherOne(r, r.Paths[0], r.Paths[1]);
        return ExitOk;
    } catch (const FileError& e) {
        PrintFileError(e);
        return ExitFailed;
    }
}

// Every file a batch's operands stand for, in the order RunBatch takes them.
std::vector<std::string> BatchSources(const CipherRequest& r) {
    std::vector<std::string> sources;
    for (const std::string& operand : r.Paths) {
        struct stat info {};
        const bool tree =
            r.Recursive && ::stat(operand.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        for (const Entry& e : Expand({operand}, tree))
            if (!e.Error)
                sources.push_back(e.Path);
    }
    return sources;
}

// Every source into the output folder; a failed file is reported and the
// rest go on.
int RunBatch(const CipherRequest& r) {
    const std::string& dir = *r.OutputDir;
    struct stat st {};
    if (::stat(dir.c_str(), &st) < 0) {
        PrintError(DisplayName(dir), ErrorText(errno));
        return ExitFailed;
    }
    if (!S_ISDIR(st.st_mode)) {
        PrintError(DisplayName(dir), ErrorText(ENOTDIR));
        return ExitFailed;
    }
    std::optional<SameSettingsDecrypt> same;
    if (r.SameSettings) {
        same.emplace(BatchSources(r));
        if (!same->Unsure().empty())
            PrintMessage("not deciphered: the files together: " + same->Unsure());
    }
    std::set<std::string> written;
    int failed = 0;
    int count = 0;
    for (const std::string& operand : r.Paths) {
        // With -r a folder stands for the files under it, each written at
        // the same place under DIR.
        struct stat info {};
        const bool tree =
            r.Recursive && ::stat(operand.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        const std::vector<Entry> sources = Expand({operand}, tree);
        const std::string top = operand.ends_with('/') ? operand : operand + "/";
        for (const auto& [source, walkError] : sources) {
            ++count;
            const std::string relative = tree ? source.substr(top.size()) : BaseName(source);
            const auto slash = relative.find_last_of('/');
            const std::string folder =
                slash == std::string::npos ? dir : dir + "/" + relative.substr(0, slash);
            const std::string dest = folder + "/" + OutputName(source, r.Suffix, r.Settings.Mode);
            try {
                if (walkError)
                    throw FileError(DisplayName(source), ErrorText(walkError));
                // Two sources of one name: the second must not replace the
                // first. A name counts once its file is written: a source
                // that failed leaves it free.
                if (written.contains(dest))
                    throw FileError(DisplayName(dest), "written already by this command");
                if (tree)
                    MakeFolders(dir, relative.substr(0, slash == std::string::npos ? 0 : slash));
                CipherOne(r, source, dest, same ? &*same : nullptr);
                written.insert(dest);
            } catch (const FileError& e) {
                PrintFileError(e);
                ++failed;
            }
        }
    }
    if (failed > 0) {
        PrintMessage(std::to_string(failed) + " of " + std::to_string(count) + " files failed");
        return ExitFailed;
    }
    return ExitOk;
}

int RunCipher(const Arguments& args) {
    CipherRequest request;
    try {
        request = ParseCipherRequest(args);
        if (request.Settings.Active.Level2)
            request.Settings.Shift = ObtainShift(request.Password, request.Settings.Mode);
    } catch (const UsageError& e) {
        return Usage(e.what());
    } catch (const FileError& e) {
        PrintFileError(e);
        return ExitFailed;
    }
    return request.OutputDir ? RunBatch(request) : RunOne(request);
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
    if (args.Has(Option::Help))
        return PrintOut(HelpText()) ? ExitOk : ExitFailed;
    if (args.Has(Option::Version))
        return PrintOut(std::string(ProgramName) + " " + VARNHOLT_CLI_VERSION + "\n") ? ExitOk
                                                                                      : ExitFailed;
    if (args.Which == Recover)
        return RecoverFiles(args);
    return RunCipher(args);
}

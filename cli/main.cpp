// varnholt-cli: the window's cipher for scripts, batches and servers, and the
// recovery of lost settings.
#include "cli/Errors.h"
#include "cli/FileCipher.h"
#include "cli/Interrupt.h"
#include "cli/Password.h"
#include "cli/RecoverCommand.h"
#include "system/ProcessDefences.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "system/BinaryFile.h"

using namespace varnholt::cli;

namespace {

const char* const Program = "varnholt-cli";

void PrintError(const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", Program, text.c_str());
}

void PrintFileError(const FileError& e) {
    PrintError(e.File() + ": " + e.what());
}

const char* const Description =
    "Makes an enciphered copy of a file, or turns one back, in the format of the\n"
    "Varnholt window: Level 1 swaps the two bytes of every pair, Level 2 shifts\n"
    "every byte by the password's sum modulo 255. The format hides a file's\n"
    "content from a casual look, nothing more.\n"
    "\n"
    "Commands:\n"
    "  encrypt [levels] [password] SOURCE DEST\n"
    "  encrypt [levels] [password] SOURCE... --output-dir DIR\n"
    "  decrypt (the same forms)\n"
    "  decrypt --auto SOURCE DEST, or SOURCE... --output-dir DIR\n"
    "                         with the settings recover finds, where it is sure\n"
    "  recover [--json] [-r] FILE...\n"
    "                         guess lost settings from each file's first bytes\n"
    "\n"
    "'-' as SOURCE or DEST is standard input or output. Level 2 takes its\n"
    "password from --password-file, --password-stdin, or the terminal, or its\n"
    "shift from --shift.\n"
    "\n"
    "Exit status: 0 success, 1 a file failed (or recover found nothing\n"
    "plausible), 2 usage error; killed by SIGINT (130) or SIGTERM (143).";

struct Parsed {
    QCommandLineParser Parser;
    QCommandLineOption Level1{{"1", "level1"}, "Level 1: swap the two bytes of every pair."};
    QCommandLineOption Level2{{"2", "level2"}, "Level 2: shift every byte by the password's sum."};
    QCommandLineOption PasswordFile{
        "password-file", "Read the password from the first line of FILE (UTF-8).", "FILE"};
    QCommandLineOption PasswordStdin{"password-stdin",
                                     "Read the password from the first line of standard input."};
    QCommandLineOption Shift{"shift", "Use the shift N (0..254) instead of a password.", "N"};
    QCommandLineOption CodePage{"codepage",
                                "The password's 8-bit code page (default windows-1252).", "NAME"};
    QCommandLineOption OutputDir{"output-dir", "Write each SOURCE into DIR under its own name.",
                                 "DIR"};
    QCommandLineOption Force{{"f", "force"}, "Replace an existing destination."};
    QCommandLineOption Quiet{{"q", "quiet"}, "Show no progress."};
    QCommandLineOption Json{"json", "recover: one JSON object per file and line."};
    QCommandLineOption Recursive{{"r", "recursive"}, "recover: every file under each FOLDER."};
    QCommandLineOption Auto{"auto", "decrypt: with the settings recover finds, where it is sure."};
    QCommandLineOption Help{{"h", "help"}, "Show this help."};
    QCommandLineOption Version{{"V", "version"}, "Show the version."};

    Parsed() {
        Parser.setApplicationDescription(Description);
        Parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
        Parser.addOptions({Level1, Level2, PasswordFile, PasswordStdin, Shift, CodePage, OutputDir,
                           Force, Quiet, Json, Recursive, Auto, Help, Version});
        Parser.addPositionalArgument("command", "encrypt, decrypt or recover.");
        Parser.addPositionalArgument("files", "SOURCE DEST, SOURCE... with --output-dir, or FILE.",
                                     "FILE...");
    }
};

int Usage(const std::string& text) {
    PrintError(text);
    std::fprintf(stderr, "Try '%s --help' for more information.\n", Program);
    return ExitUsage;
}

std::string Utf8(const QString& text) {
    return text.toStdString();
}

// The arguments as the kernel gave them. File names are bytes on Linux, and
// old files often have names that are not UTF-8, which a round trip through
// QString would change.
std::vector<std::string> RawArguments;

std::string Local(const QString& path) {
    for (const std::string& raw : RawArguments) {
        if (QString::fromLocal8Bit(raw.data(), static_cast<qsizetype>(raw.size())) == path)
            return raw;
    }
    return QFile::encodeName(path).toStdString();
}

std::string BaseName(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    const auto slash = p.find_last_of('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

int Recover(Parsed& p, const QStringList& files) {
    if (files.isEmpty())
        return Usage("recover takes at least one FILE");
    for (const QCommandLineOption* o : {&p.Level1, &p.Level2, &p.PasswordFile, &p.PasswordStdin,
                                        &p.Shift, &p.CodePage, &p.OutputDir, &p.Force, &p.Auto}) {
        if (p.Parser.isSet(*o))
            return Usage("--" + Utf8(o->names().last()) + " does not apply to recover");
    }
    std::vector<std::string> paths;
    for (const QString& f : files)
        paths.push_back(Local(f));
    return RunRecover(paths, {p.Parser.isSet(p.Json), p.Parser.isSet(p.Recursive)});
}

int Cipher(Parsed& p, varnholt::Direction direction, const QStringList& files) {
    if (p.Parser.isSet(p.Json) || p.Parser.isSet(p.Recursive))
        return Usage("--" + Utf8((p.Parser.isSet(p.Json) ? p.Json : p.Recursive).names().last()) +
                     " applies to recover only");
    const bool autoSettings = p.Parser.isSet(p.Auto);
    if (autoSettings && direction == varnholt::Direction::Encrypt)
        return Usage("--auto applies to decrypt only");
    const bool batch = p.Parser.isSet(p.OutputDir);
    if (batch ? files.isEmpty() : files.size() != 2)
        return Usage(batch ? "give at least one SOURCE with --output-dir"
                           : "give SOURCE and DEST, or SOURCE... --output-dir DIR");

    CipherSettings settings;
    settings.Mode = direction;
    settings.Active.Level1 = p.Parser.isSet(p.Level1);
    settings.Active.Level2 = p.Parser.isSet(p.Level2);

    PasswordChoice password;
    int sources = 0;
    if (p.Parser.isSet(p.PasswordFile)) {
        password.File = Local(p.Parser.value(p.PasswordFile));
        ++sources;
    }
    if (p.Parser.isSet(p.PasswordStdin)) {
        password.Stdin = true;
        ++sources;
    }
    if (p.Parser.isSet(p.Shift)) {
        bool ok = false;
        const int shift = p.Parser.value(p.Shift).toInt(&ok);
        if (!ok || shift < 0 || shift > 254)
            return Usage("--shift takes a number from 0 to 254");
        password.Shift = shift;
        ++sources;
    }
    if (p.Parser.isSet(p.CodePage)) {
        const auto page = ParseCodePage(Utf8(p.Parser.value(p.CodePage)));
        if (!page)
            return Usage("unknown code page '" + Utf8(p.Parser.value(p.CodePage)) +
                         "'; known: " + CodePageNames());
        password.CodePage = *page;
    }
    if (sources > 1)
        return Usage("give only one of --password-file, --password-stdin and --shift");
    if (autoSettings && (sources > 0 || settings.Active.Level1 || settings.Active.Level2 ||
                         p.Parser.isSet(p.CodePage)))
        return Usage("--auto finds the levels and the shift itself; give no levels or password");
    if (!settings.Active.Level2 && (sources > 0 || p.Parser.isSet(p.CodePage)))
        return Usage("a password, shift or code page needs Level 2 (-2)");

    std::vector<std::string> paths;
    for (const QString& f : files)
        paths.push_back(Local(f));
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
    options.Force = p.Parser.isSet(p.Force);
    options.Progress = !p.Parser.isSet(p.Quiet) && ::isatty(STDERR_FILENO);
    if (autoSettings) {
        if (stdinData)
            return Usage("--auto reads a file twice; give a file, not '-'");
        return RunAutoDecrypt(batch ? paths : std::vector<std::string>{paths[0]},
                              batch ? Local(p.Parser.value(p.OutputDir)) : paths[1], batch,
                              options);
    }

    if (!batch) {
        try {
            CipherFile(settings, paths[0], paths[1], options);
            return ExitOk;
        } catch (const FileError& e) {
            PrintFileError(e);
            return ExitFailed;
        }
    }

    const std::string dir = Local(p.Parser.value(p.OutputDir));
    struct stat st {};
    if (::stat(dir.c_str(), &st) < 0) {
        PrintError(dir + ": " + varnholt::IoErrorText(errno));
        return ExitFailed;
    }
    if (!S_ISDIR(st.st_mode)) {
        PrintError(dir + ": Not a folder");
        return ExitFailed;
    }
    int failed = 0;
    for (const std::string& source : paths) {
        try {
            CipherFile(settings, source, dir + "/" + BaseName(source), options);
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
    // Before anything else: a closed pipe or the file size limit must fail a
    // write with a message, never end the process by a signal.
    varnholt::InstallProcessDefences();
    InstallInterruptCleanup();
    RememberUmask();

    RawArguments.assign(argv + 1, argv + argc);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(Program);
    QCoreApplication::setApplicationVersion(VARNHOLT_CLI_VERSION);

    Parsed p;
    if (!p.Parser.parse(QCoreApplication::arguments()))
        return Usage(Utf8(p.Parser.errorText()));
    if (p.Parser.isSet(p.Help)) {
        // Qt names the program by the path it was started with.
        QString help = p.Parser.helpText();
        help.replace(QCoreApplication::arguments().first(), QString::fromUtf8(Program));
        std::fputs(help.toStdString().c_str(), stdout);
        return ExitOk;
    }
    if (p.Parser.isSet(p.Version)) {
        std::printf("%s %s\n", Program, VARNHOLT_CLI_VERSION);
        return ExitOk;
    }
    QStringList positional = p.Parser.positionalArguments();
    if (positional.isEmpty())
        return Usage("give a command: encrypt, decrypt or recover");
    const QString command = positional.takeFirst();
    if (command == "encrypt" || command == "decrypt")
        return Cipher(
            p, command == "encrypt" ? varnholt::Direction::Encrypt : varnholt::Direction::Decrypt,
            positional);
    if (command == "recover")
        return Recover(p, positional);
    return Usage("unknown command '" + Utf8(command) + "'");
}

#include "cli/Password.h"

#include "cli/Errors.h"
#include "cli/Interrupt.h"
#include "format/JobSettings.h"
#include "format/Utf8.h"
#include "format/Wipe.h"
#include "system/Descriptor.h"
#include "system/Io.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace varnholt::cli {

namespace {

// A password is one line; anything longer than this is not one.
constexpr std::size_t MaxLine = 64 * 1024;

const char* const EmptyText = "empty password (--shift 0 is the way to no shift)";

// The first line of fd, without its line end ("\n" or "\r\n"), into line.
void ReadLine(int fd, const std::string& shownName, std::string& line) {
    line.clear();
    line.reserve(MaxLine + 1);
    char c;
    for (;;) {
        const ssize_t n = io::ReadSome(fd, &c, 1);
        if (n < 0)
            throw FileError(shownName, ErrorText(errno));
        if (n == 0 || c == '\n')
            break;
        if (line.size() >= MaxLine)
            throw FileError(shownName, "the password is longer than one line of 64 KiB");
        line.push_back(c);
    }
    c = 0;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
}

void ReadPasswordFile(const std::string& path, std::string& line) {
    const std::string shown = DisplayName(path);
    const Descriptor file = io::Open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (!file.IsOpen())
        throw FileError(shown, ErrorText(errno));
    struct stat st {};
    if (::fstat(file.Get(), &st) == 0 && S_ISDIR(st.st_mode))
        throw FileError(shown, ErrorText(EISDIR));
    ReadLine(file.Get(), shown, line);
}

// Strict UTF-8 into code points; false at the first invalid byte.
bool DecodeUtf8(const std::string& text, std::u32string& out) {
    out.clear();
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t length = DecodeUtf8At(text, i, cp);
        if (length == 0)
            return false;
        out.push_back(cp);
        i += length;
    }
    return true;
}

// The terminal's input, in the terminal's character set, as UTF-8. The C
// locale's ASCII is taken as UTF-8, as the terminal most likely sends it.
bool TerminalToUtf8(const std::string& typed, std::string& out) {
    ::setlocale(LC_CTYPE, "");
    const char* charset = ::nl_langinfo(CODESET);
    const std::string name = charset ? charset : "";
    if (name.empty() || name == "UTF-8" || name == "ANSI_X3.4-1968") {
        out = typed;
        return true;
    }
    const iconv_t cd = ::iconv_open("UTF-8", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        out = typed;
        return true;
    }
    out.assign(typed.size() * 4, '\0');
    char* in = const_cast<char*>(typed.data());
    std::size_t inLeft = typed.size();
    char* to = out.data();
    std::size_t outLeft = out.size();
    const std::size_t r = ::iconv(cd, &in, &inLeft, &to, &outLeft);
    ::iconv_close(cd);
    out.resize(out.size() - outLeft);
    return r != static_cast<std::size_t>(-1);
}

// Asks on a terminal with echo off; shown names the terminal in messages.
void Ask(int tty, const std::string& shown, const char* prompt, std::string& line) {
    termios saved{};
    if (::tcgetattr(tty, &saved) < 0)
        throw FileError(shown, ErrorText(errno));
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    RegisterTerminal(tty, saved, quiet);
    ::tcsetattr(tty, TCSAFLUSH, &quiet);
    [[maybe_unused]] ssize_t n = io::WriteSome(tty, prompt, std::strlen(prompt));
    try {
        ReadLine(tty, shown, line);
    } catch (...) {
        ::tcsetattr(tty, TCSAFLUSH, &saved);
        ForgetTerminal();
        throw;
    }
    ::tcsetattr(tty, TCSAFLUSH, &saved);
    ForgetTerminal();
    n = io::WriteSome(tty, "\n", 1);
}

// Asks on the terminal tty (twice when enciphering), with echo off.
void AskOn(int tty, const std::string& shown, Direction direction, std::string& password) {
    std::string typed, again;
    const Wiped wipeTyped(typed), wipeAgain(again);
    Ask(tty, shown, "Password: ", typed);
    // A typo while enciphering would lock the file under an unknown shift.
    if (direction == Direction::Encrypt && !typed.empty()) {
        Ask(tty, shown, "Repeat password: ", again);
        if (again != typed)
            // Not the terminal's fault: no file name before the text.
            throw FileError("", "the passwords do not match");
    }
    password.reserve(typed.size() * 4);
    if (!TerminalToUtf8(typed, password))
        throw FileError(shown, "the password is not text in the terminal's character set");
}

void AskOnTerminal(Direction direction, std::string& password) {
    const Descriptor terminal = io::Open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (!terminal.IsOpen())
        throw UsageError("Level 2 needs a password: give --password-file FILE, "
                         "--password-stdin or --shift N, or run it on a terminal");
    AskOn(terminal.Get(), "/dev/tty", direction, password);
}

// Restores the process's dumpable flag when the password is gone.
class NotDumpable {
  public:
    NotDumpable() : Was_(::prctl(PR_GET_DUMPABLE)) { ::prctl(PR_SET_DUMPABLE, 0); }
    ~NotDumpable() {
        if (Was_ > 0)
            ::prctl(PR_SET_DUMPABLE, Was_);
    }
    NotDumpable(const NotDumpable&) = delete;
    NotDumpable& operator=(const NotDumpable&) = delete;

  private:
    int Was_;
};

} // namespace

std::optional<int> ParseCodePage(std::string_view name) {
    std::string lower;
    for (const char c : name)
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    for (const std::string_view prefix : {"windows-", "windows", "cp", "win"}) {
        if (lower.starts_with(prefix)) {
            lower.erase(0, prefix.size());
            break;
        }
    }
    if (lower.empty() || lower.size() > 5 ||
        lower.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int number = std::stoi(lower);
    if (!IsKnownCodePage(number))
        return std::nullopt;
    return number;
}

std::string CodePageNames() {
    std::string names;
    for (const int page : KnownCodePages()) {
        if (!names.empty())
            names += ", ";
        names += "windows-" + std::to_string(page);
    }
    return names;
}

std::uint8_t ObtainShift(const PasswordChoice& choice, Direction direction, Levels levels) {
    if (choice.Shift)
        return static_cast<std::uint8_t>(*choice.Shift);
    const NotDumpable notDumpable;
    std::string password;
    const Wiped wipePassword(password);
    std::string shown;
    if (choice.File) {
        shown = DisplayName(*choice.File);
        ReadPasswordFile(*choice.File, password);
    } else if (choice.Stdin) {
        shown = DisplayName("-");
        // Typed on a terminal, the password would show as it is typed:
        // asked for there as the prompt asks, echo off.
        if (::isatty(STDIN_FILENO))
            AskOn(STDIN_FILENO, shown, direction, password);
        else
            ReadLine(STDIN_FILENO, shown, password);
    } else {
        shown = "/dev/tty";
        AskOnTerminal(direction, password);
    }
    if (password.empty())
        throw FileError(shown, EmptyText);

    std::u32string text;
    const Wiped wipeText(text);
    if (!DecodeUtf8(password, text))
        throw FileError(shown, "the password is not valid UTF-8 (--codepage names the code page "
                               "its sum is taken in, not the file's encoding)");
    // What the code page lacks is the core's rule: refused when enciphering,
    // taken as '?' with a warning when deciphering; so is a password whose
    // shift changes nothing.
    const SettingsCheck check = CheckSettings(direction, levels, text, choice.CodePage);
    if (check.NothingToDo)
        throw FileError(shown, check.Refusal + ": give -1, or another password");
    if (!check.Refusal.empty())
        throw FileError(shown, check.Refusal + " (give --codepage with one that has it)");
    if (!check.Warning.empty())
        PrintWarning(shown, check.Warning);
    return ShiftOfPassword(text, choice.CodePage);
}

} // namespace varnholt::cli

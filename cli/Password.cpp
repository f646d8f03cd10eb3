#include "cli/Password.h"

#include "cli/Errors.h"
#include "cli/Interrupt.h"
#include "format/Utf8.h"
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

// Wipes a buffer when it goes: a core dump or a later allocation must not
// find the password. Buffers are reserved at their full size first, so no
// copy is left behind by growing.
template <typename Buffer> class Wiped {
  public:
    explicit Wiped(Buffer& buffer) : Buffer_(buffer) {}
    ~Wiped() { ::explicit_bzero(Buffer_.data(), Buffer_.size() * sizeof Buffer_[0]); }
    Wiped(const Wiped&) = delete;
    Wiped& operator=(const Wiped&) = delete;

  private:
    Buffer& Buffer_;
};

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

std::string Utf8Of(char32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

std::string CharacterName(char32_t cp) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
    const bool printable = cp >= 0xA0;
    return printable ? "'" + Utf8Of(cp) + "' (" + code + ")" : code;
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

// Asks on the controlling terminal with echo off.
void Ask(int tty, const char* prompt, std::string& line) {
    termios saved{};
    if (::tcgetattr(tty, &saved) < 0)
        throw FileError("/dev/tty", ErrorText(errno));
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    RegisterTerminal(tty, saved, quiet);
    ::tcsetattr(tty, TCSAFLUSH, &quiet);
    [[maybe_unused]] ssize_t n = io::WriteSome(tty, prompt, std::strlen(prompt));
    try {
        ReadLine(tty, "/dev/tty", line);
    } catch (...) {
        ::tcsetattr(tty, TCSAFLUSH, &saved);
        ForgetTerminal();
        throw;
    }
    ::tcsetattr(tty, TCSAFLUSH, &saved);
    ForgetTerminal();
    n = io::WriteSome(tty, "\n", 1);
}

void AskOnTerminal(Direction direction, std::string& password) {
    const Descriptor terminal = io::Open("/dev/tty", O_RDWR | O_CLOEXEC);
    const int tty = terminal.Get();
    if (!terminal.IsOpen())
        throw UsageError("Level 2 needs a password: give --password-file FILE, "
                         "--password-stdin or --shift N, or run it on a terminal");
    std::string typed, again;
    const Wiped wipeTyped(typed), wipeAgain(again);
    Ask(tty, "Password: ", typed);
    // A typo while enciphering would lock the file under an unknown shift.
    if (direction == Direction::Encrypt && !typed.empty()) {
        Ask(tty, "Repeat password: ", again);
        if (again != typed)
            throw FileError("/dev/tty", "the passwords do not match");
    }
    password.reserve(typed.size() * 4);
    if (!TerminalToUtf8(typed, password))
        throw FileError("/dev/tty", "the password is not text in the terminal's character set");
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

std::uint8_t ObtainShift(const PasswordChoice& choice, Direction direction) {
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
    // Which characters the code page lacks; the shift itself comes from the
    // format's one rule.
    std::vector<std::uint8_t> bytes = ToCodePage(text, choice.CodePage);
    const Wiped wipeBytes(bytes);
    const std::string page = "windows-" + std::to_string(choice.CodePage);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (bytes[i] != '?' || text[i] == U'?')
            continue;
        const std::string what = "character " + CharacterName(text[i]) + " is not in " + page;
        if (direction == Direction::Encrypt)
            throw FileError(shown, what + " (give --codepage with one that has it)");
        // Deciphering: the window took it as '?', so a file it made needs that.
        PrintWarning(shown, what + "; taken as '?', as the window took it");
    }
    return ShiftOfPassword(text, choice.CodePage);
}

} // namespace varnholt::cli

#include "Password.h"

#include "BinaryFile.h"
#include "CodePage.h"
#include "Errors.h"
#include "Interrupt.h"
#include "Transforms.h"

#include <QString>

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace varnholt::cli {

namespace {

// A password is one line; anything longer than this is not one.
constexpr std::size_t MaxLine = 64 * 1024;

// The first line of fd, without its line end ("\n" or "\r\n").
std::string ReadLine(int fd, const std::string& name) {
    std::string line;
    char c;
    for (;;) {
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw FileError(name, IoErrorText(errno));
        }
        if (n == 0 || c == '\n')
            break;
        if (line.size() >= MaxLine)
            throw FileError(name, "The password is longer than one line of 64 KiB");
        line.push_back(c);
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

std::string ReadPasswordFile(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw FileError(path, IoErrorText(errno));
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw FileError(path, IoErrorText(EACCES));
    }
    try {
        std::string line = ReadLine(fd, path);
        ::close(fd);
        return line;
    } catch (...) {
        ::close(fd);
        throw;
    }
}

// Asks on the controlling terminal with echo off.
std::string Ask(int tty, const char* prompt) {
    termios saved{};
    if (::tcgetattr(tty, &saved) < 0)
        throw FileError("/dev/tty", IoErrorText(errno));
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    RegisterTerminal(tty, saved);
    ::tcsetattr(tty, TCSAFLUSH, &quiet);
    [[maybe_unused]] ssize_t n = ::write(tty, prompt, std::char_traits<char>::length(prompt));
    std::string line;
    try {
        line = ReadLine(tty, "/dev/tty");
    } catch (...) {
        ::tcsetattr(tty, TCSAFLUSH, &saved);
        ForgetTerminal();
        throw;
    }
    ::tcsetattr(tty, TCSAFLUSH, &saved);
    ForgetTerminal();
    n = ::write(tty, "\n", 1);
    return line;
}

std::string AskOnTerminal(bool encrypting) {
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0)
        throw UsageError("Level 2 needs a password: give --password-file FILE, "
                         "--password-stdin or --shift N, or run it on a terminal");
    try {
        std::string password = Ask(tty, "Password: ");
        // A typo while enciphering would lock the file under an unknown shift.
        if (encrypting && Ask(tty, "Repeat password: ") != password)
            throw UsageError("The passwords do not match");
        ::close(tty);
        return password;
    } catch (...) {
        ::close(tty);
        throw;
    }
}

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

std::uint8_t ShiftOfPassword(const std::string& utf8, int codePage) {
    const std::u32string text =
        QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toStdU32String();
    // 1252 through the window's own conversion, so both agree by construction.
    const std::vector<std::uint8_t> bytes =
        codePage == 1252 ? ToWindows1252(text) : ToCodePage(text, codePage);
    return ShiftOf(ComputePasswordSum(bytes));
}

std::uint8_t ObtainShift(const PasswordChoice& choice, bool encrypting) {
    if (choice.Shift)
        return static_cast<std::uint8_t>(*choice.Shift);
    std::string password;
    if (choice.File)
        password = ReadPasswordFile(*choice.File);
    else if (choice.Stdin)
        password = ReadLine(STDIN_FILENO, "standard input");
    else
        password = AskOnTerminal(encrypting);
    return ShiftOfPassword(password, choice.CodePage);
}

} // namespace varnholt::cli

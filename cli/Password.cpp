#include "cli/Password.h"

#include "cli/Errors.h"
#include "cli/Interrupt.h"
#include "system/BinaryFile.h"
#include "system/Descriptor.h"
#include "system/Io.h"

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
        const ssize_t n = io::ReadSome(fd, &c, 1);
        if (n < 0)
            throw FileError(name, IoErrorText(errno));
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
    const Descriptor file = io::Open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (!file.IsOpen())
        throw FileError(path, IoErrorText(errno));
    struct stat st {};
    if (::fstat(file.Get(), &st) == 0 && S_ISDIR(st.st_mode))
        throw FileError(path, IoErrorText(EACCES));
    return ReadLine(file.Get(), path);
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
    [[maybe_unused]] ssize_t n = io::WriteSome(tty, prompt, std::char_traits<char>::length(prompt));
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
    n = io::WriteSome(tty, "\n", 1);
    return line;
}

std::string AskOnTerminal(Direction direction) {
    const Descriptor tty = io::Open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (!tty.IsOpen())
        throw UsageError("Level 2 needs a password: give --password-file FILE, "
                         "--password-stdin or --shift N, or run it on a terminal");
    std::string password = Ask(tty.Get(), "Password: ");
    // A typo while enciphering would lock the file under an unknown shift.
    if (direction == Direction::Encrypt && Ask(tty.Get(), "Repeat password: ") != password)
        throw UsageError("The passwords do not match");
    return password;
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

std::uint8_t ObtainShift(const PasswordChoice& choice, Direction direction) {
    if (choice.Shift)
        return static_cast<std::uint8_t>(*choice.Shift);
    std::string password;
    if (choice.File)
        password = ReadPasswordFile(*choice.File);
    else if (choice.Stdin)
        password = ReadLine(STDIN_FILENO, "standard input");
    else
        password = AskOnTerminal(direction);
    // The password is UTF-8 text; its characters count in the code page.
    const std::u32string text =
        QString::fromUtf8(password.data(), static_cast<qsizetype>(password.size()))
            .toStdU32String();
    return ShiftOfPassword(text, choice.CodePage);
}

} // namespace varnholt::cli

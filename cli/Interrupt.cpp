#include "cli/Interrupt.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace varnholt::cli {

namespace {

char TemporaryPath[PATH_MAX + 1];
volatile std::sig_atomic_t TemporaryRegistered = 0;

termios SavedTerminal;
volatile std::sig_atomic_t TerminalFd = -1;

volatile std::sig_atomic_t ProgressShown = 0;

void OnSignal(int signo) {
    const int savedErrno = errno;
    if (TemporaryRegistered)
        ::unlink(TemporaryPath);
    if (TerminalFd >= 0)
        ::tcsetattr(TerminalFd, TCSANOW, &SavedTerminal);
    if (ProgressShown) {
        static const char clear[] = "\r\033[K";
        [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, clear, sizeof clear - 1);
    }
    // Die of the signal itself, as the parent (a shell loop) expects.
    ::signal(signo, SIG_DFL);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signo);
    ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(signo);
    errno = savedErrno;
}

sigset_t InterruptSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

void InstallInterruptCleanup() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    // Both block each other, so one cleanup never runs inside the other.
    action.sa_mask = InterruptSignals();
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

bool RegisterTemporary(const std::string& path) {
    if (path.size() > PATH_MAX)
        return false;
    SignalsHeld held;
    std::memcpy(TemporaryPath, path.c_str(), path.size() + 1);
    TemporaryRegistered = 1;
    return true;
}

void ForgetTemporary() {
    TemporaryRegistered = 0;
}

void RegisterTerminal(int fd, const termios& saved) {
    SignalsHeld held;
    SavedTerminal = saved;
    TerminalFd = fd;
}

void ForgetTerminal() {
    TerminalFd = -1;
}

void SetProgressLineShown(bool shown) {
    ProgressShown = shown ? 1 : 0;
}

SignalsHeld::SignalsHeld() {
    const sigset_t set = InterruptSignals();
    ::sigprocmask(SIG_BLOCK, &set, &Saved_);
}

SignalsHeld::~SignalsHeld() {
    ::sigprocmask(SIG_SETMASK, &Saved_, nullptr);
}

} // namespace varnholt::cli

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
termios QuietTerminal;
volatile std::sig_atomic_t TerminalFd = -1;

volatile std::sig_atomic_t ProgressShown = 0;

bool PipeIgnoredAtStart = false;

// Every signal whose default action ends the process, but SIGKILL (which
// nothing can catch) and SIGPIPE and SIGXFSZ (which the process defences turn
// into failed writes). Each must take the named temporary with it.
constexpr int Ending[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,   SIGALRM,
                          SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT, SIGSYS,
                          SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE,  SIGILL,  SIGSEGV};

// The real-time signals end the process by default too.
template <typename Each> void ForEachEnding(Each each) {
    for (const int s : Ending)
        each(s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
        each(s);
}

sigset_t HandledSignals() {
    sigset_t set;
    sigemptyset(&set);
    ForEachEnding([&](int s) { sigaddset(&set, s); });
    sigaddset(&set, SIGTSTP);
    return set;
}

// What SignalsHeld blocks: a fault the program itself causes (a bad address,
// a division by zero) cannot wait, and blocking it is undefined.
sigset_t HeldSignals() {
    sigset_t set = HandledSignals();
    for (const int s : {SIGBUS, SIGFPE, SIGILL, SIGSEGV})
        sigdelset(&set, s);
    return set;
}

void RaiseDefault(int signo) {
    ::signal(signo, SIG_DFL);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signo);
    ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(signo);
}

void ClearProgressLine() {
    if (ProgressShown) {
        static const char clear[] = "\r\033[K";
        [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, clear, sizeof clear - 1);
    }
}

void OnSignal(int signo) {
    const int savedErrno = errno;
    if (TemporaryRegistered)
        ::unlink(TemporaryPath);
    if (TerminalFd >= 0)
        ::tcsetattr(TerminalFd, TCSANOW, &SavedTerminal);
    ClearProgressLine();
    // Die of the signal itself, as the parent (a shell loop) expects.
    RaiseDefault(signo);
    errno = savedErrno;
}

void Install(int signo, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    // All block each other, so one cleanup never runs inside another.
    action.sa_mask = HandledSignals();
    ::sigaction(signo, &action, nullptr);
}

void OnStop(int signo) {
    const int savedErrno = errno;
    if (TerminalFd >= 0)
        ::tcsetattr(TerminalFd, TCSANOW, &SavedTerminal);
    // Stops here until SIGCONT, then carries on where the prompt waits.
    RaiseDefault(signo);
    Install(signo, OnStop);
    if (TerminalFd >= 0)
        ::tcsetattr(TerminalFd, TCSANOW, &QuietTerminal);
    errno = savedErrno;
}

bool IgnoredAtStart(int signo) {
    struct sigaction current {};
    return ::sigaction(signo, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

} // namespace

void InstallInterruptCleanup() {
    PipeIgnoredAtStart = IgnoredAtStart(SIGPIPE);
    ForEachEnding([](int s) {
        if (!IgnoredAtStart(s))
            Install(s, OnSignal);
    });
    if (!IgnoredAtStart(SIGTSTP))
        Install(SIGTSTP, OnStop);
}

void EndByBrokenPipe() {
    if (PipeIgnoredAtStart)
        return;
    if (TemporaryRegistered)
        ::unlink(TemporaryPath);
    ClearProgressLine();
    RaiseDefault(SIGPIPE);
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

void RegisterTerminal(int fd, const termios& saved, const termios& quiet) {
    SignalsHeld held;
    SavedTerminal = saved;
    QuietTerminal = quiet;
    TerminalFd = fd;
}

void ForgetTerminal() {
    TerminalFd = -1;
}

void SetProgressLineShown(bool shown) {
    ProgressShown = shown ? 1 : 0;
}

SignalsHeld::SignalsHeld() {
    const sigset_t set = HeldSignals();
    ::sigprocmask(SIG_BLOCK, &set, &Saved_);
}

SignalsHeld::~SignalsHeld() {
    ::sigprocmask(SIG_SETMASK, &Saved_, nullptr);
}

} // namespace varnholt::cli

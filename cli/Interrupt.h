// What must be undone before a signal ends the process, and the handlers
// that undo it. The handlers only use async-signal-safe calls on state registered
// here beforehand.
#pragma once

#include <csignal>
#include <string>

struct termios;

namespace varnholt::cli {

// Installs the handlers, before any other defence changes a disposition.
// On every signal whose default ends the process (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU, the real-time signals and the rest; not
// SIGKILL, which nothing catches) the registered temporary file is removed,
// the terminal's echo restored and a progress line cleared; then the signal
// is raised again with its default action, so the caller sees the process
// killed by it (a shell reports 130 for Ctrl+C, 143 for SIGTERM). A signal
// the parent ignored stays ignored. On SIGTSTP the terminal is restored
// while the process is stopped and its echo turned off again when it
// continues.
void InstallInterruptCleanup();

// A reader closed standard output: ends the process by SIGPIPE, quietly, as
// cat ends, unless the parent ignored SIGPIPE; then it returns and the
// caller reports the error.
void EndByBrokenPipe();

// The temporary file to remove if a signal arrives; false when the path does
// not fit the handler's fixed buffer.
bool RegisterTemporary(const std::string& path);
void ForgetTemporary();

// Terminal settings to restore if a signal arrives while echo is off, and
// the quiet ones to set again on continuing after a stop.
void RegisterTerminal(int fd, const termios& saved, const termios& quiet);
void ForgetTerminal();

// Whether a progress line is on stderr that the handler should clear.
void SetProgressLineShown(bool shown);

// Blocks the handled signals for its lifetime: for steps that must not be
// cut in half, such as renaming the finished file and forgetting its old name.
class SignalsHeld {
  public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

  private:
    sigset_t Saved_;
};

} // namespace varnholt::cli

// SIGINT and SIGTERM: what must be undone before the process dies. The handler
// only uses async-signal-safe calls on state registered here beforehand.
#pragma once

#include <csignal>
#include <string>

struct termios;

namespace varnholt::cli {

// Installs the handlers. On either signal the registered temporary file is
// removed, the terminal's echo restored and a progress line cleared; then the
// signal is raised again with its default action, so the caller sees the
// process killed by it (a shell reports 130 for Ctrl+C, 143 for SIGTERM).
void InstallInterruptCleanup();

// The temporary file to remove if a signal arrives; false when the path does
// not fit the handler's fixed buffer.
bool RegisterTemporary(const std::string& path);
void ForgetTemporary();

// Terminal settings to restore if a signal arrives while echo is off.
void RegisterTerminal(int fd, const termios& saved);
void ForgetTerminal();

// Whether a progress line is on stderr that the handler should clear.
void SetProgressLineShown(bool shown);

// Blocks SIGINT and SIGTERM for its lifetime: for steps that must not be cut
// in half, such as renaming the finished file and forgetting its old name.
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

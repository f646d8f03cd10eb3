// The progress line on stderr: only on a terminal, only once a file takes
// more than a moment, redrawn at most ten times a second.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace varnholt::cli {

class TerminalProgress {
  public:
    // total < 0: the size is unknown (a pipe), so no percentage or time left.
    TerminalProgress(bool enabled, std::string name, std::int64_t total);
    ~TerminalProgress();
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    void Update(std::int64_t done);
    // Clears the line, if one was drawn.
    void Finish();

  private:
    using Clock = std::chrono::steady_clock;
    bool Enabled_;
    bool Shown_ = false;
    std::string Name_;
    std::int64_t Total_;
    Clock::time_point Start_;
    Clock::time_point LastDraw_;
};

// The line itself, for a given state; kept apart so its format is testable.
std::string ProgressLine(const std::string& name, std::int64_t done, std::int64_t total,
                         double seconds);

} // namespace varnholt::cli

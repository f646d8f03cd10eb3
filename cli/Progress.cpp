#include "cli/Progress.h"

#include "cli/Interrupt.h"
#include "format/Progress.h"
#include "system/Io.h"

#include <cstdio>
#include <unistd.h>

namespace varnholt::cli {

namespace {

// Below this a file is done before a line would be worth reading.
constexpr auto FirstDrawAfter = std::chrono::milliseconds(500);
constexpr auto RedrawEvery = std::chrono::milliseconds(100);

std::string Size(double bytes) {
    const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int unit = 0;
    while (bytes >= 1024.0 && unit < 4) {
        bytes /= 1024.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
    return text;
}

void WriteAll(const std::string& text) {
    // A broken terminal must not stop the copy: its failure is ignored.
    int error = 0;
    io::WriteFull(STDERR_FILENO, text.data(), text.size(), error);
}

} // namespace

std::string ProgressLine(const std::string& name, std::int64_t done, std::int64_t total,
                         double seconds) {
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
    std::string line = name + ": ";
    if (total > 0) {
        char percent[8];
        std::snprintf(percent, sizeof percent, "%3d%%", PercentDone(done, total));
        line += percent;
        line += "  " + Size(static_cast<double>(done)) + " of " + Size(static_cast<double>(total));
    } else {
        line += Size(static_cast<double>(done));
    }
    line += "  " + Size(rate) + "/s";
    if (const auto left = static_cast<long long>(SecondsLeft(done, total, seconds)); left >= 0) {
        char eta[32];
        std::snprintf(eta, sizeof eta, "  %lld:%02lld left", left / 60, left % 60);
        line += eta;
    }
    return line;
}

TerminalProgress::TerminalProgress(bool enabled, std::string name, std::int64_t total)
    : Enabled_(enabled), Name_(std::move(name)), Total_(total), Start_(Clock::now()) {}

TerminalProgress::~TerminalProgress() {
    Finish();
}

void TerminalProgress::Update(std::int64_t done) {
    if (!Enabled_)
        return;
    const Clock::time_point now = Clock::now();
    if (now - Start_ < FirstDrawAfter || (Shown_ && now - LastDraw_ < RedrawEvery))
        return;
    LastDraw_ = now;
    const double seconds = std::chrono::duration<double>(now - Start_).count();
    Shown_ = true;
    SetProgressLineShown(true);
    WriteAll("\r\033[K" + ProgressLine(Name_, done, Total_, seconds));
}

void TerminalProgress::Finish() {
    if (!Shown_)
        return;
    WriteAll("\r\033[K");
    Shown_ = false;
    SetProgressLineShown(false);
}

} // namespace varnholt::cli

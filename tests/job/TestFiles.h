// Shared helpers for the cipher tests: a temporary folder, whole-file reads
// and writes, a count of open descriptors, and a job driver that records what
// the job tells its surroundings.
#pragma once

#include "job/CipherJob.h"
#include "tests/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testfiles {

using Bytes = std::vector<std::uint8_t>;

inline Bytes RandomBytes(std::size_t n, unsigned seed = 1) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> dist(0, 255);
    Bytes out(n);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(dist(gen));
    return out;
}

inline void WriteFile(const std::filesystem::path& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
    ASSERT_TRUE(out.good()) << path;
}

inline Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline int OpenDescriptorCount() {
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir) != nullptr)
            ++count;
        ::closedir(dir);
    }
    return count;
}

class TempDir {
  public:
    TempDir() {
        std::string templ = (std::filesystem::temp_directory_path() / "varnholt-XXXXXX").string();
        Path_ = ::mkdtemp(templ.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(Path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(Path_, ec);
    }
    const std::filesystem::path& Path() const { return Path_; }
    std::filesystem::path operator/(const std::string& name) const { return Path_ / name; }

  private:
    std::filesystem::path Path_;
};

// Drives jobs the way the main window does, recording what the job reports.
struct JobRecorder {
    bool Level1 = false;
    bool Level2 = false;
    bool EncryptTimer = false;
    bool DecryptTimer = false;
    int Finished = 0;
    std::vector<int> ProgressValues;
    std::vector<std::string> Reports;

    // Installed last, removed first: its end abandons the job.
    varnholt::JobSurroundingsOwner Owner{{
        [this](varnholt::Direction d, bool on) {
            (d == varnholt::Direction::Encrypt ? EncryptTimer : DecryptTimer) = on;
        },
        [this] { return Level1; },
        [this] { return Level2; },
        [this](int percent) { ProgressValues.push_back(percent); },
        [this] { ++Finished; },
        [this](const varnholt::EInOutError& e) { Reports.push_back(e.what()); },
    }};

    bool Running() const { return EncryptTimer || DecryptTimer; }

    // Feeds ticks while the direction's timer is on; returns the tick count.
    int RunTicks(varnholt::Direction d, int limit = 1 << 22) {
        int ticks = 0;
        while (Running() && ticks < limit) {
            varnholt::JobTick(d);
            ++ticks;
        }
        return ticks;
    }

    // The whole command road: open, create, start, tick to the end.
    int Run(varnholt::Direction d, const std::filesystem::path& source,
            const std::filesystem::path& dest) {
        varnholt::OpenSource(source);
        varnholt::CreateDestination(dest);
        varnholt::StartJob(d);
        return RunTicks(d);
    }
};

} // namespace testfiles

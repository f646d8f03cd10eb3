#include "system/Io.h"
#include "system/Descriptor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <pthread.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <utility>

using varnholt::Descriptor;
namespace io = varnholt::io;

namespace {

bool IsOpenFd(int fd) {
    return ::fcntl(fd, F_GETFD) >= 0;
}

volatile std::sig_atomic_t Alarms = 0;

void OnAlarm(int) {
    Alarms = Alarms + 1;
}

// Whether the thread tid waits in read(2) on fd, as /proc tells it: the
// system call's number, then its first argument.
bool WaitsInRead(pid_t tid, int fd) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    std::string first;
    if (!(in >> number >> first))
        return false;
    return number == SYS_read && std::stoul(first, nullptr, 16) == static_cast<unsigned long>(fd);
}

// Polls until done() holds, for a minute at most: a busy machine may be slow
// to schedule the thread.
template <typename Done> bool WaitFor(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

TEST(Descriptor, OwnsOneDescriptorUntilItGoesOrIsGivenUp) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    const int kept = ends[1];
    {
        Descriptor read(ends[0]);
        Descriptor moved = std::move(read);
        EXPECT_FALSE(read.IsOpen());
        EXPECT_EQ(moved.Get(), ends[0]);
        Descriptor write(ends[1]);
        EXPECT_EQ(write.Release(), kept);
    }
    EXPECT_FALSE(IsOpenFd(ends[0])); // closed when its owner went
    EXPECT_TRUE(IsOpenFd(kept));     // released, so left open
    Descriptor last(kept);
    EXPECT_EQ(last.Close(), 0);
    EXPECT_FALSE(last.IsOpen());
    EXPECT_FALSE(IsOpenFd(kept));
    // A close that fails says why, once.
    Descriptor bad(kept);
    EXPECT_EQ(bad.Close(), EBADF);
    EXPECT_EQ(bad.Close(), 0);
}

TEST(Io, ReadsOnWhenASignalInterruptsTheWait) {
    // A handler without SA_RESTART: the blocked read returns EINTR, which the
    // helper must retry rather than report.
    struct sigaction action {};
    struct sigaction saved {};
    action.sa_handler = OnAlarm;
    ASSERT_EQ(::sigaction(SIGALRM, &action, &saved), 0);
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    const Descriptor reader(ends[0]);
    const Descriptor writer(ends[1]);
    Alarms = 0;

    // The signal goes to this thread once it waits in read(2) on the pipe,
    // and the data only once the handler has run: the read was interrupted.
    const pid_t self = static_cast<pid_t>(::syscall(SYS_gettid));
    const pthread_t target = ::pthread_self();
    bool interrupted = false;
    std::thread late([&] {
        interrupted = WaitFor([&] { return WaitsInRead(self, reader.Get()); }) &&
                      ::pthread_kill(target, SIGALRM) == 0 && WaitFor([] { return Alarms > 0; }) &&
                      WaitFor([&] { return WaitsInRead(self, reader.Get()); });
        int error = 0;
        io::WriteFull(writer.Get(), "pair", 4, error);
    });

    char buffer[4] = {};
    const ssize_t n = io::ReadFull(reader.Get(), buffer, sizeof buffer);
    late.join();
    ::sigaction(SIGALRM, &saved, nullptr);
    EXPECT_TRUE(interrupted) << "the read never waited, or the signal never came";
    EXPECT_EQ(Alarms, 1);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(std::string(buffer, 4), "pair");
}

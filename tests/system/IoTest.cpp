#include "system/Io.h"
#include "system/Descriptor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <utility>

using varnholt::Descriptor;
namespace io = varnholt::io;

namespace {

bool IsOpenFd(int fd) {
    return ::fcntl(fd, F_GETFD) >= 0;
}

void OnAlarm(int) {}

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

    // The writer thread never takes the signal, so it reaches the reader.
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    ::pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
    std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        int error = 0;
        io::WriteFull(writer.Get(), "pair", 4, error);
    });
    ::pthread_sigmask(SIG_UNBLOCK, &alarm, nullptr);
    itimerval timer{};
    timer.it_value.tv_usec = 50 * 1000;
    ::setitimer(ITIMER_REAL, &timer, nullptr);

    char buffer[4] = {};
    const ssize_t n = io::ReadFull(reader.Get(), buffer, sizeof buffer);
    late.join();
    ::sigaction(SIGALRM, &saved, nullptr);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(std::string(buffer, 4), "pair");
}

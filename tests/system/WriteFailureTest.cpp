// The system layer's answer to a write that fails: an error with its number
// and the bytes written so far, never a signal that ends the process.
#include "system/BinaryFile.h"
#include "system/ProcessDefences.h"
#include "tests/ChildProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace varnholt;

TEST(ProcessDefences, SignalsOfFailedWritesBecomeErrorsAndStartedProgramsGetTheDefaults) {
    // A broken pipe: the write fails with EPIPE and the process lives on.
    const int status = RunInChild([] {
        InstallProcessDefences();
        int ends[2];
        if (::pipe(ends) != 0)
            return 2;
        ::close(ends[0]);
        BinaryFile file;
        file.Handle = Descriptor(ends[1]);
        std::int64_t written = 0;
        try {
            BlockWrite(file, "x", 1, written);
        } catch (const EInOutError& e) {
            return e.ErrorCode() == EPIPE ? 0 : 1;
        }
        return 1;
    });
    EXPECT_EQ(status, 0) << "-1: killed by SIGPIPE; 1: no EPIPE raised";

    // A program started afterwards (the help viewer) is not left ignoring them.
    for (const int signal : {SIGPIPE, SIGXFSZ}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            InstallProcessDefences();
            const std::string command = "kill -" + std::to_string(signal) + " $$; exit 0";
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(3);
        }
        int childStatus = 0;
        ASSERT_EQ(::waitpid(child, &childStatus, 0), child);
        EXPECT_TRUE(WIFSIGNALED(childStatus) && WTERMSIG(childStatus) == signal)
            << "signal " << signal << " was not back to its default in the started program";
    }
}

TEST(BlockWrite, AFailureAfterAPartialWriteRaisesTheSystemsErrorWithTheCount) {
    // A non-blocking pipe with room for one page takes part of a larger
    // block, then refuses the rest with EAGAIN: that error, not "Disk full".
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    const int room = ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
    ASSERT_GT(room, 0);
    ASSERT_EQ(::fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);
    BinaryFile file;
    file.Handle = Descriptor(ends[1]);
    const std::vector<std::uint8_t> block(static_cast<std::size_t>(room) * 2, 0x5A);
    std::int64_t written = 0;
    try {
        BlockWrite(file, block.data(), block.size(), written);
        ADD_FAILURE() << "the write that stopped part-way raised nothing";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode(), EAGAIN);
        EXPECT_EQ(e.what(), IoErrorText(EAGAIN));
    }
    EXPECT_EQ(written, room);
    ::close(ends[0]);
}

#include "job/CipherJob.h"
#include "format/Transforms.h"
#include "system/ProcessDefences.h"

#include "tests/job/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace varnholt;
using namespace testfiles;
namespace fs = std::filesystem;

namespace {

void SetPassword(std::string_view text) {
    PasswordSum =
        ComputePasswordSum({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// Leaves a Unix socket's name on disk, as a running server would.
void MakeSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.string().size(), sizeof(address.sun_path));
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
}

class CipherJob : public ::testing::Test {
  protected:
    TempDir Dir;
    JobRecorder Job;
};

} // namespace

TEST_F(CipherJob, EveryMixOfLevelsRoundTrips) {
    const Bytes plain = RandomBytes(3 * 1024 + 333, 3); // odd length, a partial last block
    WriteFile(Dir / "plain.bin", plain);
    for (int mix = 0; mix < 4; ++mix) {
        SCOPED_TRACE("mix " + std::to_string(mix));
        Job.Level1 = mix & 1;
        Job.Level2 = mix & 2;
        SetPassword("Varnholt");
        Job.Run(Direction::Encrypt, Dir / "plain.bin", Dir / "enc.bin");
        const Bytes enciphered = ReadFile(Dir / "enc.bin");
        ASSERT_EQ(enciphered.size(), plain.size());
        EXPECT_EQ(enciphered == plain, mix == 0) << "only the no-level mix copies unchanged";

        SetPassword("Varnholt");
        Job.Run(Direction::Decrypt, Dir / "enc.bin", Dir / "dec.bin");
        EXPECT_EQ(ReadFile(Dir / "dec.bin"), plain);
    }
    EXPECT_TRUE(Job.Reports.empty());
    EXPECT_FALSE(JobFilesOpen());
    EXPECT_EQ(Job.Finished, 8);
}

TEST_F(CipherJob, TicksAndProgressFollowTheBlocks) {
    struct Case {
        std::size_t size;
        std::vector<int> progress; // one value per tick; the last tick finishes
    } cases[] = {
        {0, {100}},
        {1, {100, 100}},
        {1024, {100, 100}},
        {1025, {100, 100, 100}},
        {2048 + 1, {50, 100, 100, 100}},
        {8 * 1024, {12, 25, 38, 50, 62, 75, 88, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size));
        WriteFile(Dir / "src", RandomBytes(c.size));
        Job.ProgressValues.clear();
        const int finishedBefore = Job.Finished;
        const int ticks = Job.Run(Direction::Encrypt, Dir / "src", Dir / "dst");
        EXPECT_EQ(ticks, static_cast<int>(c.progress.size()));
        EXPECT_EQ(Job.ProgressValues, c.progress);
        EXPECT_EQ(Job.Finished, finishedBefore + 1);
        EXPECT_EQ(fs::file_size(Dir / "dst"), c.size);
    }
}

TEST_F(CipherJob, SourceBeyond4GiBIsCopiedInFullWithoutAReport) {
    // A sparse file just over 4 GiB on tmpfs reads fast and takes no memory;
    // every block of it goes through the job, so a size or count kept in 32
    // bits ends the job early or with a report. /dev/null takes the copy,
    // which would otherwise fill 4 GiB of memory.
#ifdef VARNHOLT_SANITIZED
    // Four million ticks take minutes under the sanitizers and check nothing
    // the normal build does not.
    GTEST_SKIP() << "too slow under the sanitizers; the normal build runs it";
#endif
    if (!fs::is_directory("/dev/shm"))
        GTEST_SKIP() << "no tmpfs at /dev/shm";
    std::string folder = "/dev/shm/varnholt-XXXXXX";
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const fs::path big = fs::path(folder) / "big";
    const std::int64_t size = (std::int64_t{4} << 30) + 1024 + 3;
    {
        const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
    }
    Job.Level2 = true;
    SetPassword("Varnholt");
    OpenSource(big);
    EXPECT_EQ(SourceSize, size);
    CreateDestination("/dev/null");
    StartJob(Direction::Encrypt);
    const int ticks = Job.RunTicks(Direction::Encrypt, 1 << 23);
    fs::remove_all(folder);
    EXPECT_EQ(ticks, static_cast<int>(size / 1024) + 2); // the odd end, then the end of file
    EXPECT_EQ(Job.Reports, std::vector<std::string>{});
    EXPECT_EQ(Job.Finished, 1);
    EXPECT_FALSE(Job.Running());
    EXPECT_EQ(JobBytesWritten(), size);
    ASSERT_FALSE(Job.ProgressValues.empty());
    EXPECT_EQ(Job.ProgressValues.back(), 100);
}

TEST_F(CipherJob, EnciphersLikeSwabThenTr) {
    // An independent reference: dd swaps the pairs, tr adds the shift.
    // "Varnholt" sums to 846, a shift of 81 (octal 121).
    if (std::system("command -v dd >/dev/null && command -v tr >/dev/null") != 0)
        GTEST_SKIP() << "dd or tr missing";
    const Bytes plain = RandomBytes(5000, 11); // even: dd leaves an odd last byte alone too
    WriteFile(Dir / "plain", plain);
    Job.Level1 = Job.Level2 = true;
    SetPassword("Varnholt");
    Job.Run(Direction::Encrypt, Dir / "plain", Dir / "ours");
    const std::string cmd =
        "dd if='" + (Dir / "plain").string() +
        "' conv=swab status=none | tr '\\000-\\377' '\\121-\\377\\000-\\120' > '" +
        (Dir / "theirs").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(ReadFile(Dir / "ours"), ReadFile(Dir / "theirs"));

    // Level 1 alone on an odd length: the last byte stays where it is.
    WriteFile(Dir / "odd", {'a', 'b', 'c', 'd', 'e'});
    Job.Level2 = false;
    Job.Run(Direction::Encrypt, Dir / "odd", Dir / "odd.out");
    EXPECT_EQ(ReadFile(Dir / "odd.out"), (Bytes{'b', 'a', 'd', 'c', 'e'}));
}

TEST_F(CipherJob, ReadOnlySourceIsEncipheredAndNeverChanged) {
    // A read-only file system refuses root too (mode bits would not), so the
    // job only succeeds if the source is opened for reading alone.
    const fs::path mountPoint = Dir / "ro-fs";
    fs::create_directory(mountPoint);
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, nullptr) != 0)
        GTEST_SKIP() << "cannot mount a file system here";
    struct Unmount {
        const fs::path& At;
        ~Unmount() { ::umount(At.c_str()); }
    } unmount{mountPoint};
    const Bytes plain = RandomBytes(4000);
    WriteFile(mountPoint / "ro", plain);
    ASSERT_EQ(::mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    struct stat before {};
    ASSERT_EQ(::stat((mountPoint / "ro").c_str(), &before), 0);
    Job.Level1 = Job.Level2 = true;
    SetPassword("x");
    Job.Run(Direction::Encrypt, mountPoint / "ro", Dir / "out");
    EXPECT_TRUE(Job.Reports.empty());
    EXPECT_EQ(fs::file_size(Dir / "out"), plain.size());
    struct stat after {};
    ASSERT_EQ(::stat((mountPoint / "ro").c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(ReadFile(mountPoint / "ro"), plain);
}

TEST_F(CipherJob, CommandFailuresLeaveNothingOpen) {
    WriteFile(Dir / "src", RandomBytes(100));
    fs::create_directory(Dir / "folder");
    ASSERT_EQ(::mkfifo((Dir / "fifo").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((Dir / "read-fifo").c_str(), 0644), 0);
    MakeSocket(Dir / "socket");
    // A reader waits on this FIFO: opening it for writing would succeed.
    const int reader = ::open((Dir / "read-fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    struct Case {
        const char* what;
        fs::path source, dest; // dest empty: the source fails
        std::string message;
    } cases[] = {
        {"missing source", Dir / "nothing", {}, "File not found"},
        {"source in a missing folder", Dir / "no/such", {}, "File not found"},
        {"directory as source", Dir / "folder", {}, "File access denied"},
        {"FIFO as source (must not hang)", Dir / "fifo", {}, "File access denied"},
        {"device as source", "/dev/null", {}, "File access denied"},
        {"socket as source", Dir / "socket", {}, "File access denied"},
        {"source path through a file", Dir / "src/x", {}, "Invalid filename"},
        {"destination in a missing folder", Dir / "src", Dir / "no/such", "File not found"},
        {"directory as destination", Dir / "src", Dir / "folder", "I/O error 21"},
        {"FIFO without reader as destination", Dir / "src", Dir / "fifo", "File access denied"},
        {"FIFO with a reader as destination", Dir / "src", Dir / "read-fifo", "File access denied"},
        {"socket as destination", Dir / "src", Dir / "socket", "File access denied"},
        {"destination name too long", Dir / "src", Dir / std::string(300, 'n'), "Invalid filename"},
    };
    const int fds = OpenDescriptorCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            OpenSource(c.source);
            if (c.dest.empty())
                FAIL() << "opening the source succeeded";
            CreateDestination(c.dest);
            FAIL() << "creating the destination succeeded";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
        AbandonJob(); // what the command does when it stops after opening the source
        EXPECT_FALSE(JobFilesOpen());
        EXPECT_EQ(OpenDescriptorCount(), fds);
    }
    EXPECT_EQ(ReadFile(Dir / "src").size(), 100u);
    // The waiting reader was never given a writer, let alone data.
    char byte = 0;
    EXPECT_EQ(::read(reader, &byte, 1), 0);
    ::close(reader);
}

TEST_F(CipherJob, RefusedAccessIsReportedForAnUnprivilegedUser) {
    // Root reads and writes whatever it likes; the refusals need a plain user.
    WriteFile(Dir / "secret", RandomBytes(10));
    fs::permissions(Dir / "secret", fs::perms::none);
    fs::create_directory(Dir / "locked");
    fs::permissions(Dir.Path(), fs::perms::all);
    fs::permissions(Dir / "locked",
                    fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    WriteFile(Dir / "open", RandomBytes(10));
    fs::permissions(Dir / "open", fs::perms::all);

    // A plain user owns the folder it made and may write into it: the refusals
    // need root dropping to another user.
    const int status = RunInChild([&] {
        if (::getuid() != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            return 77;
        int result = 0;
        try {
            OpenSource(Dir / "secret");
            result |= 1;
        } catch (const EInOutError& e) {
            if (std::string(e.what()) != "File access denied")
                result |= 2;
        }
        try {
            OpenSource(Dir / "open");
            CreateDestination(Dir / "locked/out");
            result |= 4;
        } catch (const EInOutError& e) {
            if (std::string(e.what()) != "File access denied")
                result |= 8;
        }
        AbandonJob();
        return result;
    });
    if (status == 77)
        GTEST_SKIP() << "needs root to drop to the user nobody";
    EXPECT_EQ(status, 0) << "bits: 1/2 unreadable source, 4/8 locked folder";
    EXPECT_FALSE(fs::exists(Dir / "locked/out"));
}

TEST_F(CipherJob, WriteFailureOnAFullDiskFinishesTheJobWithItsMessage) {
    WriteFile(Dir / "src", RandomBytes(3000));
    const int fds = OpenDescriptorCount();
    Job.Run(Direction::Encrypt, Dir / "src", "/dev/full");
    EXPECT_EQ(Job.Reports, (std::vector<std::string>{"Disk full"}));
    EXPECT_EQ(Job.Finished, 1);
    EXPECT_FALSE(Job.Running());
    EXPECT_FALSE(JobFilesOpen());
    EXPECT_EQ(OpenDescriptorCount(), fds);
}

TEST_F(CipherJob, ReadFailureDuringATickFinishesTheJobOnce) {
    WriteFile(Dir / "src", RandomBytes(3000));
    fs::create_directory(Dir / "folder");
    const int fds = OpenDescriptorCount();
    OpenSource(Dir / "src");
    CreateDestination(Dir / "dst");
    StartJob(Direction::Decrypt);
    JobTick(Direction::Decrypt);
    // The source's descriptor now leads to a directory: the next read fails.
    const int dirFd = ::open((Dir / "folder").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(dirFd, 0);
    ASSERT_GE(::dup2(dirFd, SourceFile.Fd()), 0);
    ::close(dirFd);
    EXPECT_EQ(Job.RunTicks(Direction::Decrypt), 1);
    EXPECT_EQ(Job.Reports, (std::vector<std::string>{"I/O error 21"}));
    EXPECT_EQ(Job.Finished, 1);
    EXPECT_FALSE(Job.DecryptTimer);
    EXPECT_FALSE(JobFilesOpen());
    EXPECT_EQ(OpenDescriptorCount(), fds);
    EXPECT_EQ(fs::file_size(Dir / "dst"), 1024u); // the block written before stays
}

TEST_F(CipherJob, ShortWriteAtTheFileSizeLimitIsReportedAsDiskFull) {
    // In a child, so the limit does not reach the rest of the test run.
    WriteFile(Dir / "src", RandomBytes(4000));
    const int status = RunInChild([&] {
        InstallProcessDefences();
        const rlimit limit{1500, 1500};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 77;
        JobRecorder& job = Job;
        const int fds = OpenDescriptorCount();
        job.Run(Direction::Encrypt, Dir / "src", Dir / "dst");
        int result = 0;
        if (job.Reports != std::vector<std::string>{"Disk full"})
            result |= 1;
        if (job.Finished != 1 || job.Running() || JobFilesOpen())
            result |= 2;
        // 1500 of 4000 bytes: 37.5, shown as 38.
        if (job.ProgressValues != std::vector<int>{26, 38})
            result |= 4;
        if (OpenDescriptorCount() != fds)
            result |= 8;
        return result;
    });
    if (status == 77)
        GTEST_SKIP() << "cannot set RLIMIT_FSIZE here";
    EXPECT_EQ(status, 0) << "bits: 1 report, 2 finish, 4 progress, 8 descriptors";
    EXPECT_EQ(fs::file_size(Dir / "dst"), 1500u); // what was written stays
}

TEST_F(CipherJob, SameFileIsRecognisedHoweverItIsNamed) {
    WriteFile(Dir / "a", RandomBytes(10));
    WriteFile(Dir / "b", RandomBytes(10));
    fs::create_directory(Dir / "sub");
    fs::create_symlink(Dir / "a", Dir / "link");
    fs::create_hard_link(Dir / "a", Dir / "hard");
    OpenSource(Dir / "a");
    EXPECT_TRUE(IsSameFile(SourceFile, Dir / "a"));
    EXPECT_TRUE(IsSameFile(SourceFile, Dir / "link"));
    EXPECT_TRUE(IsSameFile(SourceFile, Dir / "hard"));
    EXPECT_TRUE(IsSameFile(SourceFile, (Dir / "sub/../a").string()));
    EXPECT_FALSE(IsSameFile(SourceFile, Dir / "b"));
    EXPECT_FALSE(IsSameFile(SourceFile, Dir / "not-yet"));
    AbandonJob();
}

TEST_F(CipherJob, BrokenPipeUnderARunningJobIsReported) {
    WriteFile(Dir / "src", RandomBytes(5000));
    const int status = RunInChild([&] {
        InstallProcessDefences();
        JobRecorder& job = Job;
        OpenSource(Dir / "src");
        CreateDestination(Dir / "dst");
        StartJob(Direction::Encrypt);
        job.RunTicks(Direction::Encrypt, 1);
        // The destination's descriptor now leads into a pipe whose reader is gone.
        int ends[2];
        if (::pipe(ends) != 0 || ::dup2(ends[1], DestFile.Fd()) < 0)
            return 8;
        ::close(ends[0]);
        ::close(ends[1]);
        job.RunTicks(Direction::Encrypt);
        int result = 0;
        if (job.Reports != std::vector<std::string>{"I/O error 32"})
            result |= 1;
        if (job.Finished != 1 || job.Running() || JobFilesOpen())
            result |= 2;
        return result;
    });
    EXPECT_EQ(status, 0) << "-1: killed by a signal; bits: 1 report, 2 finish";
}

TEST_F(CipherJob, DestinationThatOpensAsTheSourceIsNeverCut) {
    // The command checks the name first; these are names that were swapped
    // to lead to the source after that check, so only the opened file tells.
    const Bytes content = RandomBytes(3000);
    WriteFile(Dir / "a", content);
    fs::create_directory(Dir / "sub");
    fs::create_symlink(Dir / "a", Dir / "link");
    fs::create_hard_link(Dir / "a", Dir / "hard");
    const int fds = OpenDescriptorCount();
    for (const std::string name : {"a", "link", "hard", "sub/../a"}) {
        SCOPED_TRACE(name);
        OpenSource(Dir / "a");
        EXPECT_THROW(CreateDestination(Dir / name), ESameFile);
        EXPECT_FALSE(DestFile.IsOpen());
        AbandonJob();
        EXPECT_EQ(OpenDescriptorCount(), fds);
        EXPECT_EQ(ReadFile(Dir / "a"), content);
    }
}

TEST_F(CipherJob, CharacterDevicesStillServeAsDestinations) {
    WriteFile(Dir / "src", RandomBytes(3000));
    Job.Run(Direction::Encrypt, Dir / "src", "/dev/null");
    EXPECT_TRUE(Job.Reports.empty());
    EXPECT_EQ(Job.ProgressValues.back(), 100);
    EXPECT_EQ(Job.Finished, 1);
}

TEST_F(CipherJob, DestinationDeletedDuringTheJobIsReported) {
    WriteFile(Dir / "src", RandomBytes(5000));
    for (const bool wholeFolder : {false, true}) {
        SCOPED_TRACE(wholeFolder ? "its folder removed" : "the file deleted");
        fs::create_directories(Dir / "out");
        Job.Reports.clear();
        const int finishedBefore = Job.Finished;
        OpenSource(Dir / "src");
        CreateDestination(Dir / "out/dst");
        StartJob(Direction::Encrypt);
        Job.RunTicks(Direction::Encrypt, 1);
        fs::remove_all(wholeFolder ? Dir / "out" : Dir / "out/dst");
        Job.RunTicks(Direction::Encrypt);
        EXPECT_EQ(Job.Reports, (std::vector<std::string>{
                                   "The destination file was deleted while the job ran, so the "
                                   "copy is lost."}));
        EXPECT_EQ(Job.Finished, finishedBefore + 1);
        EXPECT_FALSE(JobFilesOpen());
    }
}

TEST_F(CipherJob, SourceThatShrinksIsReportedAndOneThatGrowsIsCopiedThrough) {
    struct Case {
        const char* what;
        std::int64_t newSize;
        std::vector<std::string> reports;
        std::uintmax_t copied;
    } cases[] = {
        {"cut to 1500 after two blocks",
         1500,
         {"The source file ended after 2048 of its 8192 bytes; the destination keeps the 2048 "
          "bytes written."},
         2048},
        {"cut to 5000",
         5000,
         {"The source file ended after 5000 of its 8192 bytes; the destination keeps the 5000 "
          "bytes written."},
         5000},
        {"grown to 9000", 9000, {}, 9000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(Dir / "src", RandomBytes(8192));
        Job.Reports.clear();
        OpenSource(Dir / "src");
        CreateDestination(Dir / "dst");
        StartJob(Direction::Decrypt);
        Job.RunTicks(Direction::Decrypt, 2);
        fs::resize_file(Dir / "src", static_cast<std::uintmax_t>(c.newSize));
        Job.RunTicks(Direction::Decrypt);
        EXPECT_EQ(Job.Reports, c.reports);
        EXPECT_FALSE(JobFilesOpen());
        EXPECT_EQ(fs::file_size(Dir / "dst"), c.copied);
    }
}

// The job's surroundings have one owner at a time, and its end leaves no job.
#include "job/CipherJob.h"

#include "tests/job/TestFiles.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

using namespace varnholt;
using namespace testfiles;

TEST(JobSurroundingsOwner, ASecondOwnerIsRefusedAndTheFirstKeepsItsJob) {
    TempDir dir;
    WriteFile(dir / "src", RandomBytes(3000));
    JobRecorder first;
    OpenSource(dir / "src");
    CreateDestination(dir / "dst");
    StartJob(Direction::Encrypt);
    ASSERT_TRUE(first.Running());

    bool secondTicked = false;
    JobSurroundings second;
    second.Progress = [&](int) { secondTicked = true; };
    EXPECT_THROW(JobSurroundingsOwner{second}, std::logic_error);

    // The refused owner neither took the ticks nor ended the job.
    EXPECT_TRUE(JobFilesOpen());
    EXPECT_EQ(first.RunTicks(Direction::Encrypt), 4);
    EXPECT_FALSE(secondTicked);
    EXPECT_EQ(first.ProgressValues, (std::vector<int>{34, 68, 100, 100}));
    EXPECT_EQ(ReadFile(dir / "dst").size(), 3000u);
}

TEST(JobSurroundingsOwner, ItsEndAbandonsTheJobAndFreesThePlace) {
    TempDir dir;
    WriteFile(dir / "src", RandomBytes(3000));
    const int fds = OpenDescriptorCount();
    std::optional<JobRecorder> job(std::in_place);
    job->Run(Direction::Encrypt, dir / "src", dir / "dst"); // runs to the end
    OpenSource(dir / "src");
    CreateDestination(dir / "dst2");
    StartJob(Direction::Decrypt);
    job.reset();
    EXPECT_FALSE(JobFilesOpen());
    EXPECT_EQ(OpenDescriptorCount(), fds);
    // No surroundings remain: a stray tick reaches nobody, and a new owner may come.
    JobTick(Direction::Decrypt);
    EXPECT_NO_THROW(JobRecorder{});
}

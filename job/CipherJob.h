// The cipher job: copies one source file into one destination through the
// chosen levels, one block per tick, reporting a percentage after every block.
//
// The job knows no window. Its surroundings (timers, level flags, progress
// sink, finished notice, error report) are plugged in by the caller, so the
// job can equally be driven by a test that feeds ticks itself.
#pragma once

#include "format/Progress.h"
#include "format/Transforms.h"
#include "system/BinaryFile.h"

#include <cstdint>
#include <functional>
#include <string>

namespace varnholt {

struct JobSurroundings {
    // Switches the direction's periodic tick on or off.
    std::function<void(Direction, bool)> SetTimerEnabled;
    // The two level flags, read at every tick.
    std::function<bool()> Level1;
    std::function<bool()> Level2;
    // Takes a percentage 0..100.
    std::function<void(int)> Progress;
    // Called once when a job ends, however it ends.
    std::function<void()> Finished;
    // Reports a failure met during a tick; the job has already finished.
    std::function<void(const EInOutError&)> Report;
};

// The one owner of the job's surroundings, for as long as it lives (a window,
// a test fixture). Its end abandons any job and removes the surroundings. Only
// one owner lives at a time: a second one would take over the first one's job,
// so creating it raises std::logic_error instead.
class JobSurroundingsOwner {
  public:
    explicit JobSurroundingsOwner(JobSurroundings surroundings);
    ~JobSurroundingsOwner();
    JobSurroundingsOwner(const JobSurroundingsOwner&) = delete;
    JobSurroundingsOwner& operator=(const JobSurroundingsOwner&) = delete;
};

// The job's variables: one set for the whole program.
extern BinaryFile SourceFile;
extern BinaryFile DestFile;
extern std::int64_t SourceSize;
extern std::int64_t BytesRead;
extern std::int64_t BytesWritten;

// Step 1: opens the source and takes its size. Raises EInOutError; on failure
// nothing stays open.
void OpenSource(const std::string& path);
// Step 2: creates (or cuts to empty) the destination. Raises EInOutError;
// ESameFile, with nothing cut, when the opened file is the source itself.
void CreateDestination(const std::string& path);
// Step 3: enables the direction's tick.
void StartJob(Direction direction);
// Closes the job's files without a report, whatever step the job is at: the
// command stops before step 3 (no destination, the same file), step 1 opens
// another source, or the surroundings' owner ends. Switches no tick off;
// never raises.
void AbandonJob();

// True while a job's files are open (between step 1 and the job's end): what
// the tests ask after every way a command can end, so none leaks a descriptor.
bool JobFilesOpen();

// Bytes the current (or last) job has written so far: its progress in bytes.
std::int64_t JobBytesWritten();

// One tick: reads, transforms and writes one block, sets the progress, and
// finishes the job when the source is exhausted or a failure occurs. Never
// raises: failures go to the Report surrounding after the job has finished.
// A job that ends with its destination deleted, or with fewer bytes than the
// source's size taken at the start, is reported as a failure too.
void JobTick(Direction direction);

} // namespace varnholt

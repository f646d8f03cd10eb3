#include "job/CipherJob.h"

#include <cerrno>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace varnholt {

BinaryFile SourceFile;
BinaryFile DestFile;
std::int64_t SourceSize = 0;
std::int64_t BytesRead = 0;
std::int64_t BytesWritten = 0;

namespace {

JobSurroundings Surroundings;
bool SurroundingsOwned = false;

// Bytes this job has written: the destination's size, since the destination
// starts empty and is written front to back. Counted rather than asked of the
// file system, which saves a system call per block and also gives a true
// percentage for a device, whose size reads as 0.
std::int64_t DestSize = 0;

void CloseQuietly(BinaryFile& file) {
    if (!file.IsOpen())
        return;
    try {
        CloseFile(file);
    } catch (const EInOutError&) {
        // Abandoning: nothing was written that a failed close could lose.
    }
}

} // namespace

JobSurroundingsOwner::JobSurroundingsOwner(JobSurroundings surroundings) {
    if (SurroundingsOwned)
        throw std::logic_error("the job's surroundings already have an owner");
    SurroundingsOwned = true;
    Surroundings = std::move(surroundings);
}

JobSurroundingsOwner::~JobSurroundingsOwner() {
    // The surroundings point into the owner; no later job may reach them.
    AbandonJob();
    Surroundings = {};
    SurroundingsOwned = false;
}

void OpenSource(const std::string& path) {
    AbandonJob();
    OpenForReading(SourceFile, path);
    try {
        SourceSize = FileSize(SourceFile);
    } catch (...) {
        CloseQuietly(SourceFile);
        throw;
    }
}

void CreateDestination(const std::string& path) {
    CreateForWriting(DestFile, path, &SourceFile);
    DestSize = 0;
}

void StartJob(Direction direction) {
    if (Surroundings.SetTimerEnabled)
        Surroundings.SetTimerEnabled(direction, true);
}

void AbandonJob() {
    CloseQuietly(SourceFile);
    CloseQuietly(DestFile);
}

std::int64_t JobBytesWritten() {
    return DestSize;
}

bool JobFilesOpen() {
    return SourceFile.IsOpen() || DestFile.IsOpen();
}

namespace {

void Transform(Direction direction, std::size_t n) {
    Levels levels;
    levels.Level1 = Surroundings.Level1 && Surroundings.Level1();
    levels.Level2 = Surroundings.Level2 && Surroundings.Level2();
    // The shift is taken (and PasswordSum reduced) only when Level 2 is on.
    const std::uint8_t shift = levels.Level2 ? ReducePasswordSum() : 0;
    TransformBlock(direction, levels, shift, std::span(BlockBuffer).first(n));
}

// What a job that ended may still have lost without any call failing.
void CheckTheCopy(std::vector<EInOutError>& errors, bool sourceExhausted) {
    try {
        if (DestFile.IsOpen() && LinkCount(DestFile) == 0) {
            // Deleted, or its folder removed: the bytes go with the last handle.
            errors.emplace_back(ENOENT, "The destination file was deleted while the job ran, "
                                        "so the copy is lost.");
            return;
        }
    } catch (const EInOutError& e) {
        errors.push_back(e);
    }
    if (sourceExhausted && errors.empty() && DestSize < SourceSize) {
        const std::string written = std::to_string(DestSize);
        errors.emplace_back(EIO, "The source file ended after " + written + " of its " +
                                     std::to_string(SourceSize) +
                                     " bytes; the destination keeps the " + written +
                                     " bytes written.");
    }
}

// Ends the job: tick off, both files closed, finished notice. Every step runs
// even when an earlier close fails; failures are collected for the report.
void FinishJob(Direction direction, std::vector<EInOutError>& errors) {
    if (Surroundings.SetTimerEnabled)
        Surroundings.SetTimerEnabled(direction, false);
    CheckTheCopy(errors, errors.empty());
    for (BinaryFile* file : {&SourceFile, &DestFile}) {
        if (!file->IsOpen())
            continue;
        try {
            CloseFile(*file);
        } catch (const EInOutError& e) {
            errors.push_back(e);
        }
    }
    if (Surroundings.Finished)
        Surroundings.Finished();
}

} // namespace

void JobTick(Direction direction) {
    std::vector<EInOutError> errors;
    bool finished = false;
    try {
        BlockBuffer.fill(0);
        BytesRead = BlockRead(SourceFile, BlockBuffer.data(), BlockBuffer.size());
        Transform(direction, static_cast<std::size_t>(BytesRead));
        BytesWritten = 0;
        try {
            BlockWrite(DestFile, BlockBuffer.data(), static_cast<std::size_t>(BytesRead),
                       BytesWritten);
        } catch (const EInOutError& e) {
            // Reported after the progress, which shows the share written.
            errors.push_back(e);
        }
        DestSize += BytesWritten;
        const int percent = ProgressPercent(DestSize, SourceSize);
        if (Surroundings.Progress)
            Surroundings.Progress(percent);
        if (errors.empty() && BytesWritten < BytesRead) {
            // The file took no more without saying why: the disk or the file
            // size limit is full. Said, so a cut copy is never taken for whole.
            errors.emplace_back(ENOSPC);
        }
        finished = !errors.empty() || BytesRead == 0;
    } catch (const EInOutError& e) {
        errors.push_back(e);
        finished = true;
    }
    if (finished)
        FinishJob(direction, errors);
    if (Surroundings.Report) {
        for (const EInOutError& e : errors)
            Surroundings.Report(e);
    }
}

} // namespace varnholt

// Cipher core benchmarks, each beside the floor it is measured against:
// the transforms against memcpy of one block (the memory limit), one job tick
// against a bare 1 KiB read + write pair (the system-call floor).
#include "format/Transforms.h"
#include "job/CipherJob.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace varnholt;

namespace {

void BM_Memcpy1KiB(benchmark::State& state) {
    std::vector<std::uint8_t> from(BlockSize, 0x5A);
    for (auto _ : state) {
        std::memcpy(BlockBuffer.data(), from.data(), BlockSize);
        benchmark::DoNotOptimize(BlockBuffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * BlockSize);
}
BENCHMARK(BM_Memcpy1KiB);

// One transform on a whole block, the shift of the password "Varnholt".
template <void (*Transform)()> void BM_Transform(benchmark::State& state) {
    PasswordSum = 846;
    for (auto _ : state) {
        Transform();
        benchmark::DoNotOptimize(BlockBuffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * BlockSize);
}

void FlipFullBlock() {
    FlipBlock(BlockSize);
}

BENCHMARK(BM_Transform<FlipFullBlock>)->Name("BM_FlipBlock");
BENCHMARK(BM_Transform<SubstituteBlock>)->Name("BM_SubstituteBlock");
BENCHMARK(BM_Transform<UnsubstituteBlock>)->Name("BM_UnsubstituteBlock");

// An 8 MiB source in the temp folder, just written and so in the page cache.
struct WarmFiles {
    std::filesystem::path Dir;
    std::string Source, Dest;
    static constexpr std::size_t Size = 8u << 20;

    WarmFiles() {
        std::string templ =
            (std::filesystem::temp_directory_path() / "varnholt-bench-XXXXXX").string();
        Dir = ::mkdtemp(templ.data());
        Source = (Dir / "src").string();
        Dest = (Dir / "dst").string();
        const int fd = ::open(Source.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char> block(BlockSize, 'v');
        for (std::size_t done = 0; done < Size; done += BlockSize)
            if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
                std::abort();
        ::close(fd);
    }
    ~WarmFiles() { std::filesystem::remove_all(Dir); }
};

void BM_JobTick(benchmark::State& state) {
    WarmFiles files;
    bool running = false;
    const JobSurroundingsOwner owner({[&](Direction, bool on) { running = on; },
                                      [] { return true; }, [] { return true; },
                                      [](int percent) { benchmark::DoNotOptimize(percent); }, [] {},
                                      [](const EInOutError&) { std::abort(); }});
    PasswordSum = 846;
    auto start = [&] {
        OpenSource(files.Source);
        CreateDestination(files.Dest);
        StartJob(Direction::Encrypt);
    };
    start();
    for (auto _ : state) {
        JobTick(Direction::Encrypt);
        if (!running)
            start(); // once per 8 MiB: the cost is spread thin
    }
    state.SetBytesProcessed(state.iterations() * BlockSize);
}
BENCHMARK(BM_JobTick);

void BM_BareReadWrite1KiB(benchmark::State& state) {
    WarmFiles files;
    std::vector<char> block(BlockSize);
    int in = ::open(files.Source.c_str(), O_RDONLY | O_CLOEXEC);
    int out = ::open(files.Dest.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    for (auto _ : state) {
        const ssize_t n = ::read(in, block.data(), block.size());
        if (n <= 0) {
            ::close(in);
            ::close(out);
            in = ::open(files.Source.c_str(), O_RDONLY | O_CLOEXEC);
            out = ::open(files.Dest.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            continue;
        }
        if (::write(out, block.data(), static_cast<std::size_t>(n)) != n)
            std::abort();
    }
    ::close(in);
    ::close(out);
    state.SetBytesProcessed(state.iterations() * BlockSize);
}
BENCHMARK(BM_BareReadWrite1KiB);

} // namespace

BENCHMARK_MAIN();

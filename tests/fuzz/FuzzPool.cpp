// The pool of decrypt --auto --same-settings, for libFuzzer: up to six
// files, each one of up to three pieces of the input of up to 2 KiB (the
// notes a pool is for; a longer file takes the same path over more
// blocks), so that a file given twice is as common as files that differ.
// Each piece has its own ranking made up from bytes (sure or unsure, of
// any settings, or cannot tell); their evidence is gathered as the command
// line gathers it, and the files are ranked together.
//
// The input: a byte for the number of pieces and one for the files; for
// each piece a word for its length and the bytes of its own ranking; a byte
// a file for the piece it is; then the pieces' bytes.
#include "recover/Pool.h"
#include "tests/fuzz/Fuzzed.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace fuzzed;
    Reader in({data, size});
    const std::size_t pieces = 1 + in.Byte() % 3;
    const std::size_t count = in.Byte() % 7;
    std::vector<std::size_t> lengths;
    std::vector<Ranking> own;
    for (std::size_t i = 0; i < pieces; ++i) {
        lengths.push_back(in.Word() % 2049);
        own.push_back(FuzzedRanking(in));
    }
    std::vector<std::size_t> which;
    for (std::size_t i = 0; i < count; ++i)
        which.push_back(in.Byte() % pieces);
    Reader bytes(in.Rest());
    // Only the pieces some file is: gathering evidence is most of a run.
    std::vector<PoolFile> evidence(pieces);
    for (std::size_t i = 0; i < pieces; ++i) {
        const Bytes piece = bytes.Take(lengths[i]);
        if (std::find(which.begin(), which.end(), i) != which.end())
            evidence[i] = PoolEvidence(piece, std::move(own[i]));
    }
    std::vector<PoolFile> pool;
    for (const std::size_t piece : which)
        pool.push_back(evidence[piece]);

    const PooledRanking pooled = RankTogether(pool);
    // One word per file, and a verdict only with the settings it names.
    if (pooled.Refused.size() != pool.size())
        std::abort();
    if (pooled.Unsure.empty() && pooled.Candidates.empty())
        std::abort();
    if (!pooled.Unsure.empty() && !pooled.OnlySureAlone.empty())
        std::abort();
    return 0;
}

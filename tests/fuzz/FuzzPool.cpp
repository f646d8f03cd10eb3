// The pool of decrypt --auto --same-settings, for libFuzzer: up to six
// files, each one of up to three pieces of the input of up to 2 KiB (the
// notes a pool is for; a longer file takes the same path over more
// blocks), so that a file given twice is as common as files that differ.
// Each piece has its own ranking made up from bytes (sure or unsure, of
// any settings, or cannot tell); their evidence is gathered as the command
// line gathers it, and the files are ranked together. The evidence of the
// last few pieces is kept: most mutations change one piece or the
// steering, and gathering a piece's evidence (all 510 settings) is most of
// a run. It is a pure function of the piece and its ranking.
//
// The input: a byte for the number of pieces and one for the files; for
// each piece a word for its length and the bytes of its own ranking; a byte
// a file for the piece it is; then the pieces' bytes.
#include "recover/Pool.h"
#include "tests/fuzz/Fuzzed.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using namespace varnholt::recover;

// The evidence of recent pieces, by their ranking's bytes and their own.
// Entries are overwritten in turn, so a run frees what it allocates and
// libFuzzer's leak check stays quiet.
class Gathered {
  public:
    const PoolFile& Of(std::span<const std::uint8_t> ranking, std::span<const std::uint8_t> piece,
                       Ranking own) {
        Key_.assign(ranking.begin(), ranking.end());
        Key_.push_back(0xFF); // a ranking's bytes end where its reader stops
        Key_.insert(Key_.end(), piece.begin(), piece.end());
        for (Entry& e : Entries_)
            if (e.Used && e.Key == Key_)
                return e.File;
        Entry& e = Entries_[Next_++ % Entries_.size()];
        e.Key.swap(Key_);
        e.File = PoolEvidence(piece, std::move(own));
        e.Used = true;
        return e.File;
    }

  private:
    struct Entry {
        std::vector<std::uint8_t> Key;
        PoolFile File;
        bool Used = false;
    };
    std::array<Entry, 32> Entries_;
    std::size_t Next_ = 0;
    std::vector<std::uint8_t> Key_;
};

Gathered& Recent() {
    static Gathered gathered;
    return gathered;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace fuzzed;
    Reader in({data, size});
    const std::size_t pieces = 1 + in.Byte() % 3;
    const std::size_t count = in.Byte() % 7;
    std::vector<std::size_t> lengths;
    std::vector<Ranking> own;
    std::vector<Bytes> ranking;
    for (std::size_t i = 0; i < pieces; ++i) {
        lengths.push_back(in.Word() % 2049);
        const Bytes before = in.Rest();
        own.push_back(FuzzedRanking(in));
        ranking.push_back(before.first(before.size() - in.Rest().size()));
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
            evidence[i] = Recent().Of(ranking[i], piece, std::move(own[i]));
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

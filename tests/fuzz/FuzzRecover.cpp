// recover's whole path on untrusted bytes, for libFuzzer: a sample in, a
// report out (the ranking, its JSON, lines and verdict), the pool of several
// files, and every kind's structure check on a start, an end and a size
// that need not agree. The sanitizers find what goes wrong.
#include "format/Transforms.h"
#include "recover/Pool.h"
#include "recover/Recover.h"
#include "recover/Report.h"
#include "tests/fuzz/KindsView.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace varnholt::recover;
using Bytes = std::span<const std::uint8_t>;

// Stands in for libmagic: recognises what one byte of the reading says, so
// the ranking's second phase runs too.
class ByteRecognizer : public Recognizer {
  public:
    std::optional<Recognition> Recognize(Bytes plain) override {
        if (plain.empty() || plain[0] % 7 != 0)
            return std::nullopt;
        Recognition r;
        r.Kind = "fuzzed kind";
        r.Why = "first byte";
        r.FixedBits = plain[0] % 64;
        return r;
    }
};

void Report(std::string_view name, const Ranking& r) {
    (void)Unsure(r);
    (void)FileLine(name, r);
    (void)FileJson(name, r);
    (void)FileJson(name, r, "an error");
    (void)CandidatesText(r);
}

// The file recover sees: the input whole, or (as the last bytes choose) its
// start and end as the head and tail of a longer file, whose size may be
// unknown, as a stream's is.
FileSample FuzzedFile(Bytes input) {
    if (input.size() < 4 || input.last(4)[0] % 2 == 0)
        return FileSample::Whole(input);
    const Bytes control = input.last(4);
    FileSample file;
    file.Size = input.size() + control[1] * 65536u + control[2] * 256u + 1;
    file.Head = input.first(std::min(input.size(), RecoverSampleSize));
    const TailRange tail = TailOf(file.Size);
    if (tail.Count > input.size())
        return FileSample::Whole(input);
    file.Tail = input.last(tail.Count);
    file.SizeKnown = control[3] % 4 != 0;
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes input(data, size);
    const std::string name(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 64));

    // With a recognizer on odd first bytes, so both ways are taken.
    ByteRecognizer recognizer;
    const Ranking ranking = RankSettings(FuzzedFile(input), ReportedCandidates,
                                         size > 0 && data[0] % 2 ? &recognizer : nullptr);
    Report(name, ranking);

    // Each kind on the input as it is and as each candidate reads it; the
    // last bytes steer the cut.
    if (size >= 4) {
        const Bytes control = input.last(4);
        CheckKinds(control, input);
        std::vector<std::uint8_t> plain;
        for (const Candidate& c : ranking.Candidates) {
            plain.assign(input.begin(), input.end());
            varnholt::TransformBlock(varnholt::Direction::Decrypt, c.Active(), c.Shift, plain);
            CheckKinds(control, plain);
        }
    }

    // The pool ranks every file again: on short inputs only, cut into up to
    // three files.
    if (size >= 1 && size <= 1024) {
        const std::size_t count = 1 + data[0] % 3;
        std::vector<PoolFile> files;
        const Bytes rest = input.subspan(1);
        for (std::size_t i = 0; i < count; ++i) {
            const Bytes piece = rest.subspan(rest.size() * i / count, rest.size() / count);
            files.push_back(
                PoolEvidence(piece, RankSettings(FileSample::Whole(piece), ReportedCandidates)));
        }
        const PooledRanking pooled = RankTogether(files);
        if (pooled.Refused.size() != files.size())
            std::abort();
    }
    return 0;
}

// The ranking on a few settings the input chooses, for libFuzzer: every
// phase of RankSettings (the kinds, the byte model, the recognizer, the
// pairs, the framed data, the swapped twins, the verdict and its
// witnesses) on a sample of up to the whole 16 KiB head and 4 KiB tail, at
// a thousand inputs a second where all 510 settings take dozens. Then its
// line and verdict (FuzzReport.cpp has the rest of the report).
//
// The input: two bytes of steering, a word for the first setting (the
// seeds name theirs), a word for how much longer the file is than the
// bytes it holds, then the file. The first byte says how many settings
// (2 to 6), whether the stand-in for libmagic is asked, and how the file is
// cut; the second how far apart the other settings lie. The swapped twin
// of the first is always among them.
#include "tests/fuzz/Fuzzed.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace fuzzed;
    Reader in({data, size});
    const std::uint8_t flags = in.Byte();
    const std::uint8_t step = in.Byte();
    const Setting first = SettingOf(in.Word());
    const std::uint16_t extra = in.Word();
    const Bytes content = in.Rest();

    std::vector<Setting> settings{first, first.Swapped()};
    for (std::size_t i = 1; i < 2u + flags % 4; ++i)
        settings.push_back(Setting::OfIndex((first.Index() + i * (1u + step)) % Setting::Count));

    ByteRecognizer recognizer;
    const Ranking r = RankSomeSettings(FuzzedFile(content, (flags >> 4) % 3, extra * 16u), settings,
                                       ReportedCandidates, flags & 8 ? &recognizer : nullptr);

    // What the front ends rely on: a named reason or candidates, never both;
    // each candidate a setting that was tried, each once. (Their order is
    // not the scores': a verified structure is listed above the readings a
    // witness rejects.)
    if (r.CannotTell.empty() == r.Candidates.empty())
        std::abort();
    for (std::size_t i = 0; i < r.Candidates.size(); ++i) {
        const Candidate& c = r.Candidates[i];
        if (std::find_if(settings.begin(), settings.end(),
                         [&](Setting s) { return s.Index() == c.Index(); }) == settings.end())
            std::abort();
        for (std::size_t j = 0; j < i; ++j)
            if (r.Candidates[j].Index() == c.Index())
                std::abort();
    }
    if (!r.CannotTell.empty() && !r.Witnesses.empty())
        std::abort();
    (void)Unsure(r);
    (void)FileLine("fuzzed", r);
    return 0;
}

// What the fuzz targets share: a reader of the bytes that steer a run, the
// file recover sees cut from an input, a stand-in for libmagic, every report
// of a ranking, and rankings made up from bytes for the parts that take one
// (the report, the pool's own verdicts, the witnesses), keeping the promises
// recover/Recover.h makes of a real one.
#pragma once

#include "recover/Recover.h"
#include "recover/Report.h"
#include "recover/Verdict.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzed {

using namespace varnholt::recover;
using Bytes = std::span<const std::uint8_t>;

// Takes steering bytes from the front of an input; 0 once they run out.
class Reader {
  public:
    explicit Reader(Bytes bytes) : Bytes_(bytes) {}
    std::uint8_t Byte() { return Bytes_.empty() ? 0 : Take(1)[0]; }
    std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() << 8 | Byte()); }
    Bytes Take(std::size_t n) {
        const Bytes out = Bytes_.first(std::min(n, Bytes_.size()));
        Bytes_ = Bytes_.subspan(out.size());
        return out;
    }
    std::string Text(std::size_t most) {
        const Bytes b = Take(std::min<std::size_t>(Byte(), most));
        return {b.begin(), b.end()};
    }
    Bytes Rest() const { return Bytes_; }

  private:
    Bytes Bytes_;
};

// Stands in for libmagic: recognises what one byte of the reading says, so
// the ranking's phase that asks it runs too.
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

// The file recover sees: the bytes whole, or (mode 1 and 2) their start
// and end as the head and tail of a file longer by extra bytes, whose size
// a stream (mode 2) does not know.
inline FileSample FuzzedFile(Bytes bytes, unsigned mode, std::uint32_t extra) {
    if (mode % 3 == 0 || bytes.size() < 4)
        return FileSample::Whole(bytes);
    FileSample file;
    file.Size = bytes.size() + std::uint64_t{extra} + 1;
    file.Head = bytes.first(std::min(bytes.size(), RecoverSampleSize));
    const TailRange tail = TailOf(file.Size);
    if (tail.Count > bytes.size())
        return FileSample::Whole(bytes);
    file.Tail = bytes.last(tail.Count);
    file.SizeKnown = mode % 3 == 1;
    return file;
}

// Every report of a ranking, as the front ends ask them. JSON is promised
// valid UTF-8 whatever the name and texts hold.
inline void Report(std::string_view name, const Ranking& r) {
    (void)Unsure(r);
    (void)LooksPlain(r);
    (void)FileLine(name, r);
    (void)CandidatesText(r);
    for (std::size_t i = 0; i < r.Candidates.size(); ++i) {
        (void)Confidence(r, i);
        (void)Offered(r.Candidates[i]);
        if (!IsUtf8(CandidateJsonMembers(r, i)))
            std::abort();
    }
    if (!IsUtf8(FileJson(name, r)) || !IsUtf8(FileJson(name, r, name)))
        std::abort();
}

// A setting of the 510, from a word.
inline Setting SettingOf(std::uint16_t word) {
    return Setting::OfIndex(word % Setting::Count);
}

// A ranking as RankSettings promises one: either CannotTell and nothing
// else, or one to five candidates of distinct settings, best first, and
// their witnesses. Its texts are whatever the bytes say, as a signature
// database's names may be.
inline Ranking FuzzedRanking(Reader& in) {
    Ranking r;
    const std::uint8_t shape = in.Byte();
    if (shape % 8 == 0) {
        r.CannotTell = in.Text(40);
        if (r.CannotTell.empty())
            r.CannotTell = "too few bytes";
        return r;
    }
    const std::size_t count = 1 + shape % 5;
    double score = static_cast<double>(in.Word()) - 2000;
    std::vector<bool> taken(Setting::Count);
    for (std::size_t i = 0; i < count; ++i) {
        Setting s = SettingOf(in.Word());
        while (taken[s.Index()])
            s = Setting::OfIndex((s.Index() + 1) % Setting::Count);
        taken[s.Index()] = true;
        Candidate c;
        static_cast<Setting&>(c) = s;
        c.Kind = in.Text(24);
        c.Why = in.Text(48);
        c.Score = score;
        r.Candidates.push_back(std::move(c));
        score -= static_cast<double>(in.Byte()) * (shape & 0x80 ? 8 : 0.25);
    }
    r.Margin = count > 1 ? r.Candidates[0].Score - r.Candidates[1].Score : 0;
    if (shape & 0x40)
        r.Margin = std::min(r.Margin, static_cast<double>(in.Byte()) / 4);
    r.Fit = static_cast<double>(in.Byte()) / 128;
    const std::size_t witnesses = 1 + in.Byte() % 5;
    for (std::size_t i = 0; i < witnesses; ++i) {
        const std::uint8_t flags = in.Byte();
        // Any witness, the rivals' too, whose refusal the verdict words alone.
        const auto id = static_cast<WitnessId>((flags >> 2) % 6);
        r.Witnesses.push_back({id, (flags & 1) != 0, (flags & 2) != 0, in.Text(32)});
    }
    return r;
}

} // namespace fuzzed

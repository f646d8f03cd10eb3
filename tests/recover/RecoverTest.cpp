// recover's ranking without libmagic, as the browser page builds it: its own
// signatures and the byte model must name the settings alone.
#include "recover/Recover.h"
#include "recover/Report.h"
#include "recover/Verdict.h"
#include "recover/Witnesses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace varnholt::recover;

namespace {

const std::string Prose =
    "It was the best of times, it was the worst of times, it was the age of wisdom, it was "
    "the age of foolishness, it was the epoch of belief, it was the epoch of incredulity, it "
    "was the season of Light, it was the season of Darkness, it was the spring of hope.\n";

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

std::vector<std::uint8_t> Utf16LE(const std::string& ascii) {
    std::vector<std::uint8_t> out;
    for (const char c : ascii) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(0);
    }
    return out;
}

std::vector<std::uint8_t> Encipher(std::vector<std::uint8_t> data, bool level1, int shift) {
    for (std::size_t k = 0; level1 && k + 1 < data.size(); k += 2)
        std::swap(data[k], data[k + 1]);
    for (auto& b : data)
        b = static_cast<std::uint8_t>(b + shift);
    return data;
}

struct Case {
    const char* Name;
    std::vector<std::uint8_t> Plain;
    const char* Kind;
};

TEST(RecoverWithoutLibmagic, NamesTheExactSettings) {
    const std::string member = "notes.txt/      0           0     0     100644  " +
                               std::to_string(Prose.size()) + "       `\n";
    const std::vector<Case> cases = {
        {"ASCII text", Bytes(Prose + Prose), "ASCII text"},
        {"UTF-16 without BOM", Utf16LE(Prose + Prose), "UTF-16LE text"},
        {"ar archive", Bytes("!<arch>\n" + member + Prose), "ar archive"},
    };
    std::mt19937 random(7);
    for (const Case& c : cases) {
        for (const bool level1 : {false, true}) {
            const int shift = static_cast<int>(random() % 255);
            SCOPED_TRACE(std::string(c.Name) + (level1 ? ", Level 1" : "") + ", shift " +
                         std::to_string(shift));
            const Ranking r = RankSettings(FileSample::Whole(Encipher(c.Plain, level1, shift)), 5);
            ASSERT_EQ(r.CannotTell, "");
            EXPECT_EQ(r.Candidates[0].Level1, level1);
            EXPECT_EQ(r.Candidates[0].Shift, shift);
            EXPECT_EQ(r.Candidates[0].Kind, c.Kind);
            EXPECT_GT(r.Margin, 0);
        }
    }
}

TEST(RecoverWithoutLibmagic, CannotTellConstantTinyOrRandomData) {
    std::mt19937 random(3);
    std::vector<std::uint8_t> noise(20000);
    for (auto& b : noise)
        b = static_cast<std::uint8_t>(random());
    const std::vector<std::pair<std::vector<std::uint8_t>, const char*>> cases = {
        {std::vector<std::uint8_t>(40000, 0), "one value"},
        {std::vector<std::uint8_t>(5000, 0x41), "one value"},
        {Bytes("abc"), "too few bytes"},
        {noise, "no setting gives plausible data"},
    };
    for (const auto& [data, reason] : cases) {
        const Ranking r = RankSettings(FileSample::Whole(data), 5);
        EXPECT_NE(r.CannotTell.find(reason), std::string::npos) << r.CannotTell;
        EXPECT_TRUE(r.Candidates.empty());
    }
}

// A signature database that knows one magic, and counts what it is asked.
class StubRecognizer : public Recognizer {
  public:
    StubRecognizer(std::string magic, std::string kind)
        : Magic_(std::move(magic)), Kind_(std::move(kind)) {}
    std::optional<Recognition> Recognize(std::span<const std::uint8_t> plain) override {
        ++Asked;
        if (plain.size() < Magic_.size() ||
            !std::equal(Magic_.begin(), Magic_.end(), plain.begin()))
            return std::nullopt;
        return Recognition{Kind_, "stub: " + Kind_, static_cast<int>(8 * Magic_.size())};
    }
    int Asked = 0;

  private:
    std::string Magic_, Kind_;
};

// Binary data of a kind recover has no check of, and a short script: the
// signature database is asked behind a best that is none of recover's own
// kinds, names the reading it knows, and its match alone never makes the
// reading sure: binary data needs a checked structure, and a margin that
// rests on the match is no margin.
TEST(RecoverWithARecognizer, IsAskedAndNamesWhatOnlyItKnowsButMakesNothingSure) {
    std::vector<std::uint8_t> table = Bytes(std::string("\x20\x07\x17\x09LOCALE", 10));
    for (std::uint32_t i = 0; i < 900; ++i)
        table.insert(table.end(),
                     {static_cast<std::uint8_t>(i * 3), static_cast<std::uint8_t>(i >> 6),
                      static_cast<std::uint8_t>(i % 5), static_cast<std::uint8_t>(0x20 + i % 40)});
    struct Known {
        const char* Name;
        std::vector<std::uint8_t> Plain;
        std::string Magic;
        const char* Kind;
    };
    const std::vector<Known> cases = {
        {"a table", table, std::string("\x20\x07\x17\x09LOCALE", 10), "locale file"},
        {"a short script", Bytes("#!/bin/sh\nexec true\n"), "#!/bin/sh\n", "shell script"},
    };
    for (const Known& c : cases) {
        for (const auto& [level1, shift] : {std::pair{false, 60}, std::pair{true, 200}}) {
            SCOPED_TRACE(std::string(c.Name) + (level1 ? ", Level 1" : "") + ", shift " +
                         std::to_string(shift));
            StubRecognizer stub(c.Magic, c.Kind);
            const Ranking r =
                RankSettings(FileSample::Whole(Encipher(c.Plain, level1, shift)), 5, &stub);
            EXPECT_GT(stub.Asked, 0);
            ASSERT_EQ(r.CannotTell, "");
            EXPECT_EQ(r.Candidates[0].Kind, c.Kind);
            EXPECT_EQ(r.Candidates[0].Level1, level1);
            EXPECT_EQ(r.Candidates[0].Shift, shift);
            EXPECT_NE(Unsure(r), "");
        }
    }
    // A magic of three bytes matches somewhere among the database's
    // thousands by chance: what it fixes pays for that, and names nothing
    // in data the model cannot tell.
    {
        StubRecognizer stub(std::string("\x20\x07\x17", 3), "three-byte kind");
        const Ranking r = RankSettings(FileSample::Whole(Encipher(table, false, 60)), 5, &stub);
        EXPECT_GT(stub.Asked, 0);
        EXPECT_TRUE(!r.CannotTell.empty() || r.Candidates[0].Kind != "three-byte kind");
    }
    // A margin that the match carries is no margin: clean text the match
    // names stays unsure unless the reading leads by 20 bits without it.
    const auto enciphered = Encipher(Bytes(Prose + Prose), false, 9);
    for (const auto& [matchBits, sure] : {std::pair{30.0, false}, std::pair{10.0, true}}) {
        SCOPED_TRACE(matchBits);
        Ranking ranking;
        ranking.Margin = 45;
        const BestReading best{{false, 9},
                               "shell script",
                               ByteClass::Code,
                               std::nullopt,
                               true,
                               matchBits,
                               false,
                               {},
                               0,
                               0};
        const Witness margin = AskWitnesses(FileSample::Whole(enciphered), best, ranking)[0];
        ASSERT_EQ(margin.Id, WitnessId::Margin);
        EXPECT_EQ(margin.Agrees, sure) << margin.Why;
    }
}

} // namespace

// recover's ranking without libmagic, as the browser page builds it: its own
// signatures and the byte model must name the settings alone.
#include "recover/Recover.h"

#include <gtest/gtest.h>

#include <cstdint>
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

} // namespace

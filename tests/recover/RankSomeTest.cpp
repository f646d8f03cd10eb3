// The ranking over a few settings, which the fuzz targets drive: it must
// name what the whole ranking names where the true setting is among them,
// and stay within the settings it was given where neither it nor the twins
// of a verified structure are.
#include "recover/Recover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace varnholt::recover;

namespace {

std::vector<std::uint8_t> Enciphered(std::string text, Setting s) {
    for (std::size_t k = 0; s.Level1 && k + 1 < text.size(); k += 2)
        std::swap(text[k], text[k + 1]);
    std::vector<std::uint8_t> out;
    for (const char c : text)
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) + s.Shift));
    return out;
}

bool Among(const std::vector<Setting>& settings, const Candidate& c) {
    return std::any_of(settings.begin(), settings.end(),
                       [&](Setting s) { return s.Index() == c.Index(); });
}

} // namespace

TEST(RankSomeSettings, AgreesWithTheWholeRankingAndKeepsToItsSettings) {
    std::string prose;
    for (int i = 0; i < 12; ++i)
        prose += "It was the best of times, it was the worst of times, line " + std::to_string(i) +
                 ".\n";
    const std::string archive = "!<arch>\nnotes.txt/      0           0     0     100644  " +
                                std::to_string(prose.size()) + "       `\n" + prose;
    const Setting truth{true, 81};
    for (const std::string& plain : {prose, archive}) {
        SCOPED_TRACE(plain.substr(0, 8));
        const std::vector<std::uint8_t> file = Enciphered(plain, truth);
        const Ranking all = RankSettings(FileSample::Whole(file), 5);
        ASSERT_EQ(all.CannotTell, "");
        ASSERT_EQ(all.Candidates[0].Index(), truth.Index());

        struct Subset {
            const char* Name;
            std::vector<Setting> Settings;
        };
        const std::vector<Subset> subsets = {
            {"the truth, its twin and a stranger", {truth, truth.Swapped(), {false, 3}}},
            {"the truth and strangers without twins", {{false, 200}, truth, {true, 7}}},
            {"strangers only", {{false, 200}, {true, 7}, {true, 160}}},
        };
        for (const Subset& s : subsets) {
            SCOPED_TRACE(s.Name);
            const Ranking some = RankSomeSettings(FileSample::Whole(file), s.Settings, 5);
            for (const Candidate& c : some.Candidates)
                EXPECT_TRUE(Among(s.Settings, c));
            if (Among(s.Settings, all.Candidates[0])) {
                ASSERT_FALSE(some.Candidates.empty()) << some.CannotTell;
                EXPECT_EQ(some.Candidates[0].Index(), truth.Index());
                EXPECT_EQ(some.Candidates[0].Kind, all.Candidates[0].Kind);
            }
        }
        // One setting, even given twice, is nothing to rank against.
        for (const std::vector<Setting>& one :
             {std::vector<Setting>{truth}, std::vector<Setting>{truth, truth}})
            EXPECT_NE(RankSomeSettings(FileSample::Whole(file), one, 5).CannotTell, "");
    }
}

// The byte model's two ways to the same scores: the transform that scores
// every setting at once and the dot products of one setting.
#include "recover/ByteModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace varnholt::recover;

namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(ByteModel, EverySettingScoresAsItsOwnEvaluationInOneBlock) {
    // Within one block, a setting's whole-sample score is its block's best
    // class: CoarseAll (all settings through one transform) must give what
    // Evaluate (that setting's dot products) gives, to the last bit.
    std::mt19937 random(11);
    std::string prose;
    while (prose.size() < ModelBlockBytes)
        prose += "It was the best of times, it was the worst of times; \xC3\xA9t\xC3\xA9 \n";
    std::vector<std::uint8_t> noise(777), wide;
    for (auto& b : noise)
        b = static_cast<std::uint8_t>(random());
    for (const char c : prose.substr(0, 900)) {
        wide.push_back(static_cast<std::uint8_t>(c));
        wide.push_back(0);
    }
    const std::vector<std::vector<std::uint8_t>> samples = {
        Bytes(prose.substr(0, ModelBlockBytes)), // a whole block
        Bytes(prose.substr(0, 1001)),            // odd length
        wide,
        noise,
    };
    for (const auto& sample : samples) {
        SCOPED_TRACE(std::to_string(sample.size()) + " bytes");
        const ByteModel model(sample);
        // Double-byte text's bits come apart from the others'.
        std::vector<double> doubleByte;
        const std::vector<double> coarse = model.CoarseAll(&doubleByte);
        ASSERT_EQ(coarse.size(), 510u);
        ASSERT_EQ(doubleByte.size(), 510u);
        for (std::size_t k = 0; k < 510; ++k) {
            const bool level1 = k >= 255;
            const auto shift = static_cast<std::uint8_t>(k % 255);
            ASSERT_EQ(std::max({coarse[k], doubleByte[k], 0.0}), model.Evaluate(level1, shift).Bits)
                << "Level 1 " << level1 << ", shift " << int{shift};
        }
    }
}
} // namespace

#include "format/Transforms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>

using namespace varnholt;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> dist(0, 255);
    Bytes out(n);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(dist(gen));
    return out;
}

std::int32_t SumOf(std::string_view text) {
    return ComputePasswordSum({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

void Load(const Bytes& data) {
    BlockBuffer.fill(0);
    std::copy(data.begin(), data.end(), BlockBuffer.begin());
}

Bytes Block(std::size_t n) {
    return Bytes(BlockBuffer.begin(), BlockBuffer.begin() + n);
}

// The shift Level 2 applies for a password sum, observed on a zero block.
int ShiftFor(std::int32_t sum) {
    PasswordSum = sum;
    BlockBuffer.fill(0);
    SubstituteBlock();
    return BlockBuffer[0];
}

} // namespace

TEST(PasswordSum, AddsEachByteAsUnsigned) {
    EXPECT_EQ(SumOf(""), 0);
    EXPECT_EQ(SumOf("abc"), 97 + 98 + 99);
    // Bytes above 127 count as 128..255, never as negative chars.
    EXPECT_EQ(SumOf("\xE9\xFF"), 0xE9 + 0xFF);
}

TEST(Level2, ShiftIsTheSumModulo255AndStaysReduced) {
    struct Case {
        std::int32_t sum;
        int shift;
    } cases[] = {{0, 0}, {1, 1}, {254, 254}, {255, 0}, {256, 1}, {846, 81}, {255 * 1000 + 7, 7}};
    for (const Case& c : cases) {
        EXPECT_EQ(ShiftFor(c.sum), c.shift) << "sum " << c.sum;
        // The reduced value is kept, so every later block sees the same shift.
        EXPECT_EQ(PasswordSum, c.shift);
        BlockBuffer.fill(0);
        SubstituteBlock();
        EXPECT_EQ(BlockBuffer[1023], c.shift) << "second block, sum " << c.sum;
    }
}

TEST(Level2, InterchangeablePasswordsGiveTheSameShift) {
    // Rearranged characters, and sums differing by a multiple of 255.
    EXPECT_EQ(ShiftFor(SumOf("Varnholt")), ShiftFor(SumOf("tlohnraV")));
    EXPECT_EQ(ShiftFor(SumOf("")), ShiftFor(SumOf("\xFF")));
    EXPECT_EQ(ShiftFor(SumOf("a")), ShiftFor(SumOf("a\x80\x7F")));
    EXPECT_EQ(ShiftFor(SumOf("")), 0);
}

TEST(Level2, AddsAndSubtractsModulo256) {
    struct Case {
        std::int32_t sum;
        std::uint8_t plain, enciphered;
    } cases[] = {
        {1, 255, 0}, {1, 0, 1}, {1, 254, 255}, {254, 2, 0}, {254, 1, 255}, {0, 200, 200},
    };
    for (const Case& c : cases) {
        PasswordSum = c.sum;
        Load({c.plain});
        SubstituteBlock();
        EXPECT_EQ(BlockBuffer[0], c.enciphered) << "sum " << c.sum << " byte " << int(c.plain);
        PasswordSum = c.sum;
        UnsubstituteBlock();
        EXPECT_EQ(BlockBuffer[0], c.plain) << "sum " << c.sum << " byte " << int(c.plain);
    }
}

TEST(Level1, SwapsWholePairsAndLeavesAnOddLastByte) {
    struct Case {
        std::string plain, flipped;
    } cases[] = {{"", ""}, {"a", "a"}, {"ab", "ba"}, {"abc", "bac"}, {"abcd", "badc"}};
    for (const Case& c : cases) {
        Load(Bytes(c.plain.begin(), c.plain.end()));
        BlockBuffer[c.plain.size()] = 'Z'; // beyond the block: never touched
        FlipBlock(c.plain.size());
        EXPECT_EQ(std::string(BlockBuffer.begin(), BlockBuffer.begin() + c.plain.size()),
                  c.flipped);
        EXPECT_EQ(BlockBuffer[c.plain.size()], 'Z') << c.plain;
    }
}

TEST(Levels, BothLevelsRoundTripEveryBlockLength) {
    const Bytes data = RandomBytes(BlockSize, 7);
    const std::int32_t sum = SumOf("correct horse");
    for (std::size_t n = 0; n <= BlockSize; ++n) {
        const Bytes plain(data.begin(), data.begin() + n);
        Load(plain);
        PasswordSum = sum;
        FlipBlock(n);
        SubstituteBlock();
        const Bytes enciphered = Block(n);
        // What the file holds: a fresh buffer with only the n bytes read.
        Load(enciphered);
        PasswordSum = sum;
        UnsubstituteBlock();
        FlipBlock(n);
        ASSERT_EQ(Block(n), plain) << "length " << n;
        if (n >= 2) {
            ASSERT_NE(enciphered, plain) << "length " << n;
        }
    }
}

// The order of the levels serves large buffers; over any buffer cut into
// 1024-byte blocks it must give exactly the bytes of the block forms, in
// the block job's order, and undo them when deciphering.
TEST(OrderOfLevels, MatchesTheBlockFormsOverManyBlocks) {
    const Bytes data = RandomBytes(3 * BlockSize + 5, 11);
    const std::int32_t sums[] = {0, 846, 254, 255 * 7 + 3, -1000};
    for (const std::int32_t sum : sums) {
        for (const Levels levels : {Levels{true, false}, Levels{false, true}, Levels{true, true}}) {
            Bytes viaBlocks;
            for (std::size_t at = 0; at < data.size(); at += BlockSize) {
                const std::size_t n = std::min(BlockSize, data.size() - at);
                Load(Bytes(data.begin() + at, data.begin() + at + n));
                PasswordSum = sum;
                if (levels.Level1)
                    FlipBlock(n);
                if (levels.Level2)
                    SubstituteBlock();
                const Bytes block = Block(n);
                viaBlocks.insert(viaBlocks.end(), block.begin(), block.end());
            }
            Bytes viaSpan = data;
            TransformBlock(Direction::Encrypt, levels, ShiftOf(sum), viaSpan);
            EXPECT_EQ(viaSpan, viaBlocks) << "sum " << sum << " level 1 " << levels.Level1;

            TransformBlock(Direction::Decrypt, levels, ShiftOf(sum), viaSpan);
            EXPECT_EQ(viaSpan, data) << "sum " << sum << " level 1 " << levels.Level1;
        }
    }
}

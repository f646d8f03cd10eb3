#include "format/StreamTransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace varnholt;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The file fed in parts of the given lengths, then the rest,
// each through a buffer of exactly one byte more than the part.
Bytes Streamed(Direction direction, Levels levels, std::uint8_t shift, const Bytes& file,
               const std::vector<std::size_t>& parts) {
    StreamTransform stream(direction, levels, shift);
    Bytes out;
    std::size_t at = 0;
    const auto feed = [&](std::size_t n) {
        Bytes room(n + 1, 0xEE);
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(at), n, room.begin());
        const std::size_t finished = stream.Feed(room, n);
        out.insert(out.end(), room.begin(), room.begin() + static_cast<std::ptrdiff_t>(finished));
        at += n;
    };
    for (const std::size_t part : parts)
        feed(std::min(part, file.size() - at));
    feed(file.size() - at);
    Bytes last(1, 0xEE);
    out.insert(out.end(), last.begin(),
               last.begin() + static_cast<std::ptrdiff_t>(stream.Finish(last)));
    return out;
}

Bytes Whole(Direction direction, Levels levels, std::uint8_t shift, Bytes file) {
    TransformBlock(direction, levels, shift, file);
    return file;
}

} // namespace

// Cut anywhere, in parts of any length, odd ones included, the stream gives
// the bytes of the whole file in one transform: both directions, every mix of
// levels, files of odd and even length.
TEST(StreamTransform, PartsOfAnyLengthGiveTheWholeFilesBytes) {
    std::mt19937 random(29);
    const Levels mixes[] = {{true, false}, {false, true}, {true, true}, {false, false}};
    for (const std::size_t size : {0u, 1u, 2u, 3u, 7u, 64u, 1001u, 4096u, 65537u}) {
        Bytes file(size);
        for (auto& b : file)
            b = static_cast<std::uint8_t>(random());
        for (const Direction direction : {Direction::Encrypt, Direction::Decrypt}) {
            for (const Levels levels : mixes) {
                const Bytes expected = Whole(direction, levels, 81, file);
                for (int trial = 0; trial < 20; ++trial) {
                    // Small parts (0, 1, 2, 3 bytes) as often as large ones.
                    std::vector<std::size_t> parts;
                    for (std::size_t total = 0; total < size;) {
                        const std::size_t limit = trial % 2 ? 4 : size / 3 + 2;
                        parts.push_back(random() % limit);
                        total += parts.back();
                    }
                    EXPECT_EQ(Streamed(direction, levels, 81, file, parts), expected)
                        << size << " bytes, Level 1 " << levels.Level1 << ", Level 2 "
                        << levels.Level2 << ", trial " << trial;
                }
            }
        }
    }
}

TEST(StreamTransform, CutsThatSplitEveryPairOrNone) {
    const Bytes file = {1, 2, 3, 4, 5, 6, 7};
    const Levels both{true, true};
    const Bytes expected = Whole(Direction::Encrypt, both, 1, file);
    for (const std::vector<std::size_t>& parts : std::vector<std::vector<std::size_t>>{
             {1, 1, 1, 1, 1, 1, 1}, {1, 2, 2, 2}, {3, 3, 1}, {2, 2, 2, 1}, {7}, {0, 7, 0}})
        EXPECT_EQ(Streamed(Direction::Encrypt, both, 1, file, parts), expected);
    // Deciphered in other parts, the same stream comes back.
    EXPECT_EQ(Streamed(Direction::Decrypt, both, 1, expected, {1, 3, 3}), file);
}

// A part must leave room for the held byte; the stream says so instead of
// writing past the buffer.
TEST(StreamTransform, RefusesABufferWithoutRoom) {
    StreamTransform stream(Direction::Encrypt, {true, false}, 0);
    Bytes room(4);
    EXPECT_THROW(stream.Feed(room, 4), std::length_error);
    EXPECT_EQ(stream.Feed(room, 3), 2u);
    EXPECT_THROW(stream.Finish({}), std::length_error);
    EXPECT_EQ(stream.Finish(room), 1u);
    EXPECT_EQ(stream.Finish({}), 0u);
}

// The levels over a file that comes in parts of any length (a pipe, the
// browser's reads): the bytes that come out are exactly those the whole file
// would give in one TransformBlock.
#pragma once

#include "format/Transforms.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace varnholt {

// Level 1 exchanges the bytes of each pair, so a part that ends inside a pair
// holds its odd last byte back until the partner comes with the next part.
class StreamTransform {
  public:
    StreamTransform(Direction direction, Levels levels, std::uint8_t shift);
    StreamTransform(const StreamTransform&) = delete;
    StreamTransform& operator=(const StreamTransform&) = delete;
    ~StreamTransform();

    // The file's next count bytes at room's front, transformed in place after
    // the byte held from the part before; room must have one byte more than
    // count. Gives how many bytes at room's front are finished: count - 1,
    // count or count + 1.
    std::size_t Feed(std::span<std::uint8_t> room, std::size_t count);

    // The file's end: its odd last byte, if one is held, into room[0] (Level 2
    // still shifts it). Gives 0 or 1; room may be empty when nothing is held.
    std::size_t Finish(std::span<std::uint8_t> room);

  private:
    Direction Direction_;
    Levels Levels_;
    std::uint8_t Shift_;
    bool Holding_ = false;
    std::uint8_t Held_ = 0; // a byte of the file: cleared when it goes
};

} // namespace varnholt

#include "format/StreamTransform.h"

#include <cstring>
#include <stdexcept>

namespace varnholt {

StreamTransform::StreamTransform(Direction direction, Levels levels, std::uint8_t shift)
    : Direction_(direction), Levels_(levels), Shift_(shift) {}

StreamTransform::~StreamTransform() {
    volatile std::uint8_t* held = &Held_;
    *held = 0;
}

std::size_t StreamTransform::Feed(std::span<std::uint8_t> room, std::size_t count) {
    if (count >= room.size())
        throw std::length_error("StreamTransform::Feed: no room for the held byte");
    std::size_t have = count;
    if (Holding_) {
        // Rare (only after a part of odd length): one move, so the pairs of
        // the rest line up with the file's.
        std::memmove(room.data() + 1, room.data(), count);
        room[0] = Held_;
        Held_ = 0;
        Holding_ = false;
        ++have;
    }
    std::size_t finished = have;
    if (Levels_.Level1 && have % 2 != 0) {
        --finished;
        Held_ = room[finished];
        Holding_ = true;
    }
    TransformBlock(Direction_, Levels_, Shift_, room.first(finished));
    return finished;
}

std::size_t StreamTransform::Finish(std::span<std::uint8_t> room) {
    if (!Holding_)
        return 0;
    if (room.empty())
        throw std::length_error("StreamTransform::Finish: no room for the last byte");
    room[0] = Held_;
    Held_ = 0;
    Holding_ = false;
    TransformBlock(Direction_, Levels_, Shift_, room.first(1));
    return 1;
}

} // namespace varnholt

#include "recover/kinds/Read.h"

#include <array>

namespace varnholt::recover::kinds {

namespace {

constexpr std::array<std::uint32_t, 256> CrcTable() {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[n] = c;
    }
    return t;
}

constexpr std::array<std::uint32_t, 256> Table = CrcTable();

} // namespace

std::uint32_t Crc32(Bytes d, std::uint32_t crc) {
    crc = ~crc;
    for (const std::uint8_t b : d)
        crc = Table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

Match Findings::Make() const {
    Match m;
    m.Kind = kind_;
    m.Why = "signature of " + m.Kind + (offset_ ? " at offset " + std::to_string(offset_) : "") +
            notes_;
    m.FixedBits = fixed_ + (contradicted_ ? 0 : bits_);
    m.Cut = cut_ && !contradicted_;
    if (contradicted_)
        m.Check = Structure::Contradicted;
    else if (cut_ || short_ || agreed_ == 0)
        m.Check = Structure::Unchecked;
    else
        m.Check = Structure::Verified;
    if (m.Check == Structure::Verified)
        m.Payload = payload_;
    return m;
}

std::optional<Match> Entry::Ask(const View& v) const {
    if (!At(v.Head, Offset, Magic))
        return std::nullopt;
    Findings f(*this);
    if (!Fn(v, f))
        return std::nullopt;
    return f.Make();
}

} // namespace varnholt::recover::kinds

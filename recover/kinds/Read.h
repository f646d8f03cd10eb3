// What every structure check needs to read untrusted bytes: every read is
// bounds-checked, and a field read from outside the bytes is 0, so a check
// that forgets to ask Has() still reads nothing it should not.
#pragma once

#include "recover/kinds/Kind.h"

#include <algorithm>
#include <concepts>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace varnholt::recover::kinds {

// Magic with NUL bytes in it is written "..."sv, so its length is its own.
using namespace std::string_view_literals;

inline bool Has(Bytes d, std::uint64_t at, std::uint64_t n) {
    return at <= d.size() && n <= d.size() - at;
}

// An offset into the bytes, once Has() vouched for it: offsets are file
// offsets and stay 64-bit, the sample's index may be narrower (32-bit in the
// browser), and a checked offset fits it.
inline std::size_t Index(std::uint64_t at) {
    return static_cast<std::size_t>(at);
}

inline bool At(Bytes d, std::uint64_t at, std::string_view magic) {
    return Has(d, at, magic.size()) &&
           std::memcmp(d.data() + Index(at), magic.data(), magic.size()) == 0;
}

inline std::uint8_t U8(Bytes d, std::uint64_t at) {
    return Has(d, at, 1) ? d[Index(at)] : 0;
}

inline std::uint32_t Le16(Bytes d, std::uint64_t at) {
    return Has(d, at, 2) ? std::uint32_t{d[Index(at)]} | std::uint32_t{d[Index(at + 1)]} << 8 : 0;
}

inline std::uint32_t Be16(Bytes d, std::uint64_t at) {
    return Has(d, at, 2) ? std::uint32_t{d[Index(at)]} << 8 | std::uint32_t{d[Index(at + 1)]} : 0;
}

inline std::uint32_t Le32(Bytes d, std::uint64_t at) {
    return Has(d, at, 4) ? Le16(d, at) | Le16(d, at + 2) << 16 : 0;
}

inline std::uint32_t Be32(Bytes d, std::uint64_t at) {
    return Has(d, at, 4) ? Be16(d, at) << 16 | Be16(d, at + 2) : 0;
}

inline std::uint64_t Le64(Bytes d, std::uint64_t at) {
    return Has(d, at, 8) ? std::uint64_t{Le32(d, at)} | std::uint64_t{Le32(d, at + 4)} << 32 : 0;
}

inline std::uint64_t Be64(Bytes d, std::uint64_t at) {
    return Has(d, at, 8) ? std::uint64_t{Be32(d, at)} << 32 | std::uint64_t{Be32(d, at + 4)} : 0;
}

// A 16- or 32-bit field in the byte order a header declares.
inline std::uint32_t U16(Bytes d, std::uint64_t at, bool little) {
    return little ? Le16(d, at) : Be16(d, at);
}
inline std::uint32_t U32(Bytes d, std::uint64_t at, bool little) {
    return little ? Le32(d, at) : Be32(d, at);
}
inline std::uint64_t U64(Bytes d, std::uint64_t at, bool little) {
    return little ? Le64(d, at) : Be64(d, at);
}

inline std::string_view Text(Bytes d, std::uint64_t from, std::uint64_t to) {
    to = std::min<std::uint64_t>(to, d.size());
    from = std::min(from, to);
    return {reinterpret_cast<const char*>(d.data()) + Index(from), Index(to - from)};
}

// The bytes [offset, offset + n) of the whole file, where the view holds
// them: in the head, or in the tail.
inline std::optional<Bytes> Slice(const View& v, std::uint64_t offset, std::uint64_t n) {
    if (Has(v.Head, offset, n))
        return v.Head.subspan(Index(offset), Index(n));
    const std::uint64_t tailStart = v.FileSize - std::min<std::uint64_t>(v.FileSize, v.Tail.size());
    if (!v.Tail.empty() && offset >= tailStart && Has(v.Tail, offset - tailStart, n))
        return v.Tail.subspan(Index(offset - tailStart), Index(n));
    return std::nullopt;
}

// The file's last bytes as far as the view holds them.
inline Bytes End(const View& v) {
    return v.Whole() ? v.Head : v.Tail;
}

std::uint32_t Crc32(Bytes d, std::uint32_t crc = 0);

// "1 track", "3 tracks".
template <std::integral N> std::string Count(N n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// A byte of base64's alphabet, padding included.
inline bool Base64Byte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/' || c == '=';
}

// A line of text: printable ASCII, tab, and the letters of a code page; no
// other control character.
inline bool Printable(std::string_view s) {
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t') || c == 0x7F)
            return false;
    }
    return true;
}

// A four-character code (a chunk's, a box's or a brand's id): four bytes of
// printable ASCII, space included.
inline bool FourCC(Bytes d, std::uint64_t at) {
    for (std::uint64_t i = 0; i < 4; ++i)
        if (U8(d, at + i) < 0x20 || U8(d, at + i) > 0x7E)
            return false;
    return Has(d, at, 4);
}

// What a structure check found, as it goes: the first contradiction decides;
// otherwise the structure is verified once anything behind the magic agreed
// and nothing was out of the sample's reach that the check needed. Begun
// with its entry's name, magic and offset, which the match takes unless the
// check says otherwise.
class Findings {
  public:
    // Begun for every reading a magic matches: it copies nothing until it
    // makes its match.
    explicit Findings(const Entry& kind)
        : kind_(kind.Name), fixed_(kind.MagicBits()), offset_(kind.Offset) {}

    // The name of the variant found, where the magic names a family
    // ("Windows DLL (PE)" behind "MZ").
    void Name(std::string kind) {
        variant_ = std::move(kind);
        kind_ = variant_;
    }
    // Fields beyond the magic that the kind requires before it answers at
    // all: bits counted as for its magic, whatever its structure says.
    void Fixes(int bits) { fixed_ += bits; }
    // bits: what the agreeing fields fix beyond the magic, counted as a
    // reading that is not this kind would match them by chance (a byte that
    // must be 0xFF, a 16-bit field in a range of 18), and never more.
    void Agree(std::string what, int bits = 0) {
        ++agreed_;
        bits_ += bits;
        Note(std::move(what));
    }
    void Contradict(std::string what) {
        if (!contradicted_)
            Note(std::move(what));
        contradicted_ = true;
    }
    // The file ends before a field says it does: cut short, or not this kind.
    void Cut(std::string what) {
        if (!cut_)
            Note(std::move(what));
        cut_ = true;
    }
    void Short() { short_ = true; }
    // Data the fields frame: counted only where the structure verifies.
    void Payload(std::uint64_t from, std::uint64_t to) {
        if (from < to)
            payload_.push_back({from, to});
    }
    bool Contradicted() const { return contradicted_; }

    Match Make() const;

  private:
    void Note(std::string what) {
        if (!what.empty())
            notes_ += "; " + what;
    }
    std::string_view kind_;
    std::string variant_;
    int fixed_ = 0;
    std::uint64_t offset_ = 0;
    int agreed_ = 0, bits_ = 0;
    bool contradicted_ = false, cut_ = false, short_ = false;
    std::string notes_;
    std::vector<Range> payload_;
};

} // namespace varnholt::recover::kinds

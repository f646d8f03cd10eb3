// The kinds recover knows by their structure, asked directly: each finds its
// own kind, checks the fields behind its magic, and claims nothing of bytes
// that are not its kind.
#include "recover/kinds/Kind.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace varnholt::recover::kinds;

namespace {

using Data = std::vector<std::uint8_t>;

Data Of(std::string_view s) {
    return {s.begin(), s.end()};
}

// The first kind that claims the bytes, as recover asks them.
std::optional<Match> First(const View& v) {
    for (const Entry& e : All())
        if (auto m = e.Fn(v))
            return m;
    return std::nullopt;
}

View Whole(const Data& d) {
    return {d, {}, d.size()};
}

} // namespace

TEST(Kinds, EachMagicNamesItsKind) {
    struct Case {
        std::string Bytes;
        const char* Kind;
        int FixedBits;
    };
    using namespace std::string_literals;
    const std::string pad(300, 'x');
    const std::vector<Case> cases = {
        {"\x89PNG\r\n\x1A\n"s + pad, "PNG image", 64},
        {"%PDF-1.4\n" + pad, "PDF document", 56},
        {"\xFF\xD8\xFF\xE0"s + pad, "JPEG image", 28},
        {"GIF89a" + pad, "GIF image", 48},
        {"PK\x03\x04\x14\0\0\0\x08\0"s + pad, "ZIP archive", 48},
        {"\x1F\x8B\x08\0\0\0\0\0\0\x03"s + pad, "gzip data", 38},
        {"BZh91AY&SY" + pad, "bzip2 data", 72},
        {"\x7F"
         "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0\x3E\0\x01\0\0\0"s +
             pad,
         "ELF executable", 112},
        {pad.substr(0, 257) + "ustar" + pad, "tar archive", 40},
        {"RIFF\0\0\0\0AVI "s + pad, "AVI video", 64},
        {"!<arch>\ndebian-binary" + pad, "Debian package", 168},
        {"!<arch>\n" + pad, "ar archive", 64},
        {"OTTO" + pad, "OpenType font", 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Kind);
        const Data d = Of(c.Bytes);
        const auto m = First(Whole(d));
        ASSERT_TRUE(m);
        EXPECT_EQ(m->Kind, c.Kind);
        EXPECT_EQ(m->FixedBits, c.FixedBits);
    }
}

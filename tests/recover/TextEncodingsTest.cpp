// The encodings recover reads a deciphered sample in: the UTF-8 evidence
// must follow the strict decoder's verdicts, and a double-byte reading
// breaks only where no page reads on.
#include "recover/TextEncodings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace varnholt::recover;

namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(TextEncodings, Utf8EvidenceFollowsTheStrictDecoder) {
    struct Case {
        const char* Name;
        std::string Bytes;
        std::size_t Multibyte, Invalid, High;
    };
    const std::vector<Case> cases = {
        {"ASCII", "plain text, longer than eight bytes", 0, 0, 0},
        {"two bytes", "caf\xC3\xA9 au lait", 1, 0, 2},
        {"three bytes", "\xE2\x82\xAC 5", 1, 0, 3},
        {"four bytes", "\xF0\x9F\x98\x80!", 1, 0, 4},
        {"lone continuation", "a\x80z", 0, 1, 1},
        {"overlong three bytes", "\xE0\x80\xAFzz", 0, 3, 3},
        {"surrogate", "\xED\xA0\x80zz", 0, 3, 3},
        {"C0 lead", "\xC0\xAFzz", 0, 2, 2},
        {"lead without continuation", "\xC3z more text", 0, 1, 1},
        {"cut off at the end", "text \xE2\x82", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Utf8Evidence e = CheckUtf8(Bytes(c.Bytes));
        EXPECT_EQ(e.Multibyte, c.Multibyte);
        EXPECT_EQ(e.Invalid, c.Invalid);
        EXPECT_EQ(e.High, c.High);
    }
}

TEST(TextEncodings, ADoubleByteReadingBreaksWhereNoPageReadsOn) {
    struct Case {
        const char* Name;
        std::string Bytes;
        std::size_t Break, Characters;
        bool Text;
    };
    const std::vector<Case> cases = {
        {"ASCII is no double-byte text", "plain", NoBreak, 0, false},
        {"Shift-JIS", "\x82\xA0\x82\xA2 ok", NoBreak, 2, true},
        {"GBK where Shift-JIS breaks", "\xFD\xA1\xFD\xA1", NoBreak, 2, true},
        {"a lead without a trail", "\x82\xA0 \xFD z", 3, 0, false},
        {"a character cut by the end", "ok \x82", NoBreak, 1, true},
        {"a piece that starts on a trail", "\xA0\x82\xA0", NoBreak, 1, true},
        {"no page at all", "\x80\x80\x80", 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const DoubleByteReading r = ReadDoubleByte(Bytes(c.Bytes));
        EXPECT_EQ(r.Break, c.Break);
        EXPECT_EQ(r.Characters, c.Characters);
        EXPECT_EQ(IsDoubleByteText(Bytes(c.Bytes)), c.Text);
    }
}

} // namespace

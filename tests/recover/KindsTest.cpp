// The kinds recover knows by their structure, asked directly: each finds its
// own kind, checks the fields behind its magic, and claims nothing of bytes
// that are not its kind.
#include "recover/kinds/Kind.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace varnholt::recover::kinds;
using namespace std::string_literals;

namespace {

using Data = std::vector<std::uint8_t>;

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

// A file written field by field.
struct Buf {
    Data d;
    Buf& s(std::string_view x) {
        d.insert(d.end(), x.begin(), x.end());
        return *this;
    }
    Buf& le(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i)
            d.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    Buf& be(std::uint64_t v, int n) {
        for (int i = n; i-- > 0;)
            d.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    Buf& fill(std::size_t n, std::uint8_t b = 0) {
        d.insert(d.end(), n, b);
        return *this;
    }
    Buf& to(std::size_t size, std::uint8_t b = 0) { return fill(size - d.size(), b); }
};

void PutLe(Data& d, std::size_t at, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i)
        d[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
void PutBe(Data& d, std::size_t at, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i)
        d[at + static_cast<std::size_t>(n - 1 - i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// BITMAPINFOHEADER of a bitmap whose pixels begin at offset and which is
// size bytes long.
Buf BitmapHeader(std::uint32_t size, std::uint32_t offset, std::int32_t w, std::int32_t h,
                 int depth, int compression, std::uint32_t image, std::uint32_t used) {
    Buf b;
    b.s("BM").le(size, 4).le(0, 4).le(offset, 4);
    b.le(40, 4).le(static_cast<std::uint32_t>(w), 4).le(static_cast<std::uint32_t>(h), 4);
    b.le(1, 2)
        .le(static_cast<std::uint64_t>(depth), 2)
        .le(static_cast<std::uint64_t>(compression), 4);
    b.le(image, 4).le(2835, 4).le(2835, 4).le(used, 4).le(0, 4);
    return b;
}

Data Bmp24() {
    return BitmapHeader(70, 54, 2, 2, 24, 0, 16, 0).fill(16, 0x7F).d;
}
Data BmpPalette() {
    return BitmapHeader(78, 70, 4, 2, 8, 0, 8, 4).fill(16, 0x40).fill(8, 2).d;
}
Data BmpRle8() {
    return BitmapHeader(72, 62, 4, 2, 8, 1, 10, 2)
        .fill(8, 0x40)
        .s("\x02\x01\x02\x01\0\0\x02\0\0\x01"s)
        .d;
}

Data DosProgram() {
    Buf b;
    b.s("MZ").le(132, 2).le(1, 2).le(0, 2).le(2, 2).le(0, 2).le(0xFFFF, 2).le(0, 2).le(0x100, 2);
    b.le(0, 2).le(0, 2).le(0, 2).le(0x1C, 2).le(0, 2).to(32).to(132, 0x90);
    return b.d;
}

Data PeProgram(std::uint32_t flags) {
    Buf b;
    b.s("MZ").le(0x90, 2).le(3, 2).le(0, 2).le(4, 2).to(24).le(0x40, 2).to(0x3C).le(0x80, 4);
    b.to(0x80, 0x90).s("PE\0\0"s).le(0x14C, 2).le(1, 2).le(0, 12).le(0xE0, 2).le(flags, 2);
    b.le(0x10B, 2).to(0x80 + 24 + 0xE0).s(".text\0\0\0"s).to(0x200);
    return b.d;
}

Data Compound() {
    Buf b;
    b.s("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1").fill(16).le(0x3E, 2).le(3, 2).le(0xFFFE, 2);
    b.le(9, 2).le(6, 2).fill(6).le(0, 4).le(1, 4).le(1, 4).le(0, 4).le(4096, 4);
    b.le(0xFFFFFFFE, 4).le(0, 4).le(0xFFFFFFFE, 4).le(0, 4).le(0, 4).to(512, 0xFF);
    // The FAT: itself, then the directory's one sector.
    b.le(0xFFFFFFFD, 4).le(0xFFFFFFFE, 4).to(1024, 0xFF);
    for (const char c : "Root Entry"s)
        b.le(static_cast<std::uint8_t>(c), 2);
    b.to(1024 + 0x40).le(22, 2).le(5, 1).to(1536);
    return b.d;
}

Data Zip() {
    Buf b;
    b.s("PK\x03\x04").le(20, 2).le(0, 2).le(0, 2).le(0, 4).le(0x3610A686, 4).le(2, 4).le(2, 4);
    b.le(5, 2).le(0, 2).s("a.txt").s("hi");
    b.s("PK\x01\x02").le(20, 2).le(20, 2).le(0, 2).le(0, 2).le(0, 4).le(0x3610A686, 4);
    b.le(2, 4).le(2, 4).le(5, 2).le(0, 2).le(0, 2).le(0, 2).le(0, 2).le(0, 4).le(0, 4).s("a.txt");
    b.s("PK\x05\x06").le(0, 2).le(0, 2).le(1, 2).le(1, 2).le(51, 4).le(37, 4).le(0, 2);
    return b.d;
}

Data Jpeg() {
    Buf b;
    b.s("\xFF\xD8\xFF\xE0\x00\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0"s);
    b.s("\xFF\xDB\x00\x43\x00"s).fill(64, 1);
    b.s("\xFF\xC0\x00\x11\x08\x00\x10\x00\x10\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01"s);
    b.s("\xFF\xDA\x00\x0C\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00"s).fill(20, 0x55);
    b.s("\xFF\xD9");
    return b.d;
}

Data Wav() {
    Buf b;
    b.s("RIFF").le(40, 4).s("WAVEfmt ").le(16, 4).le(1, 2).le(1, 2).le(8000, 4).le(8000, 4);
    b.le(1, 2).le(8, 2).s("data").le(4, 4).fill(4, 0x80);
    return b.d;
}

Data Avi() {
    Buf b;
    b.s("RIFF").le(92, 4).s("AVI LIST").le(68, 4).s("hdrlavih").le(56, 4).fill(56);
    b.s("LIST").le(4, 4).s("movi");
    return b.d;
}

Data MidiTrack() {
    return Buf()
        .s("MThd")
        .be(6, 4)
        .be(0, 2)
        .be(1, 2)
        .be(96, 2)
        .s("MTrk")
        .be(4, 4)
        .s("\x00\xFF\x2F\x00"s)
        .d;
}

Data Rmid() {
    const Data midi = MidiTrack();
    Buf b;
    b.s("RIFF").le(4 + 8 + midi.size(), 4).s("RMIDdata").le(midi.size(), 4);
    b.d.insert(b.d.end(), midi.begin(), midi.end());
    return b.d;
}

Data Cabinet() {
    Buf b;
    b.s("MSCF").le(0, 4).le(72, 4).le(0, 4).le(44, 4).le(0, 4).le(3, 1).le(1, 1).le(1, 2);
    b.le(1, 2).le(0, 2).le(0x1234, 2).le(0, 2);
    b.le(62, 4).le(1, 2).le(0, 2);                                        // the folder
    b.le(2, 4).le(0, 4).le(0, 2).le(0, 2).le(0, 2).le(0x20, 2).s("a\0"s); // the file
    b.le(0, 4).le(2, 2).le(2, 2).s("hi");                                 // its data
    return b.d;
}

struct Case {
    const char* Name;
    Data File;
    const char* Kind;
    int FixedBits;
    std::function<void(Data&)> Break; // one field made impossible
    std::size_t ShortHead;            // a head too short to check
};

std::vector<Case> Cases() {
    return {
        {"24-bit bitmap", Bmp24(), "BMP image", 40, [](Data& d) { PutLe(d, 2, 60, 4); }, 20},
        {"palette bitmap", BmpPalette(), "BMP image", 40, [](Data& d) { PutLe(d, 46, 300, 4); },
         20},
        {"RLE bitmap", BmpRle8(), "BMP image", 40, [](Data& d) { PutLe(d, 28, 24, 2); }, 20},
        {"DOS program", DosProgram(), "DOS executable", 16, [](Data& d) { PutLe(d, 2, 600, 2); },
         20},
        {"PE program", PeProgram(0x102), "Windows program (PE)", 64,
         [](Data& d) { PutLe(d, 0x86, 0, 2); }, 0},
        {"PE DLL", PeProgram(0x2102), "Windows DLL (PE)", 64,
         [](Data& d) { PutLe(d, 0x84, 0x1234, 2); }, 0},
        {"compound document", Compound(), "Office document (OLE2: doc, xls, ppt, msi)", 64,
         [](Data& d) { PutLe(d, 0x1E, 10, 2); }, 100},
        {"ZIP archive", Zip(), "ZIP archive", 48, [](Data& d) { PutLe(d, 104, 90, 4); }, 20},
        {"JPEG image", Jpeg(), "JPEG image", 28, [](Data& d) { PutBe(d, 91, 0x12, 2); }, 4},
        {"WAV audio", Wav(), "WAV audio", 64, [](Data& d) { PutLe(d, 28, 9000, 4); }, 12},
        {"AVI video", Avi(), "AVI video", 64, [](Data& d) { PutLe(d, 4, 4, 4); }, 12},
        {"RIFF MIDI", Rmid(), "MIDI music (RIFF)", 64, [](Data& d) { d[23] = 'x'; }, 12},
        {"MIDI music", MidiTrack(), "MIDI music", 32, [](Data& d) { PutBe(d, 4, 7, 4); }, 10},
        {"cabinet", Cabinet(), "Microsoft cabinet", 32, [](Data& d) { PutLe(d, 8, 60, 4); }, 20},
    };
}

} // namespace

// The whole file verifies; so does a view that holds its start and its end
// apart; one impossible field contradicts it; a start too short to check
// leaves it unchecked, still of its kind.
TEST(Kinds, StructureBehindEachSignature) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.Name);
        const auto whole = First(Whole(c.File));
        ASSERT_TRUE(whole);
        EXPECT_EQ(whole->Kind, c.Kind);
        EXPECT_EQ(whole->FixedBits, c.FixedBits);
        EXPECT_EQ(whole->Check, Structure::Verified) << whole->Why;

        const std::size_t tail = std::min<std::size_t>(c.File.size(), 64);
        const Bytes all(c.File);
        const auto apart = First({all.first(c.File.size() - 1), all.last(tail), c.File.size()});
        ASSERT_TRUE(apart);
        EXPECT_EQ(apart->Check, Structure::Verified) << apart->Why;

        Data broken = c.File;
        c.Break(broken);
        const auto contradicted = First(Whole(broken));
        ASSERT_TRUE(contradicted);
        EXPECT_EQ(contradicted->Kind, c.Kind);
        EXPECT_EQ(contradicted->Check, Structure::Contradicted) << contradicted->Why;

        if (c.ShortHead) {
            const auto cut = First({all.first(c.ShortHead), {}, c.File.size()});
            ASSERT_TRUE(cut);
            EXPECT_EQ(cut->Check, Structure::Unchecked) << cut->Why;
        }
    }
}

// A file cut short: its fields say it goes on, which is no contradiction.
TEST(Kinds, ACutFileIsUncheckedNotContradicted) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.Name);
        Data cut = c.File;
        cut.resize(cut.size() * 3 / 4);
        const auto m = First(Whole(cut));
        if (!m)
            continue; // a kind that needs its end to be recognised at all
        EXPECT_NE(m->Check, Structure::Contradicted) << m->Why;
    }
}

TEST(Kinds, RandomBytesAreNoKind) {
    std::mt19937 random(28);
    for (int i = 0; i < 2000; ++i) {
        Data d(16 + random() % 2000);
        for (auto& b : d)
            b = static_cast<std::uint8_t>(random());
        const auto m = First(Whole(d));
        EXPECT_FALSE(m) << m->Kind << ": " << m->Why;
    }
}

TEST(Kinds, EachMagicNamesItsKind) {
    struct Magic {
        std::string Bytes;
        const char* Kind;
        int FixedBits;
    };
    const std::string pad(300, 'x');
    const std::vector<Magic> cases = {
        {"\x89PNG\r\n\x1A\n"s + pad, "PNG image", 64},
        {"%PDF-1.4\n" + pad, "PDF document", 56},
        {"GIF89a" + pad, "GIF image", 48},
        {"\x1F\x8B\x08\0\0\0\0\0\0\x03"s + pad, "gzip data", 38},
        {"BZh91AY&SY" + pad, "bzip2 data", 72},
        {"\x7F"
         "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0\x3E\0\x01\0\0\0"s +
             pad,
         "ELF executable", 112},
        {pad.substr(0, 257) + "ustar" + pad, "tar archive", 40},
        {"!<arch>\ndebian-binary" + pad, "Debian package", 168},
        {"!<arch>\n" + pad, "ar archive", 64},
        {"OTTO" + pad, "OpenType font", 32},
    };
    for (const Magic& c : cases) {
        SCOPED_TRACE(c.Kind);
        const Data d(c.Bytes.begin(), c.Bytes.end());
        const auto m = First(Whole(d));
        ASSERT_TRUE(m);
        EXPECT_EQ(m->Kind, c.Kind);
        EXPECT_EQ(m->FixedBits, c.FixedBits);
    }
}

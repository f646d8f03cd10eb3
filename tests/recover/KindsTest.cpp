// The kinds recover knows by their structure, asked directly: each finds its
// own kind, checks the fields behind its magic, and claims nothing of bytes
// that are not its kind.
#include "recover/kinds/Kind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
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

Data Of(std::string_view s) {
    return {s.begin(), s.end()};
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
    b.to(0x80, 0x90).s("PE\0\0"s).le(0x14C, 2).le(1, 2).fill(12).le(0xE0, 2).le(flags, 2);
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

// CRC-32 as PNG and ZIP use it, bit by bit.
std::uint32_t Crc(const Data& d, std::size_t from, std::size_t to) {
    std::uint32_t c = 0xFFFFFFFF;
    for (std::size_t i = from; i < to; ++i) {
        c ^= d[i];
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

Buf& Chunk(Buf& b, std::string_view type, std::string_view body) {
    b.be(body.size(), 4);
    const std::size_t from = b.d.size();
    b.s(type).s(body);
    return b.be(Crc(b.d, from, b.d.size()), 4);
}

Data Png() {
    Buf b;
    b.s("\x89PNG\r\n\x1A\n");
    Chunk(b, "IHDR", "\0\0\0\x01\0\0\0\x01\x08\0\0\0\0"s);
    Chunk(b, "IDAT", "\x78\x9C\x63\x60\0\0\0\x02\0\x01"s);
    return Chunk(b, "IEND", "").d;
}

Data Gif() {
    return Buf()
        .s("GIF89a\x01\0\x01\0\x80\0\0\0\0\0\xFF\xFF\xFF"s)
        .s("\x2C\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0\x3B"s)
        .d;
}

Data Tiff(bool little) {
    Buf b;
    const auto n = [&](std::uint64_t v, int size) -> Buf& {
        return little ? b.le(v, size) : b.be(v, size);
    };
    b.s(little ? "II" : "MM");
    n(42, 2);
    n(8, 4);
    n(3, 2);
    for (const std::uint64_t tag : {256, 257, 259}) {
        n(tag, 2);
        n(3, 2);
        n(1, 4);
        n(1, 2);
        n(0, 2);
    }
    n(0, 4);
    return b.fill(1, 0x80).d;
}

Data Tar() {
    Buf b;
    b.s("a.txt").to(100).s("0000644").to(108).s("0001750").to(116).s("0001750").to(124);
    b.s("00000000002").to(136).s("14712345670").to(148).fill(8, ' ').s("0").to(257);
    b.s("ustar\0"
        "00"s)
        .s("user")
        .to(512);
    std::uint64_t sum = 0;
    for (const std::uint8_t c : b.d)
        sum += c;
    char field[8];
    std::snprintf(field, sizeof field, "%06o", static_cast<unsigned>(sum));
    std::copy(field, field + 7, b.d.begin() + 148); // six digits, then NUL and space
    return b.s("hi").to(2048).d;
}

Data Ar() {
    return Buf().s("!<arch>\na.txt/").to(8 + 48, ' ').s("2").to(8 + 58, ' ').s("`\nhi").d;
}

Data Icon(char type) {
    Buf b;
    b.le(0, 2).le(static_cast<std::uint64_t>(type), 2).le(1, 2);
    b.le(1, 1).le(1, 1).le(0, 1).le(0, 1).le(1, 2).le(32, 2).le(48, 4).le(22, 4);
    b.le(40, 4).le(1, 4).le(2, 4).le(1, 2).le(32, 2).to(22 + 40).fill(8, 0x11);
    return b.d;
}

Data Pcx() {
    Buf b;
    b.s("\x0A\x05\x01\x08"s).le(0, 2).le(0, 2).le(3, 2).le(1, 2).le(72, 2).le(72, 2);
    b.fill(48).le(0, 1).le(1, 1).le(4, 2).le(1, 2).to(128);
    return b.s("\xC4\x11\xC4\x22\x0C"s).fill(768, 0x33).d;
}

Data Targa(bool rle) {
    Buf b;
    b.le(0, 1).le(0, 1).le(rle ? 10 : 2, 1).fill(5).le(0, 2).le(0, 2).le(2, 2).le(2, 2);
    b.le(24, 1).le(0, 1);
    if (!rle)
        return b.fill(12, 0x20).d;
    b.s("\x83\x20\x20\x20"s).fill(8).s("TRUEVISION-XFILE.\0"s);
    return b.d;
}

Data Dbase() {
    Buf b;
    b.le(0x03, 1).le(96, 1).le(5, 1).le(17, 1).le(2, 4).le(97, 2).le(9, 2).to(32);
    b.s("NAME").to(32 + 11).s("C").to(32 + 16).le(5, 1).to(64);
    b.s("AGE").to(64 + 11).s("N").to(64 + 16).le(3, 1).to(96).le(0x0D, 1);
    return b.s(" Alice 30 Bob   41\x1A").d;
}

Data Worksheet() {
    Buf b;
    b.s("\0\0\x02\0\x06\x04"s).le(6, 2).le(8, 2).le(0, 8);
    b.le(0x0D, 2).le(7, 2).le(0xFF, 1).le(0, 2).le(0, 2).le(42, 2);
    return b.le(1, 2).le(0, 2).d;
}

Data Metafile(bool placeable) {
    Buf b;
    if (placeable) {
        b.s("\xD7\xCD\xC6\x9A").le(0, 2).le(0, 2).le(0, 2).le(100, 2).le(100, 2).le(1440, 2);
        b.le(0, 4);
        std::uint32_t sum = 0;
        for (std::size_t i = 0; i < 20; i += 2)
            sum ^= b.d[i] | std::uint32_t{b.d[i + 1]} << 8;
        b.le(sum, 2);
    }
    b.le(1, 2).le(9, 2).le(0x300, 2).le(16, 4).le(0, 2).le(4, 4).le(0, 2);
    b.le(4, 4).le(0x103, 2).le(1, 2); // SetMapMode
    return b.le(3, 4).le(0, 2).d;
}

Data Shortcut() {
    Buf b;
    b.s("\x4C\0\0\0\x01\x14\x02\0\0\0\0\0\xC0\0\0\0\0\0\0\x46"s).le(3, 4).le(0x20, 4);
    b.fill(24).le(1234, 4).le(0, 4).le(1, 4).le(0, 2).to(0x4C);
    b.le(2, 2).le(0, 2);                        // an empty ID list
    return b.le(0x1C, 4).le(0x1C, 4).to(108).d; // the link info
}

Data Utf16(std::string_view s) {
    Buf b;
    b.s("\xFF\xFE");
    for (const char c : s)
        b.le(static_cast<std::uint8_t>(c), 2);
    return b.d;
}

const std::string RegistryBody =
    "\r\n\r\n[HKEY_CURRENT_USER\\Software\\Test]\r\n\"Name\"=\"Value\"\r\n";

const std::string IniBody = "; written by SETUP.EXE\r\n[boot]\r\nshell=Explorer.exe\r\n"
                            "mouse.drv=mouse.drv\r\n\r\n[Colors]\r\nWindow=255 255 255\r\n";

const std::string MailBody =
    "From: <hans@example.de>\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed;\r\n"
    "\tboundary=\"XYZ\"\r\n\r\nThis is a multi-part message.\r\n\r\n--XYZ\r\n"
    "Content-Type: text/plain\r\n\r\nHello\r\n--XYZ\r\nContent-Transfer-Encoding: base64\r\n"
    "\r\nAAAAAQIDAAAA\r\nAAAA\r\n--XYZ--\r\n";

Data Rtf() {
    return Buf().s("{\\rtf1\\ansi{\\fonttbl\\f0 Times;}\\f0 Hello \\{world\\}\\par}\r\n").d;
}

Data Pdf() {
    return Buf().s("%PDF-1.4\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n").d;
}

Data JavaClass() {
    return Buf().s("\xCA\xFE\xBA\xBE\0\0\0\x34\0\x03\x01\0\x01\x41\x07\0\x01\0\x21\0\x02\0\0"s).d;
}

Data Universal() {
    return Buf()
        .s("\xCA\xFE\xBA\xBE")
        .be(1, 4)
        .be(0x01000007, 4)
        .be(3, 4)
        .be(28, 4)
        .be(4, 4)
        .be(2, 4)
        .s("\xCF\xFA\xED\xFE")
        .d;
}

Data Elf() {
    Buf b;
    b.s("\x7F"
        "ELF\x02\x01\x01"s)
        .to(16)
        .le(3, 2)
        .le(0x3E, 2)
        .le(1, 4)
        .le(0, 8)
        .le(64, 8);
    b.le(0, 8).le(0, 4).le(64, 2).le(56, 2).le(1, 2).le(64, 2).le(0, 2).le(0, 2);
    return b.le(6, 4).to(120).d;
}

Data Sqlite() {
    Buf b;
    b.s("SQLite format 3\0"s).be(512, 2).le(1, 1).le(1, 1).le(0, 1).s("\x40\x20\x20");
    b.be(1, 4).be(2, 4).to(92).be(1, 4).be(3046000, 4);
    return b.to(1024).d;
}

Data Gzip() {
    return Buf()
        .s("\x1F\x8B\x08\x08\0\0\0\0\0\x03"
           "a.txt\0\x4B\x4C\x04\0"s)
        .be(0x9E83486D, 4)
        .le(2, 4)
        .d;
}

// Bits written most significant first, as bzip2 writes them.
struct Bits {
    Data d;
    int used = 8;
    Bits& put(std::uint64_t v, int n) {
        for (int i = n; i-- > 0;) {
            if (used == 8) {
                d.push_back(0);
                used = 0;
            }
            d.back() = static_cast<std::uint8_t>(d.back() | ((v >> i) & 1) << (7 - used++));
        }
        return *this;
    }
};

Data Bzip2() {
    Bits b;
    for (const char c : "BZh91AY&SY"s)
        b.put(static_cast<std::uint8_t>(c), 8);
    b.put(0x12345678, 32).put(0x5, 3).put(0x177245385090ull, 48).put(0xCAFEF00D, 32);
    return b.d;
}

Data Xz() {
    Buf b;
    b.s("\xFD"
        "7zXZ\0\0\x01"s);
    b.le(Crc(b.d, 6, 8), 4).s("\0\0\0\0\x11\x22\x33\x44"s);
    const std::size_t footer = b.d.size();
    b.le(0, 4).le(1, 4).s("\0\x01YZ"s);
    PutLe(b.d, footer, Crc(b.d, footer + 4, footer + 10), 4);
    return b.d;
}

Data SevenZip() {
    Buf b;
    b.s("7z\xBC\xAF\x27\x1C\0\x04"s).le(0, 4).le(0, 8).le(4, 8).le(0x1234, 4);
    PutLe(b.d, 8, Crc(b.d, 12, 32), 4);
    return b.s("\x01\x04\x06\0"s).d;
}

Data Rar4() {
    Buf b;
    b.s("Rar!\x1A\x07\0"s).le(0, 2).le(0x73, 1).le(0, 2).le(13, 2).fill(6);
    PutLe(b.d, 7, Crc(b.d, 9, 20) & 0xFFFF, 2);
    return b.s("\xC4\x3D\x7B\x00\x40\x07\x00"s).d;
}

Data Rar5() {
    Buf b;
    b.s("Rar!\x1A\x07\x01\0"s).le(0, 4).s("\x03\x01\x00\x00"s);
    PutLe(b.d, 8, Crc(b.d, 12, 16), 4);
    return b.s("\x1D\x77\x56\x51\x03\x05\x04\x00"s).d;
}

Data Zstd() {
    return Buf().s("\x28\xB5\x2F\xFD\x20\x02\x11\0\0hi"s).d;
}

std::uint32_t OggCrc(const Data& d) {
    std::uint32_t c = 0;
    for (const std::uint8_t b : d) {
        c ^= std::uint32_t{b} << 24;
        for (int k = 0; k < 8; ++k)
            c = (c << 1) ^ (0x04C11DB7u & (0u - (c >> 31)));
    }
    return c;
}

Data Ogg() {
    Buf b;
    b.s("OggS\0\x02"s).le(0, 8).le(1234, 4).le(0, 4).le(0, 4).le(1, 1).le(30, 1);
    b.s("\x01vorbis").to(58, 0x11);
    PutLe(b.d, 22, OggCrc(b.d), 4);
    return b.d;
}

Data Flac() {
    Buf b;
    b.s("fLaC\x80\0\0\x22"s).be(4096, 2).be(4096, 2).be(0, 3).be(0, 3);
    b.s("\x0A\xC4\x42\xF0\0\0\0\0"s).fill(16);
    return b.s("\xFF\xF8\x69\x18\0\0").d;
}

Data Mp4() {
    Buf b;
    b.be(20, 4).s("ftypisom").be(0x200, 4).s("isom").be(8, 4).s("free");
    return b.be(16, 4).s("mdat").fill(8, 0x42).d;
}

Data Woff() {
    Buf b;
    b.s("wOFF").be(0x10000, 4).be(68, 4).be(1, 2).be(0, 2).to(44);
    return b.s("cmap").be(64, 4).be(4, 4).be(4, 4).be(0, 4).fill(4, 1).d;
}

Data TrueType() {
    Buf b;
    b.s("\0\x01\0\0"s).be(2, 2).be(32, 2).be(1, 2).be(0, 2);
    b.s("cmap").be(0, 4).be(44, 4).be(4, 4).s("head").be(0, 4).be(48, 4).be(4, 4);
    return b.fill(8, 1).d;
}

Data Wasm() {
    return Buf().s("\0asm\x01\0\0\0\x01\x04\x01\x60\0\0"s).d;
}

Data Catalog() {
    Buf b;
    b.s("\xDE\x12\x04\x95").le(0, 4).le(1, 4).le(28, 4).le(36, 4).le(0, 4).le(44, 4);
    return b.le(0, 4).le(44, 4).le(5, 4).le(45, 4).s("\0hello\0"s).d;
}

Data TimeZone() {
    Buf b;
    b.s("TZif").to(20).be(1, 4).be(1, 4).be(0, 4).be(0, 4).be(1, 4).be(4, 4);
    return b.be(0, 4).le(0, 1).le(0, 1).s("UTC\0"s).le(0, 1).le(0, 1).d;
}

Data Debian() {
    return Buf()
        .s("!<arch>\ndebian-binary   ")
        .to(8 + 48, ' ')
        .s("4")
        .to(8 + 58, ' ')
        .s("`\n2.0\n")
        .d;
}

Data Mod() {
    Buf b;
    b.s("song").to(20).s("beep").to(42).be(2, 2).le(0, 1).le(64, 1).be(0, 2).be(1, 2).to(950);
    return b.le(1, 1).le(127, 1).to(1080).s("M.K.").fill(1024).fill(4, 0x10).d;
}

Data S3m() {
    Buf b;
    b.s("song").to(28).le(0x1A, 1).le(16, 1).to(32).le(2, 2).le(1, 2).le(1, 2).le(0, 2);
    b.le(0x1320, 2).le(2, 2).s("SCRM").to(0x60).le(0, 1).le(255, 1).le(7, 2).le(12, 2).to(0x70);
    b.le(1, 1).to(0x70 + 0x4C).s("SCRS").to(0xC0);
    return b.le(2, 2).le(0, 2).d;
}

Data Xm() {
    Buf b;
    b.s("Extended Module: song").to(37).le(0x1A, 1).s("tracker").to(58).le(0x104, 2).le(276, 4);
    b.le(1, 2).le(0, 2).le(4, 2).le(1, 2).le(0, 2).le(1, 2).le(6, 2).le(125, 2).to(336);
    return b.le(9, 4).le(0, 1).le(64, 2).le(0, 2).d;
}

Data It() {
    Buf b;
    b.s("IMPMsong").to(0x20).le(2, 2).le(0, 2).le(1, 2).le(1, 2).le(0x214, 2).le(0x214, 2);
    b.to(0xC0).le(0, 1).le(255, 1).le(0xD0, 4).le(0, 4).to(0xD0).s("IMPS");
    return b.to(0x120).d;
}

// A Type 1 font in segments: its text part, the encrypted binary part, the
// closing text and the end mark.
Data Type1() {
    const std::string head =
        "%!PS-AdobeFont-1.0: Test 001\n/FontName /Test def\ncurrentfile eexec\n";
    const std::string tail = "0000000000000000\ncleartomark\n";
    Buf b;
    b.le(0x80, 1).le(1, 1).le(head.size(), 4).s(head);
    b.le(0x80, 1).le(2, 1).le(40, 4).fill(40, 0xA7);
    b.le(0x80, 1).le(1, 1).le(tail.size(), 4).s(tail);
    return b.le(0x80, 1).le(3, 1).d;
}

// An X cursor of two images, 2x2 and 1x1.
Data XCursor() {
    constexpr std::uint64_t Image = 0xFFFD0002;
    Buf b;
    b.s("Xcur").le(16, 4).le(0x10000, 4).le(2, 4);
    b.le(Image, 4).le(2, 4).le(40, 4).le(Image, 4).le(1, 4).le(92, 4);
    b.le(36, 4).le(Image, 4).le(2, 4).le(1, 4).le(2, 4).le(2, 4).fill(12).fill(16, 0xFF);
    b.le(36, 4).le(Image, 4).le(1, 4).le(1, 4).le(1, 4).le(1, 4).fill(12).fill(4, 0xFF);
    return b.d;
}

// A compiled terminfo entry: names, three booleans, two numbers, three
// strings (one absent) and their table, which ends the file.
Data Terminfo() {
    Buf b;
    b.le(0x011A, 2).le(6, 2).le(3, 2).le(2, 2).le(3, 2).le(8, 2).s("ab|cd").fill(1);
    b.le(0, 1).le(1, 1).le(0, 1).fill(1).le(80, 2).le(0xFFFF, 2);
    b.le(0, 2).le(0xFFFF, 2).le(4, 2).s("\x1B[H").fill(1).s("\x07").fill(3);
    return b.d;
}

// A certificate's first bytes in DER, its body padding out the lengths.
Data DerCertificate() {
    Buf b;
    b.le(0x30, 1).le(0x82, 1).be(60, 2).le(0x30, 1).le(0x82, 1).be(40, 2);
    b.s("\xA0\x03\x02\x01\x02\x02\x01\x07").to(48, 0x31);
    return b.to(64, 0x55).d;
}

// A typelib's header, its tables inside the file.
Data Typelib() {
    Buf b;
    b.s(std::string_view("GOBJ\nMETADATA\r\n\x1A", 16)).le(4, 1).le(0, 1).le(0, 2);
    b.le(3, 2).le(3, 2).le(60, 4).le(0, 4).le(80, 4).le(0, 4).le(120, 4);
    return b.to(120, 0x11).d;
}

// LLVM bitcode of two top-level blocks, an identification and a module.
Data Bitcode() {
    Buf b;
    b.s("BC\xC0\xDE").le(1 | 13 << 2 | 5 << 10, 4).le(2, 4).fill(8, 0x35);
    return b.le(1 | 8 << 2 | 3 << 10, 4).le(3, 4).fill(12, 0x81).d;
}

// A cpio archive of one file and its trailer, padded to a block.
Data Cpio() {
    const auto member = [](Buf& b, std::string_view name, std::string_view data) {
        b.s("070701");
        char field[9];
        for (const std::size_t v :
             {std::size_t{1}, std::size_t{0100644}, std::size_t{0}, std::size_t{0}, std::size_t{1},
              std::size_t{0}, data.size(), std::size_t{0}, std::size_t{0}, std::size_t{0},
              std::size_t{0}, name.size() + 1, std::size_t{0}}) {
            std::snprintf(field, sizeof field, "%08zX", v);
            b.s(field);
        }
        b.s(name).fill(1).to((b.d.size() + 3) & ~std::size_t{3});
        b.s(data).to((b.d.size() + 3) & ~std::size_t{3});
    };
    Buf b;
    member(b, "notes.txt", "some notes\n");
    member(b, "TRAILER!!!", "");
    return b.to(512).d;
}

// A Free Pascal unit's header of 40 bytes and the entries it counts.
Data PascalUnit() {
    Buf b;
    b.s("PPU207").le(0xC102, 2).le(8, 2).le(26, 2).le(0x3080, 4).le(24, 4);
    return b.to(40, 0x5A).fill(24, 0x01).d;
}

struct Case {
    const char* Name;
    Data File;
    const char* Kind;
    int FixedBits;
    std::function<void(Data&)> Break; // one field made impossible
    std::size_t ShortHead;            // a head too short to check
    bool Weak = false;                // little magic: a broken field says only "not this kind"
};

std::vector<Case> Cases() {
    return {
        {"24-bit bitmap", Bmp24(), "BMP image", 56, [](Data& d) { PutLe(d, 2, 40, 4); }, 20},
        {"24-bit bitmap, its reserved bytes set", Bmp24(), "BMP image", 56,
         [](Data& d) { PutLe(d, 6, 1, 4); }, 0},
        {"palette bitmap", BmpPalette(), "BMP image", 56, [](Data& d) { PutLe(d, 46, 300, 4); },
         20},
        {"RLE bitmap", BmpRle8(), "BMP image", 56, [](Data& d) { PutLe(d, 28, 24, 2); }, 20},
        {"DOS program", DosProgram(), "DOS executable", 36, [](Data& d) { PutLe(d, 2, 600, 2); },
         20},
        {"PE program", PeProgram(0x102), "Windows program (PE)", 64,
         [](Data& d) { PutLe(d, 0x86, 0, 2); }, 0},
        {"PE DLL", PeProgram(0x2102), "Windows DLL (PE)", 64,
         [](Data& d) { PutLe(d, 0x84, 0x1234, 2); }, 0},
        {"compound document", Compound(), "Office document (OLE2: doc, xls, ppt, msi)", 64,
         [](Data& d) { PutLe(d, 0x1E, 10, 2); }, 100},
        {"ZIP archive", Zip(), "ZIP archive", 80, [](Data& d) { PutLe(d, 104, 90, 4); }, 20},
        {"JPEG image", Jpeg(), "JPEG image", 68, [](Data& d) { PutBe(d, 91, 0x12, 2); }, 4},
        {"WAV audio", Wav(), "WAV audio", 96, [](Data& d) { PutLe(d, 28, 9000, 4); }, 12},
        {"WAV audio, a RIFF size below its header", Wav(), "WAV audio", 96,
         [](Data& d) { PutLe(d, 4, 12, 4); }, 0},
        {"AVI video", Avi(), "AVI video", 144, [](Data& d) { PutLe(d, 4, 4, 4); }, 12},
        {"RIFF MIDI", Rmid(), "MIDI music (RIFF)", 112, [](Data& d) { d[23] = 'x'; }, 12},
        {"MIDI music", MidiTrack(), "MIDI music", 96, [](Data& d) { PutBe(d, 4, 7, 4); }, 10},
        {"cabinet", Cabinet(), "Microsoft cabinet", 80, [](Data& d) { PutLe(d, 8, 60, 4); }, 20},
        {"PNG image", Png(), "PNG image", 64, [](Data& d) { d[20] ^= 1; }, 20},
        {"GIF image", Gif(), "GIF image", 48, [](Data& d) { PutLe(d, 6, 0, 2); }, 10},
        {"little-endian TIFF", Tiff(true), "TIFF image", 58, [](Data& d) { PutLe(d, 22, 255, 2); },
         6},
        {"big-endian TIFF", Tiff(false), "TIFF image", 58, [](Data& d) { PutBe(d, 22, 255, 2); },
         6},
        {"tar archive", Tar(), "tar archive", 40, [](Data& d) { d[0] = 'b'; }, 300},
        {"ar archive", Ar(), "ar archive", 64, [](Data& d) { d[8 + 58] = 'x'; }, 30},
        {"icon", Icon(1), "Windows icon", 68, [](Data& d) { PutLe(d, 18, 2, 4); }, 6, true},
        {"cursor", Icon(2), "Windows cursor", 68, [](Data& d) { PutLe(d, 14, 8, 4); }, 6, true},
        {"PEM certificate",
         Of("-----BEGIN CERTIFICATE-----\nMIIBszCCAVmgAwIBAgIUQ2VydGlmaWNhdGUgZm9yIHRlc3Rz\n"
            "MAoGCCqGSM49BAMCMA8xDTALBgNVBAMMBHRlc3QwHhcNMjYxMjE3\n-----END CERTIFICATE-----\n"),
         "armoured text (PEM or OpenPGP)", 88 + 88, [](Data& d) { d[40] = '!'; }, 0, true},
        {"netpbm grey map",
         Of("P5\n# 4 by 3\n4 3\n255\n\x10\x20\x30\x40\x50\x60\x70\x80\x90\xA0\xB0\xC0"),
         "netpbm grey map", 35 + 8, [](Data& d) { d[12] = '0'; }, 0, true},
        {"PCX image", Pcx(), "PCX image", 40, [](Data& d) { d[d.size() - 769] = 0x0D; }, 128, true},
        {"Targa image", Targa(false), "Targa image", 40, [](Data& d) { PutLe(d, 12, 3, 2); }, 0,
         true},
        {"run-length Targa image", Targa(true), "Targa image", 88,
         [](Data& d) { PutLe(d, 12, 0, 2); }, 0, true},
        {"MOD module", Mod(), "MOD music module", 32, [](Data& d) { d[950] = 0; }, 0},
        {"S3M module", S3m(), "S3M music module", 32, [](Data& d) { d[29] = 17; }, 0x62},
        {"XM module", Xm(), "XM music module", 136, [](Data& d) { PutLe(d, 60, 200, 4); }, 100},
        {"IT module", It(), "IT music module", 32, [](Data& d) { PutLe(d, 0xC2, 0xD4, 4); }, 0x80},
        {"bzip2 data", Bzip2(), "bzip2 data", 72, nullptr, 10},
        {"xz data", Xz(), "xz data", 48, [](Data& d) { d[8] ^= 1; }, 8},
        {"7-Zip archive", SevenZip(), "7-Zip archive", 48, [](Data& d) { d[20] = 8; }, 20},
        {"RAR 4 archive", Rar4(), "RAR archive", 48, [](Data& d) { d[10] = 1; }, 10},
        {"RAR 5 archive", Rar5(), "RAR archive", 48, [](Data& d) { d[15] = 1; }, 10},
        {"Zstandard data", Zstd(), "Zstandard data", 32, [](Data& d) { d[4] |= 8; }, 4},
        {"Ogg media", Ogg(), "Ogg media", 40, [](Data& d) { d[40] ^= 1; }, 20},
        {"FLAC audio", Flac(), "FLAC audio", 32, [](Data& d) { d[7] = 35; }, 30},
        {"MP4 media", Mp4(), "MP4/QuickTime media", 32, [](Data& d) { PutBe(d, 20, 4, 4); }, 10},
        {"WOFF font", Woff(), "WOFF font", 32, [](Data& d) { PutBe(d, 8, 60, 4); }, 10},
        {"TrueType font", TrueType(), "TrueType font", 72,
         [](Data& d) { std::copy_n("abcd", 4, d.begin() + 28); }, 12},
        {"WebAssembly module", Wasm(), "WebAssembly module", 32, [](Data& d) { d[4] = 2; }, 6},
        {"message catalog", Catalog(), "gettext message catalog", 96,
         [](Data& d) { PutLe(d, 32, 10, 4); }, 0},
        {"time zone data", TimeZone(), "time zone data", 96, [](Data& d) { PutBe(d, 40, 3, 4); },
         30},
        {"Python bytecode", Of("\xCB\x0D\r\n\0\0\0\0\x11\x22\x33\x44\x10\0\0\0\xE3\0\0\0"s),
         "Python bytecode", 46, [](Data& d) { d[16] = 0x64; }, 10},
        {"Debian package", Debian(), "Debian package", 168, [](Data& d) { d[70] = '1'; }, 40},
        {"dBASE table", Dbase(), "dBASE table", 32, [](Data& d) { PutLe(d, 10, 10, 2); }, 40, true},
        {"Lotus worksheet", Worksheet(), "Lotus 1-2-3 worksheet", 48,
         [](Data& d) { PutLe(d, 6, 0x1234, 2); }, 8},
        {"metafile", Metafile(false), "Windows metafile", 40, [](Data& d) { PutLe(d, 6, 8, 4); },
         0},
        {"placeable metafile", Metafile(true), "Windows metafile", 48, [](Data& d) { d[20] ^= 1; },
         20},
        {"shortcut", Shortcut(), "Windows shortcut", 160, [](Data& d) { PutLe(d, 60, 5, 4); }, 40},
        {"registry file", Of("REGEDIT4" + RegistryBody), "Windows registry file", 64,
         [](Data& d) { d[12] = 'X'; }, 10},
        {"UTF-16 registry file", Utf16("Windows Registry Editor Version 5.00" + RegistryBody),
         "Windows registry file", 592, [](Data& d) { d[90] = 1; }, 78},
        {"RTF document", Rtf(), "RTF document", 40, [](Data& d) { d[5] = '2'; }, 20},
        {"MIME mail", Of(MailBody), "MIME mail message", 136,
         [](Data& d) { *std::find(d.begin(), d.end(), 'Q') = '!'; }, 0, true},
        {"INI file", Of(IniBody), "Windows INI file", 120,
         [](Data& d) { *std::find(d.begin(), d.end(), '=') = ' '; }, 0, true},
        {"PDF document", Pdf(), "PDF document", 56, [](Data& d) { d[7] = 'x'; }, 10},
        {"PostScript document", Of("%!PS-Adobe-3.0\n%%Pages: 1\nshowpage\n"), "PostScript document",
         32, [](Data& d) { d[6] = 0; }, 8},
        {"Java class", JavaClass(), "Java class or Mach-O universal binary", 32,
         [](Data& d) { d[10] = 2; }, 9},
        {"Mach-O universal binary", Universal(), "Java class or Mach-O universal binary", 32,
         [](Data& d) { PutBe(d, 16, 4, 4); }, 0},
        {"ELF executable", Elf(), "ELF executable", 112, [](Data& d) { PutLe(d, 52, 60, 2); }, 40},
        {"SQLite database", Sqlite(), "SQLite database", 128, [](Data& d) { d[21] = 65; }, 50},
        {"gzip data", Gzip(), "gzip data", 38, [](Data& d) { d[16] = 0x07; }, 12},
        {"Type 1 font", Type1(), "PostScript Type 1 font (PFB)", 64,
         [](Data& d) { d[d.size() - 2 - 6 - 29] = 0x81; }, 30},
        {"X cursor", XCursor(), "X cursor", 112, [](Data& d) { PutLe(d, 96, 0x1234, 4); }, 30},
        {"compiled terminfo", Terminfo(), "compiled terminfo", 64, [](Data& d) { d[19] = 2; }, 20},
        {"DER certificate", DerCertificate(), "X.509 certificate (DER)", 88,
         [](Data& d) { PutBe(d, 6, 70, 2); }, 0},
        {"Free Pascal unit", PascalUnit(), "Free Pascal unit", 48,
         [](Data& d) { PutLe(d, 16, 8, 4); }, 0},
        {"cpio archive", Cpio(), "cpio archive", 64, [](Data& d) { d[136] = 'x'; }, 120},
        {"LLVM bitcode", Bitcode(), "LLVM IR bitcode", 64, [](Data& d) { d[23] = 0x80; }, 20},
        {"GObject typelib", Typelib(), "GObject typelib", 160, [](Data& d) { PutLe(d, 40, 7, 4); },
         0},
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

        if (!c.Break)
            continue;
        Data broken = c.File;
        c.Break(broken);
        const auto contradicted = First(Whole(broken));
        if (c.Weak) {
            EXPECT_TRUE(!contradicted || contradicted->Kind != c.Kind) << contradicted->Why;
            continue;
        }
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

// Run-length Targa pixels without a footer: walked where the file is read
// whole, they verify only where they give the image's pixels and end where
// the file does.
TEST(Kinds, RunLengthTargaWithoutFooterIsWalked) {
    Buf b;
    b.le(0, 1).le(0, 1).le(10, 1).fill(5).le(0, 2).le(0, 2).le(2, 2).le(2, 2);
    b.le(24, 1).le(0, 1);
    // A run of 3 pixels, then one literal pixel: 2 x 2.
    const Data file = b.s("\x82\x10\x20\x30\x00\x40\x50\x60"s).d;
    const auto whole = First(Whole(file));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->Check, Structure::Verified) << whole->Why;
    EXPECT_EQ(whole->FixedBits, 40);
    const struct {
        const char* Name;
        Data File;
    } unchecked[] = {
        {"a byte after the packets",
         [&] {
             Data d = file;
             d.push_back(0);
             return d;
         }()},
        {"packets that give more pixels",
         [&] {
             Data d = file;
             d[18] = 0x83;
             return d;
         }()},
        {"packets cut by the end", Data(file.begin(), file.end() - 1)},
    };
    for (const auto& c : unchecked) {
        SCOPED_TRACE(c.Name);
        const auto m = First(Whole(c.File));
        ASSERT_TRUE(m);
        EXPECT_EQ(m->Check, Structure::Unchecked) << m->Why;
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

// Text that happens to begin with a kind's magic, as a reading at a wrong
// setting may: the fields behind the magic are text, and verify nothing.
TEST(Kinds, TextBehindAMagicVerifiesNothing) {
    const std::string prose = " on waves, and the sea was calm that morning; nobody had seen "
                              "the ship since the storm, and the harbour master wrote it down.\n";
    for (const std::string& magic : {"RIFF\0ON\0WAVE"s,
                                     "RIFF"s,
                                     "MZ"s,
                                     "BM"s,
                                     "GIF89a"s,
                                     "\x89PNG\r\n\x1A\n"s,
                                     "%PDF-1.4"s,
                                     "{\\rtf1"s,
                                     "PK\x03\x04\x14\0\0\0\x08\0"s,
                                     "MThd"s,
                                     "MSCF"s,
                                     "II*\0"s,
                                     "MM\0*"s,
                                     "\xFF\xD8\xFF\xE0"s,
                                     "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"s,
                                     "OggS\0"s,
                                     "fLaC"s,
                                     "REGEDIT4"s,
                                     "[Settings]\r\n"s,
                                     "MIME-Version: 1.0\r\n"s,
                                     "\x7F"
                                     "ELF\x01\x01\x01\0\0\0\0\0\0\0\0\0\x02\0\x03\0\x01\0\0\0"s}) {
        SCOPED_TRACE(magic);
        const Data d = Of(magic + prose + prose);
        const auto m = First(Whole(d));
        if (m) {
            EXPECT_NE(m->Check, Structure::Verified) << m->Why;
        }
    }
}

// Every recognizer reads untrusted bytes: fixtures mutated at random, cut
// anywhere, seen through heads and tails of any length, never make one read
// outside them (the sanitizer build watches), and a cut is never claimed
// together with a verdict.
// A RIFF whose size holds its form type and no chunk at all: where that
// size is the file's, nothing of a WAV is there; where the file goes on,
// the size is below any header's and contradicts the magic.
TEST(Kinds, ARiffOfNoChunkIsNoSound) {
    for (const std::string& riff : {"RIFF\x04\0\0\0WAVE"s, "RIFF\x04\0\0\0WAVEfmt "s}) {
        SCOPED_TRACE(riff.size());
        const auto m = First(Whole(Of(riff)));
        ASSERT_TRUE(m);
        EXPECT_NE(m->Check, Structure::Verified) << m->Why;
        if (riff.size() > 12) {
            EXPECT_EQ(m->Check, Structure::Contradicted) << m->Why;
        }
    }
}

TEST(Kinds, MutatedFilesAreReadSafely) {
    std::mt19937 random(2026);
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.Name);
        for (int round = 0; round < 300; ++round) {
            Data d = c.File;
            if (round % 3 == 0) {
                // Its magic and first fields kept, random bytes behind them.
                d.resize(c.File.size() + random() % 4096);
                for (std::size_t i = 4 + random() % 60; i < d.size(); ++i)
                    d[i] = static_cast<std::uint8_t>(random());
            }
            for (int k = static_cast<int>(random() % 4); k-- > 0;) {
                const std::size_t at = random() % d.size();
                d[at] = random() % 3 == 0 ? 0xFF : static_cast<std::uint8_t>(random());
            }
            const std::uint64_t size = d.size() + (random() % 3 == 0 ? random() % 100000 : 0);
            d.resize(1 + random() % d.size());
            const Bytes all(d);
            const std::size_t head = 1 + random() % d.size(), tail = random() % (d.size() + 1);
            for (const View& v :
                 {View{all, {}, d.size()}, View{all.first(head), all.last(tail), size},
                  View{all.first(head), {}, size}}) {
                for (const Entry& e : All()) {
                    if (const auto m = e.Fn(v)) {
                        EXPECT_FALSE(m->Kind.empty());
                        if (m->Cut) {
                            EXPECT_EQ(m->Check, Structure::Unchecked) << m->Why;
                        }
                    }
                }
            }
        }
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

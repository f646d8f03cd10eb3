// recover's verdict: each witness makes a reading unsure where it should,
// and plain files stay sure. Without libmagic, as the browser page builds it.
#include "recover/Recover.h"
#include "recover/Report.h"
#include "recover/Verdict.h"
#include "recover/Witnesses.h"
#include "recover/kinds/Read.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

using namespace varnholt::recover;

namespace {

using Data = std::vector<std::uint8_t>;

const std::string Prose =
    "It was the best of times, it was the worst of times, it was the age of wisdom, it was "
    "the age of foolishness, it was the epoch of belief, it was the epoch of incredulity, it "
    "was the season of Light, it was the season of Darkness, it was the spring of hope.\n";

const std::string Utf8Prose =
    "Größere Änderungen an der Übersetzung wurden für die nächste Ausgabe geplant.\n"
    "Съешь же ещё этих мягких французских булок, да выпей чаю. Широкая электрификация "
    "южных губерний даст мощный толчок подъёму сельского хозяйства.\n";

// Lines of an odd length in characters of three bytes, whose pairs the
// compression model could not tell from their swap.
const std::string Utf8Chinese = "學而時習之，不亦說乎？有朋自遠方來，不亦樂乎？\n";

// A line of Korean in EUC-KR, one of Japanese in Shift-JIS and one of
// Chinese in GB2312, each with CR LF.
const std::string EucKr =
    "\xB4\xEB\xC7\xD1\xB9\xCE\xB1\xB9\xC0\xC7\x20\xC1\xD6\xB1\xC7\xC0\xBA\x20\xB1\xB9\xB9\xCE"
    "\xBF\xA1\xB0\xD4\x20\xC0\xD6\xB0\xED\x2C\x20\xB8\xF0\xB5\xE7\x20\xB1\xC7\xB7\xC2\xC0\xBA"
    "\x20\xB1\xB9\xB9\xCE\xC0\xB8\xB7\xCE\xBA\xCE\xC5\xCD\x20\xB3\xAA\xBF\xC2\xB4\xD9\x2E\r\n";
const std::string ShiftJis =
    "\x8C\xE1\x94\x79\x82\xCD\x94\x4C\x82\xC5\x82\xA0\x82\xE9\x81\x42\x96\xBC\x91\x4F\x82\xCD"
    "\x82\xDC\x82\xBE\x96\xB3\x82\xA2\x81\x42\x82\xC7\x82\xB1\x82\xC5\x90\xB6\x82\xEA\x82\xBD"
    "\x82\xA9\x82\xC6\x82\xF1\x82\xC6\x8C\xA9\x93\x96\x82\xAA\x82\xC2\x82\xA9\x82\xCA\x81\x42\r\n";

const std::string Gb2312 =
    "\xCC\xEC\xB5\xD8\xD0\xFE\xBB\xC6\xA3\xAC\xD3\xEE\xD6\xE6\xBA\xE9\xBB\xC4\xA1\xA3\xC8\xD5"
    "\xD4\xC2\xD3\xAF\xEA\xBE\xA3\xAC\xB3\xBD\xCB\xDE\xC1\xD0\xD5\xC5\xA1\xA3\xBA\xAE\xC0\xB4"
    "\xCA\xEE\xCD\xF9\xA3\xAC\xC7\xEF\xCA\xD5\xB6\xAC\xB2\xD8\xA1\xA3\r\n";

// Russian in KOI8-R, two lines of an odd length together.
const std::string Koi8r =
    "\xF3\xDF\xC5\xDB\xD8 \xD6\xC5 \xC5\xDD\xA3 \xDC\xD4\xC9\xC8 \xCD\xD1\xC7\xCB\xC9\xC8 "
    "\xC6\xD2\xC1\xCE\xC3\xD5\xDA\xD3\xCB\xC9\xC8 \xC2\xD5\xCC\xCF\xCB, \xC4\xC1 \xD7\xD9\xD0"
    "\xC5\xCA \xDE\xC1\xC0. \xFB\xC9\xD2\xCF\xCB\xC1\xD1 \xDC\xCC\xC5\xCB\xD4\xD2\xC9\xC6\xC9"
    "\xCB\xC1\xC3\xC9\xD1 \xC0\xD6\xCE\xD9\xC8 \xC7\xD5\xC2\xC5\xD2\xCE\xC9\xCA \xC4\xC1\xD3"
    "\xD4 \xCD\xCF\xDD\xCE\xD9\xCA \xD4\xCF\xCC\xDE\xCF\xCB \xD0\xCF\xC4\xDF\xA3\xCD\xD5 \xD3"
    "\xC5\xCC\xD8\xD3\xCB\xCF\xC7\xCF \xC8\xCF\xDA\xD1\xCA\xD3\xD4\xD7\xC1.\n\xF7 \xDE\xC1"
    "\xDD\xC1\xC8 \xC0\xC7\xC1 \xD6\xC9\xCC \xC2\xD9 \xC3\xC9\xD4\xD2\xD5\xD3? \xE4\xC1, \xCE"
    "\xCF \xC6\xC1\xCC\xD8\xDB\xC9\xD7\xD9\xCA \xDC\xCB\xDA\xC5\xCD\xD0\xCC\xD1\xD2!\n";

// Arabic in windows-1256, two lines of an odd length together.
const std::string Cp1256 =
    "\xC7\xE1\xE1\xDB\xC9 \xC7\xE1\xDA\xD1\xC8\xED\xC9 \xE3\xE4 \xC3\xDF\xCB\xD1 \xC7\xE1\xE1"
    "\xDB\xC7\xCA \xC7\xE4\xCA\xD4\xC7\xD1\xC7 \xDD\xED \xC7\xE1\xDA\xC7\xE1\xE3\xA1 \xE6\xE5"
    "\xED \xC5\xCD\xCF\xEC \xC7\xE1\xE1\xDB\xC7\xCA \xC7\xE1\xD1\xD3\xE3\xED\xC9 \xC7\xE1\xD3"
    "\xCA \xDD\xED \xC7\xE1\xC3\xE3\xE3 \xC7\xE1\xE3\xCA\xCD\xCF\xC9.\n\xED\xDF\xCA\xC8 \xC8"
    "\xE5\xC7 \xC3\xDF\xCB\xD1 \xE3\xE4 \xC3\xD1\xC8\xDA\xE3\xC7\xC6\xC9 \xE3\xE1\xED\xE6\xE4"
    " \xC5\xE4\xD3\xC7\xE4 \xE3\xE4 \xC7\xE1\xE3\xCD\xED\xD8 \xC5\xE1\xEC \xC7\xE1\xCE\xE1"
    "\xED\xCC.\n";

Data Of(const std::string& s) {
    return {s.begin(), s.end()};
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

Data Encipher(Data d, bool level1, int shift) {
    for (std::size_t k = 0; level1 && k + 1 < d.size(); k += 2)
        std::swap(d[k], d[k + 1]);
    for (auto& b : d)
        b = static_cast<std::uint8_t>(b + shift);
    return d;
}

void Put32(Data& d, std::uint32_t v, bool big) {
    for (int i = 0; i < 4; ++i)
        d.push_back(static_cast<std::uint8_t>(v >> (8 * (big ? 3 - i : i))));
}

Data Png() {
    Data out = Of("\x89PNG\r\n\x1A\n");
    const auto chunk = [&](const std::string& type, const Data& body) {
        Put32(out, static_cast<std::uint32_t>(body.size()), true);
        Data typed = Of(type);
        typed.insert(typed.end(), body.begin(), body.end());
        out.insert(out.end(), typed.begin(), typed.end());
        Put32(out, kinds::Crc32(typed), true);
    };
    Data header;
    Put32(header, 16, true);
    Put32(header, 16, true);
    header.insert(header.end(), {8, 2, 0, 0, 0});
    chunk("IHDR", header);
    std::mt19937 random(1);
    Data pixels(700); // stands for compressed data: no byte statistics to speak of
    for (auto& b : pixels)
        b = static_cast<std::uint8_t>(random());
    chunk("IDAT", pixels);
    chunk("IEND", {});
    return out;
}

// A baseline JPEG: its segments chain from marker to marker up to the
// scan, whose data (random bytes, as compressed data is) says nothing by
// its statistics; only the chain's fixed bytes tell the setting.
Data Jpeg() {
    Data out = {0xFF, 0xD8};
    const auto segment = [&](std::uint8_t marker, Data body) {
        const auto length = static_cast<std::uint16_t>(body.size() + 2);
        out.insert(out.end(), {0xFF, marker, static_cast<std::uint8_t>(length >> 8),
                               static_cast<std::uint8_t>(length)});
        out.insert(out.end(), body.begin(), body.end());
    };
    segment(0xE0, Of(std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14)));
    segment(0xDB, Data(65, 3));
    segment(0xC0, {8, 0, 64, 0, 64, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1});
    segment(0xC4, Data(30, 1));
    segment(0xDA, {3, 1, 0, 2, 0x11, 3, 0x11, 0, 0x3F, 0});
    std::mt19937 random(3);
    for (int i = 0; i < 3000; ++i) {
        const auto b = static_cast<std::uint8_t>(random());
        out.push_back(b);
        if (b == 0xFF)
            out.push_back(0); // a stuffed byte
    }
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// A standard MIDI file of one track: its header's length and the track's
// magic fix the setting; the events, a few small numbers, fit any shift.
Data Midi() {
    Data track;
    for (int i = 0; i < 300; ++i) {
        const auto note = static_cast<std::uint8_t>(48 + i * 7 % 24);
        track.insert(track.end(), {0x00, 0x90, note, 0x50, 0x60, 0x80, note, 0x00});
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    Data out = Of(std::string("MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk", 18));
    Put32(out, static_cast<std::uint32_t>(track.size()), true);
    out.insert(out.end(), track.begin(), track.end());
    return out;
}

Data Utf16(const std::string& ascii, bool big, bool bom) {
    Data out;
    if (bom)
        out = big ? Data{0xFE, 0xFF} : Data{0xFF, 0xFE};
    for (const char c : ascii) {
        const auto b = static_cast<std::uint8_t>(c);
        out.push_back(big ? 0 : b);
        out.push_back(big ? b : 0);
    }
    return out;
}

// `hexdump -C` of some bytes: the format whose Level 1 the byte model read
// inverted at margins in the thousands.
Data HexDump(const Data& bytes) {
    std::string out;
    char line[100];
    for (std::size_t at = 0; at < bytes.size(); at += 16) {
        int n = std::snprintf(line, sizeof line, "%08zx  ", at);
        std::string ascii;
        for (std::size_t i = at; i < at + 16 && i < bytes.size(); ++i) {
            n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%02x %s",
                               bytes[i], i == at + 7 ? " " : "");
            ascii += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '.';
        }
        out += std::string(line) + " |" + ascii + "|\n";
    }
    return Of(out);
}

Data SelfExecutable() {
    std::ifstream in("/proc/self/exe", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Put16(Data& d, std::uint32_t v) {
    d.push_back(static_cast<std::uint8_t>(v));
    d.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A 256-colour BMP of flat areas, as palette images are: its background
// index (0xC2) is most of its bytes, and the byte model liked best the
// shift that reads it as zeros, thousands of bits above the true one.
Data PaletteBitmap() {
    constexpr std::uint32_t Width = 96, Height = 80, Offset = 14 + 40 + 1024;
    Data out = Of("BM");
    Put32(out, Offset + Width * Height, false);
    Put32(out, 0, false);
    Put32(out, Offset, false);
    for (const std::uint32_t v : {40u, Width, Height})
        Put32(out, v, false);
    Put16(out, 1);
    Put16(out, 8);
    for (const std::uint32_t v : {0u, Width * Height, 2835u, 2835u, 256u, 0u})
        Put32(out, v, false);
    std::mt19937 random(5);
    for (int i = 0; i < 256; ++i)
        Put32(out, static_cast<std::uint32_t>(random() & 0xFFFFFF), false);
    for (std::uint32_t y = 0; y < Height; ++y)
        for (std::uint32_t x = 0; x < Width; ++x)
            out.push_back(x > 20 && x < 50 && y > 10 ? 0x7B : y > 60 ? 0x51 : 0xC2);
    return out;
}

// A RIFF WAVE of 8-bit samples at 11025 Hz.
Data Wave8(const Data& samples, std::uint32_t channels) {
    Data out = Of("RIFF");
    Put32(out, static_cast<std::uint32_t>(4 + 24 + 8 + samples.size()), false);
    const Data format = Of("WAVEfmt ");
    out.insert(out.end(), format.begin(), format.end());
    Put32(out, 16, false);
    Put16(out, 1);
    Put16(out, channels);
    Put32(out, 11025, false);
    Put32(out, 11025 * channels, false);
    Put16(out, channels);
    Put16(out, 8);
    const Data data = Of("data");
    out.insert(out.end(), data.begin(), data.end());
    Put32(out, static_cast<std::uint32_t>(samples.size()), false);
    out.insert(out.end(), samples.begin(), samples.end());
    return out;
}

// 8-bit PCM: a tone centred on 0x80, which a wrong shift read as text.
Data PcmWave() {
    Data samples;
    for (int i = 0; i < 12000; ++i)
        samples.push_back(static_cast<std::uint8_t>(
            128 + std::lround(90 * std::sin(i * 0.07) * (0.5 + 0.5 * std::sin(i * 0.0011)))));
    return Wave8(samples, 1);
}

// A quiet chord in stereo: the shift whose pairs read its samples best as
// text was not among those their byte counts favour, and the text won.
Data QuietStereoWave() {
    Data samples;
    for (int i = 0; i < 10000; ++i)
        samples.insert(
            samples.end(), 2,
            static_cast<std::uint8_t>(
                128 + 127 * 0.25 * (0.6 * std::sin(i * 0.07) + 0.4 * std::sin(i * 0.17))));
    return Wave8(samples, 2);
}

// An icon of one 32-bit image, opaque: a gradient and a few shapes. Read
// with Level 1 the other way, the same bytes' pairs fitted binary files
// better than its directory's fixed bits weighed.
Data TrueColourIcon() {
    constexpr int Size = 48;
    struct Shape {
        int X, Y, R;
        std::array<int, 3> Colour;
        bool Round;
    };
    const Shape shapes[] = {{16, 35, 11, {98, 240, 243}, true},
                            {9, 14, 8, {199, 7, 32}, true},
                            {37, 2, 13, {15, 137, 242}, false},
                            {24, 45, 17, {202, 227, 68}, false}};
    const std::array<int, 3> from = {121, 66, 189}, to = {242, 33, 6};
    Data pixels;
    for (int y = Size; y-- > 0;) {
        for (int x = 0; x < Size; ++x) {
            std::array<int, 3> rgb{};
            for (std::size_t c = 0; c < 3; ++c)
                rgb[c] = static_cast<int>(from[c] + (to[c] - from[c]) * (x + y) / (2.0 * Size));
            for (const Shape& s : shapes) {
                const bool inside = s.Round
                                        ? (x - s.X) * (x - s.X) + (y - s.Y) * (y - s.Y) <= s.R * s.R
                                        : std::abs(x - s.X) <= s.R && std::abs(y - s.Y) <= s.R / 2;
                rgb = inside ? s.Colour : rgb;
            }
            for (const int c : {rgb[2], rgb[1], rgb[0], 255})
                pixels.push_back(static_cast<std::uint8_t>(c));
        }
    }
    const std::uint32_t mask = (Size + 31) / 32 * 4 * Size;
    const auto image = static_cast<std::uint32_t>(40 + pixels.size() + mask);
    Data out;
    for (const std::uint32_t v : {0u, 1u, 1u})
        Put16(out, v);
    out.insert(out.end(), {Size, Size, 0, 0});
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, image, false);
    Put32(out, 6 + 16, false);
    for (const std::uint32_t v : {40u, std::uint32_t{Size}, 2u * Size})
        Put32(out, v, false);
    Put16(out, 1);
    Put16(out, 32);
    for (const std::uint32_t v : {0u, image - 40, 0u, 0u, 0u, 0u})
        Put32(out, v, false);
    out.insert(out.end(), pixels.begin(), pixels.end());
    out.resize(out.size() + mask);
    return out;
}

// A mail of a text part and a base64 attachment of mostly zeros, whose runs
// of 'A' the binary class read as zeros at the shift 65 on, above the text.
Data MimeMail() {
    const std::string boundary = "----=_NextPart_000_E5B752F4";
    std::string out = "From: <hans@example.de>\r\nTo: <office@example.com>\r\nSubject: Bericht\r\n"
                      "MIME-Version: 1.0\r\nContent-Type: multipart/mixed;\r\n\tboundary=\"" +
                      boundary + "\"\r\n\r\n--" + boundary +
                      "\r\nContent-Type: text/plain\r\n\r\n" + Repeat(Prose, 2) + "\r\n--" +
                      boundary +
                      "\r\nContent-Type: application/octet-stream\r\n"
                      "Content-Transfer-Encoding: base64\r\n\r\n";
    std::mt19937 random(6);
    Data attachment(2400);
    for (auto& b : attachment)
        b = random() % 10 < 3 ? static_cast<std::uint8_t>(random()) : 0;
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < attachment.size(); i += 3) {
        const std::uint32_t v = std::uint32_t{attachment[i]} << 16 |
                                std::uint32_t{attachment[i + 1]} << 8 | attachment[i + 2];
        for (const int k : {18, 12, 6, 0})
            out += alphabet[(v >> k) & 63];
        if (i % 57 == 54)
            out += "\r\n";
    }
    return Of(out + "\r\n--" + boundary + "--\r\n");
}

// A Windows program as compilers of the era wrote one: functions of
// 32-bit code padded with INT 3 to 16 bytes, a table of doublewords (most of
// them 0, small, or addresses), and a resource of UTF-16 strings. A UTF-16
// reading four shifts off explained 1% of it and took the pair repeats of
// the whole file as its own, above the program's verified header.
Data WindowsProgram() {
    Data out = Of("MZ");
    for (const std::uint32_t v : {0x90u, 3u, 0u, 4u})
        Put16(out, v);
    out.resize(24);
    Put16(out, 0x40);
    out.resize(0x3C);
    Put32(out, 0x80, false);
    out.resize(0x80, 0x90);
    const Data pe = Of(std::string("PE\0\0", 4));
    out.insert(out.end(), pe.begin(), pe.end());
    Put16(out, 0x14C);
    Put16(out, 1);
    out.resize(out.size() + 12);
    Put16(out, 0xE0);
    Put16(out, 0x102);
    Put16(out, 0x10B);
    out.resize(0x80 + 24 + 0xE0);
    const Data text = Of(std::string(".text\0\0\0", 8));
    out.insert(out.end(), text.begin(), text.end());
    out.resize(0x200);
    std::mt19937 random(9);
    const auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
    const auto bytes = [&](std::initializer_list<std::uint32_t> b) {
        for (const std::uint32_t v : b)
            out.push_back(static_cast<std::uint8_t>(v));
    };
    while (out.size() < 0x200 + 16 * 512) {
        bytes({0x55, 0x8B, 0xEC});
        if (pick(10) < 7)
            bytes({0x83, 0xEC, 4 + 4 * pick(15)});
        for (std::uint32_t i = 4 + pick(36); i-- > 0;) {
            const std::uint32_t disp = 4 + 4 * pick(15);
            switch (pick(14)) {
            case 0:
                bytes({0x8B, 0x45, disp});
                break;
            case 1:
                bytes({0x89, 0x45, 256 - disp});
                break;
            case 2:
                bytes({0x6A, pick(16)});
                break;
            case 3:
                bytes({0x50 + pick(8)});
                break;
            case 4:
                bytes({0xE8});
                Put32(out, pick(80000) - 40000, false);
                break;
            case 5:
                bytes({0x83, 0xC4, 4 + 4 * pick(7)});
                break;
            case 6:
                bytes({0x85, 0xC0});
                break;
            case 7:
                bytes({0x74 + pick(2), 2 + pick(58)});
                break;
            case 8:
                bytes({0xFF, 0x15});
                Put32(out, 0x402000 + 4 * pick(64), false);
                break;
            case 9:
                bytes({0xB8});
                Put32(out, pick(3) < 2 ? pick(2) : pick(65536), false);
                break;
            case 10:
                bytes({0x33, 0xC0});
                break;
            case 11:
                bytes({0x8D, 0x45, 256 - disp});
                break;
            case 12:
                bytes({0x8B, 0x4D, disp});
                break;
            default:
                bytes({0x68});
                Put32(out, 0x403000 + pick(4096), false);
                break;
            }
        }
        if (pick(2))
            bytes({0x8B, 0xE5, 0x5D});
        else
            bytes({0xC9});
        bytes({0xC3});
        while (out.size() % 16)
            out.push_back(0xCC);
    }
    for (int i = 0; i < 384; ++i) {
        const std::uint32_t choice = pick(6);
        Put32(out,
              choice < 3    ? 0
              : choice == 3 ? 1
              : choice == 4 ? pick(256)
                            : 0x401000 + pick(16384),
              false);
    }
    out.resize(out.size() + 16);
    for (const char c :
         std::string("CompanyName\0Acme Software\0FileDescription\0Writer\0FileVersion\0"
                     "1.0.7",
                     66))
        Put16(out, static_cast<std::uint8_t>(c));
    out.resize((out.size() + 511) / 512 * 512);
    return out;
}

// A cabinet that stores one file: a sound of 8-bit samples, which the byte
// model read best as text at another shift than the cabinet's.
Data StoringCabinet() {
    const Data file = PcmWave();
    const std::string name = "CHIME.WAV";
    const auto entries = static_cast<std::uint32_t>(16 + name.size() + 1);
    const std::uint32_t dataAt = 36 + 8 + entries;
    Data out = Of("MSCF");
    for (const std::uint32_t v :
         {0u, dataAt + 8 + static_cast<std::uint32_t>(file.size()), 0u, 36u + 8u, 0u})
        Put32(out, v, false);
    out.insert(out.end(), {3, 1});
    for (const std::uint32_t v : {1u, 1u, 0u, 0x1234u, 0u})
        Put16(out, v);
    Put32(out, dataAt, false); // the folder: its data, one block, stored
    Put16(out, 1);
    Put16(out, 0);
    Put32(out, static_cast<std::uint32_t>(file.size()), false); // the file entry
    Put32(out, 0, false);
    for (const std::uint32_t v : {0u, 0x2A21u, 0x6000u, 0x20u})
        Put16(out, v);
    const Data named = Of(name);
    out.insert(out.end(), named.begin(), named.end());
    out.push_back(0);
    Put32(out, 0, false); // the data block: no checksum, its bytes stored
    Put16(out, static_cast<std::uint32_t>(file.size()));
    Put16(out, static_cast<std::uint32_t>(file.size()));
    out.insert(out.end(), file.begin(), file.end());
    return out;
}

// A whole file as recover reads it: its head, its tail and its size.
Ranking Rank(const Data& enciphered) {
    const TailRange tail = TailOf(enciphered.size());
    const FileSample file{
        std::span(enciphered).first(std::min(enciphered.size(), RecoverSampleSize)),
        std::span(enciphered).subspan(static_cast<std::size_t>(tail.Offset), tail.Count),
        enciphered.size(), true};
    return RankSettings(file, ReportedCandidates);
}

const Witness* Disagreeing(const Ranking& r) {
    for (const Witness& w : r.Witnesses)
        if (w.Applies && !w.Agrees)
            return &w;
    return nullptr;
}

struct Case {
    const char* Name;
    Data Plain;
    // The witness that must object, or "" for a file --auto must decipher.
    std::optional<WitnessId> Objects; // the witness that must object, if any
};

// Whatever the byte model ranks first, the verdict is sure only of the
// true setting; the plain files are deciphered, the others refused by the
// witness the case names.
TEST(Witnesses, EachObjectsWhereItShouldAndPlainFilesStaySure) {
    std::mt19937 random(11);
    std::string digits, withNuls = Repeat(Prose, 8), table;
    for (int i = 0; i < 12000; ++i)
        digits += static_cast<char>('0' + random() % 10);
    for (std::size_t i = 40; i < withNuls.size(); i += 97)
        withNuls[i] = '\0';
    // Binary data no kind knows: little-endian counters and small fields.
    Data records;
    for (std::uint32_t i = 0; i < 2000; ++i) {
        Put32(records, i * 7, false);
        Put32(records, static_cast<std::uint32_t>(random() % 300), false);
    }
    // A WAV header whose RIFF size ends before its first chunk does: the
    // structure behind the magic fails, though its magic is there.
    Data badWave = Of("RIFF");
    Put32(badWave, 12, false);
    const Data waveRest = Of("WAVEfmt ");
    badWave.insert(badWave.end(), waveRest.begin(), waveRest.end());
    Put32(badWave, 16, false);
    const Data text = Of(Repeat(Prose, 6));
    badWave.insert(badWave.end(), text.begin(), text.end());
    // Box drawing in runs, as DOS programs drew frames: no word to pin the
    // shift, which can move its few symbols onto printable bytes.
    std::string frames;
    for (int line = 0; line < 12; ++line) {
        for (int run = 0; run < 4; ++run)
            frames += std::string(std::size_t(2 + (line * 7 + run * 3) % 9),
                                  static_cast<char>(0xB0 + (line * 5 + run * 11) % 48));
        frames += "\r\n";
    }
    // A small netpbm bitmap: its rows are a few byte values that some shift
    // reads as a line of text, too few to outweigh that by their structure.
    std::string bitmap = "P4\n37 20\n";
    for (int row = 0; row < 20; ++row)
        bitmap += std::string("\x00\x1F\xFF\xF8\x00", 5);
    // Lines of random digits with a few letters of two bytes: their pairs
    // swapped break UTF-8, but too few characters say so by chance alone.
    std::string fewLetters;
    for (int line = 0; line < 150; ++line) {
        for (int i = 0; i < 63; ++i)
            fewLetters += line % 5 == 0 && i == 7 * (line % 9)
                              ? std::string("\xC3\xA9")
                              : std::string(1, static_cast<char>('0' + random() % 10));
        fewLetters += '\n';
    }
    Data dump = SelfExecutable();
    dump.resize(std::min<std::size_t>(dump.size(), 1200));
    const std::vector<Case> cases = {
        {"English text", Of(Repeat(Prose, 6)), std::nullopt},
        {"UTF-8 text", Of(Repeat(Utf8Prose, 6)), std::nullopt},
        {"UTF-8 Chinese text", Of(Repeat(Utf8Chinese, 100)), std::nullopt},
        {"EUC-KR text", Of(Repeat(EucKr, 60)), std::nullopt},
        {"Shift-JIS text", Of(Repeat(ShiftJis, 60)), std::nullopt},
        {"KOI8-R text", Of(Repeat(Koi8r, 25)), std::nullopt},
        {"Arabic text in windows-1256", Of(Repeat(Cp1256, 25)), std::nullopt},
        {"PNG image", Png(), std::nullopt},
        // Their checked fields, not their magic alone, carry the evidence.
        {"JPEG image", Jpeg(), std::nullopt},
        {"MIDI music", Midi(), std::nullopt},
        // Pixels and samples a verified structure frames say nothing of the
        // shift: the model's bits for a wrong reading of them do not count.
        {"a palette BMP", PaletteBitmap(), std::nullopt},
        {"8-bit PCM sound", PcmWave(), std::nullopt},
        {"quiet 8-bit stereo sound", QuietStereoWave(), std::nullopt},
        {"a cabinet storing a sound", StoringCabinet(), std::nullopt},
        {"a Windows program", WindowsProgram(), std::nullopt},
        {"an icon of 32-bit images", TrueColourIcon(), std::nullopt},
        {"a MIME mail with a base64 attachment", MimeMail(), std::nullopt},
        // Settings of short lines the text classes explain poorly: its
        // lines are its structure.
        {"a short INI file",
         Of(Repeat("[Settings]\r\nLastFile=C:\\DATA\\REPORT12.DOC\r\n"
                   "Window=518,348,541,709\r\nToolbar=1\r\n\r\n",
                   8)),
         std::nullopt},
        // Lower-case text whose reading 32 lower starts "RIFF\0ON\0WAVE".
        {"text that reads as a signature elsewhere", Of("riff on waves, " + Repeat(Prose, 6)),
         std::nullopt},
        {"a small netpbm bitmap", Of(bitmap), WitnessId::Kind},
        {"runs of box drawing", Of(frames), WitnessId::Kind},
        {"text with NULs", Of(withNuls), WitnessId::Kind},
        {"binary data no structure checks", records, WitnessId::Kind},
        {"a RIFF whose sizes do not add up", badWave, WitnessId::Structure},
        {"random digits", Of(digits), WitnessId::Level1},
        {"a hex dump", HexDump(dump), WitnessId::Level1},
        {"digits with a few UTF-8 letters", Of(fewLetters), WitnessId::Level1},
        // The byte order and Level 1 explain the same bytes, BOM or not.
        {"UTF-16LE with BOM", Utf16(Repeat(Prose, 4), false, true), WitnessId::Level1},
        {"UTF-16BE without BOM", Utf16(Repeat(Prose, 4), true, false), WitnessId::Level1},
    };
    for (const Case& c : cases) {
        for (const auto& [level1, shift] : {std::pair{true, 100}, std::pair{false, 37}}) {
            SCOPED_TRACE(std::string(c.Name) + (level1 ? ", Level 1" : "") + ", shift " +
                         std::to_string(shift));
            const Ranking r = Rank(Encipher(c.Plain, level1, shift));
            const bool sure = Unsure(r).empty();
            if (sure) {
                EXPECT_EQ(r.Candidates[0].Level1, level1);
                EXPECT_EQ(r.Candidates[0].Shift, shift);
            }
            if (!c.Objects) {
                EXPECT_TRUE(sure) << Unsure(r);
                continue;
            }
            EXPECT_FALSE(sure);
            // A refusal by the ranking itself (too little evidence) needs no
            // witness; otherwise the named one is among the objectors.
            if (!r.CannotTell.empty())
                continue;
            // The costly witness is not asked once another has objected.
            const Witness* named = nullptr;
            for (const Witness& w : r.Witnesses)
                named = w.Id == *c.Objects ? &w : named;
            ASSERT_NE(named, nullptr);
            const bool notAsked = !named->Applies && Disagreeing(r);
            EXPECT_TRUE((named->Applies && !named->Agrees) || notAsked)
                << named->Why << (Disagreeing(r) ? "; " + Disagreeing(r)->Why : "");
        }
    }
}

TEST(Witnesses, AnExecutableWithItsTailIsSure) {
    // The test program itself: an ELF file longer than the sample, so its
    // head, tail and size are what the structure check sees.
    const Data exe = SelfExecutable();
    ASSERT_GT(exe.size(), RecoverSampleSize);
    const Ranking r = Rank(Encipher(exe, true, 81));
    ASSERT_EQ(r.CannotTell, "");
    EXPECT_EQ(r.Candidates[0].Kind, "ELF executable");
    EXPECT_EQ(Unsure(r), "");
}

TEST(Witnesses, TheTailIsReadWithThePairsOfTheWholeFile) {
    // Longer than the sample and of odd size, UTF-8 to the end: a tail read
    // with its pairs one byte off would break UTF-8 there.
    Data text = Of(Repeat(Utf8Prose, 80) + "!");
    ASSERT_EQ(text.size() % 2, 1u);
    ASSERT_GT(text.size(), RecoverSampleSize + RecoverTailSize);
    const Ranking clean = Rank(Encipher(text, true, 9));
    EXPECT_EQ(Unsure(clean), "");
    // A NUL in the last bytes alone is seen there.
    text[text.size() - 100] = 0;
    const Ranking dirty = Rank(Encipher(text, true, 9));
    ASSERT_NE(Disagreeing(dirty), nullptr);
    EXPECT_EQ(Disagreeing(dirty)->Id, WitnessId::Kind);
    EXPECT_NE(Disagreeing(dirty)->Why.find("last bytes"), std::string::npos);
}

TEST(Witnesses, TailOfAFileStartsAfterTheHeadOnAWholePair) {
    EXPECT_EQ(TailOf(0).Count, 0u);
    EXPECT_EQ(TailOf(RecoverSampleSize).Count, 0u);
    for (const std::uint64_t size :
         {RecoverSampleSize + 1, RecoverSampleSize + 3, RecoverSampleSize + RecoverTailSize + 1,
          std::uint64_t{1} << 40}) {
        SCOPED_TRACE(size);
        const TailRange t = TailOf(size);
        EXPECT_GE(t.Offset, RecoverSampleSize);
        EXPECT_EQ(t.Offset % 2, 0u);
        EXPECT_EQ(t.Offset + t.Count, size);
        EXPECT_LE(t.Count, RecoverTailSize);
        EXPECT_GT(t.Count, 0u);
    }
}

TEST(Witnesses, TextIsCleanInItsEncoding) {
    const std::vector<std::pair<std::string, const char*>> eightBit = {
        {"plain\tline\r\nform\ffeed \x1B[1m bold", ""},
        {"ends in a DOS end mark\r\n\x1A\x1A", ""},
        {std::string("a NUL\0here", 10), "a NUL"},
        {"a bell \x07 here", "the control 0x07"},
        {std::string(600, '\xE9'), "not one space or line break"},
        // A long line is text where its alphabet is wide (a minified script),
        // not where a shift could have moved a few symbols onto printable ones.
        {Repeat("function(a,b){return a.x<b?Math.max(b,9):[a,b].join('-')};var Q=_#@$%&|", 9), ""},
        {std::string(600, 'x'), "not one line break in 600 bytes of only 1 symbols"},
        {Repeat("((G' ((G' ,,<<}}MM", 12), "not one line break"},
    };
    for (const auto& [text, fault] : eightBit) {
        const std::string why = UncleanText(Of(text), ByteClass::Text, TextEncoding::Ascii);
        EXPECT_EQ(why.empty(), std::string(fault).empty()) << why;
        EXPECT_NE(why.find(fault), std::string::npos) << why;
    }
    // Double-byte text: leads and trails of one of the code pages; a
    // character cut by the end of the piece is no fault.
    for (const auto& [text, clean] :
         std::vector<std::pair<std::string, bool>>{{EucKr, true},
                                                   {ShiftJis, true},
                                                   {ShiftJis.substr(1), true},
                                                   {EucKr.substr(0, 5), true},
                                                   {"a lead and then a space: \xE0 here", false},
                                                   {"a byte no page has: \xFF\xFF here", false}}) {
        const std::string why =
            UncleanText(Of(text), ByteClass::DoubleByte, TextEncoding::DoubleByte);
        EXPECT_EQ(why.empty(), clean) << text << ": " << why;
    }
    // UTF-8 where the kind claims it; a character cut by the sample's end is no fault.
    EXPECT_EQ(UncleanText(Of("gr\xC3\xB6\xC3"), ByteClass::Utf8Text, TextEncoding::Utf8), "");
    EXPECT_NE(UncleanText(Of("gr\xC3\x28 and more text"), ByteClass::Utf8Text, TextEncoding::Utf8),
              "");
    EXPECT_EQ(
        UncleanText(Utf16("wide text\r\n", false, true), ByteClass::Utf16LE, TextEncoding::Other),
        "");
    EXPECT_NE(UncleanText(Utf16(std::string("wide\0text", 9), false, false), ByteClass::Utf16LE,
                          TextEncoding::Other),
              "");
    EXPECT_NE(
        UncleanText(Data{'a', 0, 0x00, 0xDC, 'b', 0}, ByteClass::Utf16LE, TextEncoding::Other), "");
}

TEST(Witnesses, CompressionTellsThePairOrderOfStructureNotOfNoise) {
    std::mt19937 random(5);
    std::string dna;
    for (int i = 0; i < 8000; ++i)
        dna += "ACGT"[random() % 4];
    const Data prose = Of(Repeat(Prose, 10));
    const PairOrderEvidence right = ComparePairOrder(prose, {false, 0});
    EXPECT_GE(right.SwappedBits - right.Bits, right.Needed);
    const PairOrderEvidence swapped = ComparePairOrder(prose, {true, 0});
    EXPECT_GE(swapped.Bits - swapped.SwappedBits, swapped.Needed);
    const PairOrderEvidence noise = ComparePairOrder(Of(dna), {false, 0});
    EXPECT_LT(std::abs(noise.SwappedBits - noise.Bits), noise.Needed);
}

TEST(Witnesses, TheReportListsTheWitnessesAndWordsInTheOrderItDecides) {
    const Ranking r = Rank(Encipher(Of(Repeat(Prose, 6)), false, 81));
    ASSERT_EQ(Unsure(r), "");
    const std::string json = FileJson("letter.txt", r);
    for (const char* member : {"\"witnesses\": [{\"name\": \"margin\", \"applies\": true, "
                               "\"agrees\": true",
                               "\"name\": \"level 1\"",
                               "\"levels\": \"Level 1 off, Level 2 on, "
                               "shift 81\"",
                               "\"offered\": true", "\"confidence\": \"very likely ("})
        EXPECT_NE(json.find(member), std::string::npos) << member << "\n" << json;
    EXPECT_NE(CandidatesText(r).find("witnesses of the best:\n   margin: agrees"),
              std::string::npos);
    for (std::size_t i = 1; i < r.Candidates.size(); ++i) {
        EXPECT_LE(r.Candidates[i].Score, r.Candidates[0].Score);
        EXPECT_TRUE(Confidence(r, i).starts_with("less likely ("));
    }
    // An unsure best is only "likely", and every front end refuses it.
    Ranking unsure = r;
    unsure.Witnesses[0].Agrees = false;
    EXPECT_TRUE(Confidence(unsure, 0).starts_with("likely but not sure ("));
    EXPECT_NE(FileJson("letter.txt", unsure).find("\"sure\": false"), std::string::npos);
}

} // namespace

// A structure tells Level 1 only where the swapped reading fails it; where
// both readings pass, the compression witness is asked all the same.
TEST(Witnesses, AStructureBothReadingsPassLeavesLevel1ToCompression) {
    const Data enciphered = Encipher(Of(Repeat(Prose, 6)), true, 40);
    Ranking ranking;
    ranking.Margin = 1000;
    kinds::Match m;
    m.Kind = "some kind";
    m.Why = "checked";
    m.FixedBits = 64;
    m.Check = kinds::Structure::Verified;
    for (const bool swappedToo : {false, true}) {
        SCOPED_TRACE(swappedToo ? "both readings pass" : "the swapped reading fails");
        const BestReading best{
            {true, 40}, "some kind", ByteClass::Binary, m, false, 50, swappedToo, {}, 0, 0};
        const auto witnesses = AskWitnesses(FileSample::Whole(enciphered), best, ranking);
        const Witness& level1 = witnesses.back();
        ASSERT_EQ(level1.Id, WitnessId::Level1);
        EXPECT_EQ(level1.Applies, swappedToo) << level1.Why;
        if (swappedToo) {
            EXPECT_TRUE(level1.Agrees) << level1.Why;
        }
    }
}

// The same rule reached through the ranking, which checks the structure of
// the swapped reading itself: a DOS program whose header fields read the
// same either way round (MZ swapped is ZM, its other magic) leaves Level 1
// to compression; one whose last page reads 512 bytes swapped is told by
// its structure.
TEST(Witnesses, TheRankingChecksTheSwappedReadingsStructure) {
    struct Row {
        const char* Name;
        std::uint8_t LastLow, LastHigh; // bytes in the last page
        bool BothPass;
    };
    for (const Row& row : {Row{"the fields read the same swapped", 0, 0, true},
                           Row{"the last page reads 512 bytes swapped", 2, 0, false}}) {
        SCOPED_TRACE(row.Name);
        // 257 pages (0x0101 either way round), a header of 0x0202
        // paragraphs, no relocations, and prose for the program.
        const std::size_t size = 256 * 512 + (row.LastLow ? row.LastLow : 512);
        Data program = Of(Repeat(Prose, static_cast<int>(size / Prose.size()) + 1));
        program.resize(size);
        const std::array<std::uint8_t, 28> header = {
            'M', 'Z', row.LastLow, row.LastHigh, 1, 1, 0, 0, 2, 2};
        std::copy(header.begin(), header.end(), program.begin());
        const Ranking r = Rank(Encipher(program, true, 40));
        ASSERT_EQ(r.CannotTell, "");
        EXPECT_EQ(r.Candidates[0].Kind, "DOS executable");
        EXPECT_EQ(r.Candidates[0].Shift, 40);
        // Either reading may lead where both pass; the wrong one is never sure.
        if (!row.BothPass || Unsure(r).empty()) {
            EXPECT_TRUE(r.Candidates[0].Level1);
        }
        const auto level1 =
            std::find_if(r.Witnesses.begin(), r.Witnesses.end(),
                         [](const Witness& w) { return w.Id == WitnessId::Level1; });
        ASSERT_NE(level1, r.Witnesses.end());
        EXPECT_EQ(level1->Applies, row.BothPass) << level1->Why;
        EXPECT_EQ(level1->Why.starts_with("told by the checked structure"), !row.BothPass)
            << level1->Why;
        // The twin the structure explains is no rival of its own.
        const auto rivals =
            std::find_if(r.Witnesses.begin(), r.Witnesses.end(),
                         [](const Witness& w) { return w.Id == WitnessId::Rivals; });
        ASSERT_NE(rivals, r.Witnesses.end());
        EXPECT_TRUE(rivals->Agrees) << rivals->Why;
    }
}

// Shift-JIS kana and kanji swapped put trails first, which no page reads:
// the encoding tells Level 1. GB2312's characters are two bytes of A1..FE
// both, so swapped they are other characters of the same page: the encoding
// cannot tell, and Level 1 is left to compression.
TEST(Witnesses, DoubleByteTextTellsLevel1WhereItsSwapBreaksEveryPage) {
    Ranking ranking;
    ranking.Margin = 1000;
    for (const auto& [text, told] : {std::pair{ShiftJis, true}, std::pair{Gb2312, false}}) {
        for (const bool level1 : {false, true}) {
            SCOPED_TRACE(std::string(told ? "Shift-JIS" : "GB2312") + (level1 ? ", Level 1" : ""));
            const Data enciphered = Encipher(Of(Repeat(text, 60)), level1, 40);
            const BestReading best{{level1, 40},
                                   "double-byte text",
                                   ByteClass::DoubleByte,
                                   std::nullopt,
                                   false,
                                   0,
                                   false,
                                   {},
                                   0,
                                   0};
            const auto witnesses = AskWitnesses(FileSample::Whole(enciphered), best, ranking);
            const Witness& level1Witness = witnesses.back();
            ASSERT_EQ(level1Witness.Id, WitnessId::Level1);
            EXPECT_EQ(level1Witness.Why.starts_with("told by the encoding"), told)
                << level1Witness.Why;
            if (told) {
                EXPECT_TRUE(level1Witness.Agrees);
            }
        }
    }
}

// Each witness's own rule, on a reading built to trip it and on one that
// passes, and the reason it gives: a margin on bytes the model explains
// poorly, a structure that fails behind its magic, one whose fields fix too
// few bits, and UTF-16 whose byte order and Level 1 explain the same bytes.
TEST(Witnesses, EachRuleOnAReadingBuiltToTripIt) {
    const Data text = Encipher(Of(Repeat(Prose, 6)), false, 40);
    const Data wide = Encipher(Utf16(Repeat(Prose, 4), false, false), false, 40);
    // Random digits with a few Shift-JIS characters: their pairs swapped
    // break every page, but too few of them say so by chance alone.
    std::mt19937 random(4);
    std::string digits;
    for (int line = 0; line < 120; ++line) {
        for (int i = 0; i < 61; ++i)
            digits += line % 6 == 0 && i == 9
                          ? std::string("\x82\xA0")
                          : std::string(1, static_cast<char>('0' + random() % 10));
        digits += '\n';
    }
    const Data fewKana = Encipher(Of(digits), false, 40);
    kinds::Match verified;
    verified.Kind = "some kind";
    verified.Why = "checked";
    verified.FixedBits = 64;
    verified.Check = kinds::Structure::Verified;
    kinds::Match failed = verified;
    failed.Check = kinds::Structure::Contradicted;
    enum class Says { Agrees, Objects, Silent };
    struct Row {
        const char* Name;
        const Data& File;
        BestReading Best;
        double Fit;
        WitnessId Witness;
        Says Verdict;
        const char* Words; // in its reason
    };
    const auto text40 = [](ByteClass c, std::optional<kinds::Match> m, double bits) {
        return BestReading{{false, 40}, "ASCII text", c, std::move(m),       false, bits, false,
                           {},          1000,         0, TextEncoding::Ascii};
    };
    const std::vector<Row> rows = {
        {"text the model knows", text, text40(ByteClass::Text, std::nullopt, 0), 1,
         WitnessId::Margin, Says::Agrees, "ahead"},
        {"text the model explains poorly", text, text40(ByteClass::Text, std::nullopt, 0), 0.3,
         WitnessId::Margin, Says::Objects, "explains its bytes poorly"},
        {"a structure that checks out", text, text40(ByteClass::Binary, verified, 50), 1,
         WitnessId::Structure, Says::Agrees, "checked"},
        {"a structure that fails", text, text40(ByteClass::Binary, failed, 50), 1,
         WitnessId::Structure, Says::Objects, "fails"},
        {"a structure of too few bits", text, text40(ByteClass::Binary, verified, 4), 1,
         WitnessId::Structure, Says::Silent, "too few bits"},
        {"UTF-16 without a structure", wide, text40(ByteClass::Utf16LE, std::nullopt, 0), 1,
         WitnessId::Level1, Says::Objects, "byte order"},
        {"a few double-byte characters among digits", fewKana,
         text40(ByteClass::DoubleByte, std::nullopt, 0), 1, WitnessId::Level1, Says::Objects,
         "compress"},
        // Bytes the model calls binary data are that, clean as they may read.
        {"binary data of clean bytes", text, text40(ByteClass::Binary, std::nullopt, 0), 1,
         WitnessId::Kind, Says::Objects, "binary data whose structure nothing checked"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        Ranking ranking;
        ranking.Margin = 1000;
        ranking.Fit = row.Fit;
        const auto witnesses = AskWitnesses(FileSample::Whole(row.File), row.Best, ranking);
        const auto w = std::find_if(witnesses.begin(), witnesses.end(),
                                    [&](const Witness& x) { return x.Id == row.Witness; });
        ASSERT_NE(w, witnesses.end());
        const Says says = !w->Applies ? Says::Silent : w->Agrees ? Says::Agrees : Says::Objects;
        EXPECT_EQ(says, row.Verdict) << w->Why;
        EXPECT_NE(w->Why.find(row.Words), std::string::npos) << w->Why;
    }
}

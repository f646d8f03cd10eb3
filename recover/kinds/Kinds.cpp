// The one list of kinds recover walks, a line a kind:
//     KIND(check, "name", "magic"sv, offset of the magic)
// the check a function of the kind's own file (bool Check(const View&,
// Findings&)), declared by its line here. A kind with several magics has a
// line for each, with the same check; a kind whose check finds what it needs
// itself has the magic ""sv. A kind whose magic is a longer or more specific
// form of another's comes before it, and kinds with little or no magic come
// last.
#include "recover/kinds/Kind.h"

#include <array>
#include <string_view>

namespace varnholt::recover::kinds {

using namespace std::string_view_literals;

// clang-format off
#define VARNHOLT_KINDS(KIND)                                                                       \
    KIND(Png, "PNG image", "\x89PNG\r\n\x1A\n"sv, 0)                                               \
    KIND(Pdf, "PDF document", "%PDF-1."sv, 0)                                                      \
    KIND(Pdf, "PDF document", "%PDF-2."sv, 0)                                                      \
    KIND(Jpeg, "JPEG image", "\xFF\xD8\xFF"sv, 0)                                                  \
    KIND(Gif, "GIF image", "GIF87a"sv, 0)                                                          \
    KIND(Gif, "GIF image", "GIF89a"sv, 0)                                                          \
    KIND(Zip, "ZIP archive", "PK\x03\x04"sv, 0)                                                    \
    KIND(EmptyZip, "ZIP archive", "PK\x05\x06"sv, 0)                                               \
    KIND(Compound, "Office document (OLE2: doc, xls, ppt, msi)", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv, 0) \
    KIND(Gzip, "gzip data", "\x1F\x8B\x08"sv, 0)                                                   \
    KIND(Bzip2, "bzip2 data", "BZh"sv, 0)                                                          \
    KIND(Xz, "xz data", "\xFD" "7zXZ\0"sv, 0)                                                      \
    KIND(SevenZip, "7-Zip archive", "7z\xBC\xAF\x27\x1C"sv, 0)                                     \
    KIND(Rar, "RAR archive", "Rar!\x1A\x07"sv, 0)                                                  \
    KIND(Zstd, "Zstandard data", "\x28\xB5\x2F\xFD"sv, 0)                                          \
    KIND(Rtf, "RTF document", "{\\rtf"sv, 0)                                                       \
    KIND(Elf, "ELF executable", "\x7F" "ELF"sv, 0)                                                 \
    KIND(JavaClass, "Java class or Mach-O universal binary", "\xCA\xFE\xBA\xBE"sv, 0)              \
    KIND(Sqlite, "SQLite database", "SQLite format 3\0"sv, 0)                                      \
    KIND(Tar, "tar archive", "ustar"sv, 257)                                                       \
    KIND(Ogg, "Ogg media", "OggS\0"sv, 0)                                                          \
    KIND(Flac, "FLAC audio", "fLaC"sv, 0)                                                          \
    KIND(Wav, "WAV audio", "RIFF"sv, 0)                                                            \
    KIND(Avi, "AVI video", "RIFF"sv, 0)                                                            \
    KIND(Webp, "WebP image", "RIFF"sv, 0)                                                          \
    KIND(Rmid, "MIDI music (RIFF)", "RIFF"sv, 0)                                                   \
    KIND(Mp4, "MP4/QuickTime media", "ftyp"sv, 4)                                                  \
    KIND(Tiff, "TIFF image", "II*\0"sv, 0)                                                         \
    KIND(Tiff, "TIFF image", "MM\0*"sv, 0)                                                         \
    KIND(Catalog, "gettext message catalog", "\xDE\x12\x04\x95"sv, 0)                              \
    KIND(Catalog, "gettext message catalog", "\x95\x04\x12\xDE"sv, 0)                              \
    KIND(TimeZone, "time zone data", "TZif"sv, 0)                                                  \
    KIND(Font, "OpenType font", "OTTO"sv, 0)                                                       \
    KIND(Font, "TrueType font", "\0\x01\0\0"sv, 0)                                                 \
    KIND(Woff, "WOFF font", "wOFF"sv, 0)                                                           \
    KIND(Woff, "WOFF2 font", "wOF2"sv, 0)                                                          \
    KIND(PostScript, "PostScript document", "%!PS"sv, 0)                                           \
    KIND(WebAssembly, "WebAssembly module", "\0asm"sv, 0)                                          \
    KIND(Type1Font, "PostScript Type 1 font (PFB)", "\x80\x01"sv, 0)                               \
    KIND(XCursor, "X cursor", "Xcur"sv, 0)                                                         \
    KIND(Terminfo, "compiled terminfo", "\x1A\x01"sv, 0)                                           \
    KIND(Terminfo, "compiled terminfo", "\x1E\x02"sv, 0)                                           \
    KIND(DerCertificate, "X.509 certificate (DER)", "\x30\x82"sv, 0)                               \
    KIND(Typelib, "GObject typelib", "GOBJ\nMETADATA\r\n\x1A"sv, 0)                                \
    KIND(LlvmBitcode, "LLVM IR bitcode", "BC\xC0\xDE"sv, 0)                                        \
    KIND(Cpio, "cpio archive", "070701"sv, 0)                                                      \
    KIND(Cpio, "cpio archive", "070702"sv, 0)                                                      \
    KIND(PascalUnit, "Free Pascal unit", "PPU"sv, 0)                                               \
    KIND(Debian, "Debian package", "!<arch>\ndebian-binary"sv, 0)                                  \
    KIND(Ar, "ar archive", "!<arch>\n"sv, 0)                                                       \
    KIND(Python, "Python bytecode", "\r\n\0\0\0"sv, 2)                                             \
    KIND(Bitmap, "BMP image", "BM"sv, 0)                                                           \
    KIND(Executable, "DOS executable", "MZ"sv, 0)                                                  \
    KIND(Executable, "DOS executable", "ZM"sv, 0)                                                  \
    KIND(Midi, "MIDI music", "MThd"sv, 0)                                                          \
    KIND(Cabinet, "Microsoft cabinet", "MSCF"sv, 0)                                                \
    KIND(Xm, "XM music module", "Extended Module: "sv, 0)                                          \
    KIND(It, "IT music module", "IMPM"sv, 0)                                                       \
    KIND(S3m, "S3M music module", "SCRM"sv, 44)                                                    \
    KIND(Mod, "MOD music module", ""sv, 1080)                                                      \
    KIND(Icc, "ICC colour profile", "acsp"sv, 36)                                                  \
    KIND(Shortcut, "Windows shortcut", "\x4C\0\0\0\x01\x14\x02\0\0\0\0\0\xC0\0\0\0\0\0\0\x46"sv, 0) \
    KIND(Registry, "Windows registry file", "\xFF\xFE" "R\0E\0G\0E\0D\0I\0T\0" "4\0"sv, 0)         \
    KIND(Registry, "Windows registry file", "\xFF\xFE" "W\0i\0n\0d\0o\0w\0s\0 \0R\0e\0g\0i\0s\0t\0r\0y\0 \0E\0d\0i\0t\0o\0r\0 \0V\0e\0r\0s\0i\0o\0n\0 \0" "5\0.\0" "0\0" "0\0"sv, 0) \
    KIND(Registry, "Windows registry file", "Windows Registry Editor Version 5.00"sv, 0)           \
    KIND(Registry, "Windows registry file", "REGEDIT4"sv, 0)                                       \
    KIND(Armor, "armoured text (PEM or OpenPGP)", "-----BEGIN "sv, 0)                              \
    KIND(Mail, "MIME mail message", ""sv, 0)                                                       \
    KIND(Ini, "Windows INI file", "["sv, 0)                                                        \
    KIND(Ini, "Windows INI file", ";"sv, 0)                                                        \
    KIND(Metafile, "Windows metafile", "\xD7\xCD\xC6\x9A"sv, 0)                                    \
    KIND(Metafile, "Windows metafile", "\1\0\x09\0"sv, 0)                                          \
    KIND(Metafile, "Windows metafile", "\2\0\x09\0"sv, 0)                                          \
    KIND(Worksheet, "Lotus 1-2-3 worksheet", "\0\0\2\0\4\4"sv, 0)                                  \
    KIND(Worksheet, "Lotus 1-2-3 worksheet", "\0\0\2\0\5\4"sv, 0)                                  \
    KIND(Worksheet, "Lotus 1-2-3 worksheet", "\0\0\2\0\6\4"sv, 0)                                  \
    KIND(Icon, "Windows icon", "\0\0\1\0"sv, 0)                                                    \
    KIND(Icon, "Windows cursor", "\0\0\2\0"sv, 0)                                                  \
    KIND(Netpbm, "netpbm bitmap", "P4"sv, 0)                                                       \
    KIND(Netpbm, "netpbm grey map", "P5"sv, 0)                                                     \
    KIND(Netpbm, "netpbm pixel map", "P6"sv, 0)                                                    \
    KIND(Pcx, "PCX image", "\x0A"sv, 0)                                                            \
    KIND(Dbase, "dBASE table", ""sv, 0)                                                            \
    KIND(Targa, "Targa image", ""sv, 0)
// clang-format on

#define VARNHOLT_DECLARE(check, name, magic, offset) bool check(const View&, Findings&);
VARNHOLT_KINDS(VARNHOLT_DECLARE)
#undef VARNHOLT_DECLARE

namespace {

#define VARNHOLT_ENTRY(check, name, magic, offset) Entry{name, magic, offset, check},
constexpr std::array Table = {VARNHOLT_KINDS(VARNHOLT_ENTRY)};
#undef VARNHOLT_ENTRY

} // namespace

std::span<const Entry> All() {
    return Table;
}

} // namespace varnholt::recover::kinds

// The one table of kinds recover walks. A kind is one file under
// recover/kinds/ and one line here; a kind whose magic is a longer or more
// specific form of another's comes before it, and kinds with little or no
// magic come last.
#include "recover/kinds/Kind.h"

#include <array>

namespace varnholt::recover::kinds {

std::optional<Match> Png(const View&);
std::optional<Match> Pdf(const View&);
std::optional<Match> Jpeg(const View&);
std::optional<Match> Gif(const View&);
std::optional<Match> Zip(const View&);
std::optional<Match> EmptyZip(const View&);
std::optional<Match> Compound(const View&);
std::optional<Match> Gzip(const View&);
std::optional<Match> Bzip2(const View&);
std::optional<Match> Xz(const View&);
std::optional<Match> SevenZip(const View&);
std::optional<Match> Rar(const View&);
std::optional<Match> Zstd(const View&);
std::optional<Match> Rtf(const View&);
std::optional<Match> Elf(const View&);
std::optional<Match> JavaClass(const View&);
std::optional<Match> Sqlite(const View&);
std::optional<Match> Tar(const View&);
std::optional<Match> Ogg(const View&);
std::optional<Match> Flac(const View&);
std::optional<Match> Riff(const View&);
std::optional<Match> Mp4(const View&);
std::optional<Match> Tiff(const View&);
std::optional<Match> Catalog(const View&);
std::optional<Match> TimeZone(const View&);
std::optional<Match> Font(const View&);
std::optional<Match> Woff(const View&);
std::optional<Match> PostScript(const View&);
std::optional<Match> WebAssembly(const View&);
std::optional<Match> Debian(const View&);
std::optional<Match> Ar(const View&);
std::optional<Match> Python(const View&);
std::optional<Match> Bitmap(const View&);
std::optional<Match> Executable(const View&);
std::optional<Match> Midi(const View&);
std::optional<Match> Cabinet(const View&);
std::optional<Match> Icon(const View&);
std::optional<Match> Xm(const View&);
std::optional<Match> It(const View&);
std::optional<Match> S3m(const View&);
std::optional<Match> Mod(const View&);
std::optional<Match> Dbase(const View&);
std::optional<Match> Worksheet(const View&);
std::optional<Match> Metafile(const View&);
std::optional<Match> Shortcut(const View&);
std::optional<Match> Registry(const View&);
std::optional<Match> Netpbm(const View&);
std::optional<Match> Armor(const View&);
std::optional<Match> Mail(const View&);
std::optional<Match> Ini(const View&);
std::optional<Match> Pcx(const View&);
std::optional<Match> Targa(const View&);
std::optional<Match> Type1Font(const View&);
std::optional<Match> XCursor(const View&);
std::optional<Match> Terminfo(const View&);
std::optional<Match> DerCertificate(const View&);
std::optional<Match> Typelib(const View&);
std::optional<Match> LlvmBitcode(const View&);
std::optional<Match> Cpio(const View&);
std::optional<Match> PascalUnit(const View&);

namespace {

constexpr std::array Table = {
    Entry{"Png", Png},
    Entry{"Documents", Pdf},
    Entry{"Jpeg", Jpeg},
    Entry{"Gif", Gif},
    Entry{"Zip", Zip},
    Entry{"Zip", EmptyZip},
    Entry{"Compound", Compound},
    Entry{"Compressed", Gzip},
    Entry{"Compressed", Bzip2},
    Entry{"Compressed", Xz},
    Entry{"Archives", SevenZip},
    Entry{"Archives", Rar},
    Entry{"Compressed", Zstd},
    Entry{"Documents", Rtf},
    Entry{"Elf", Elf},
    Entry{"JavaClass", JavaClass},
    Entry{"Sqlite", Sqlite},
    Entry{"Archives", Tar},
    Entry{"Media", Ogg},
    Entry{"Media", Flac},
    Entry{"Riff", Riff},
    Entry{"Media", Mp4},
    Entry{"Tiff", Tiff},
    Entry{"Catalog", Catalog},
    Entry{"Catalog", TimeZone},
    Entry{"Fonts", Font},
    Entry{"Fonts", Woff},
    Entry{"Documents", PostScript},
    Entry{"Bytecode", WebAssembly},
    Entry{"Type1", Type1Font},
    Entry{"Cursor", XCursor},
    Entry{"Terminfo", Terminfo},
    Entry{"Der", DerCertificate},
    Entry{"Typelib", Typelib},
    Entry{"Bitcode", LlvmBitcode},
    Entry{"Cpio", Cpio},
    Entry{"Pascal", PascalUnit},
    Entry{"Archives", Debian},
    Entry{"Archives", Ar},
    Entry{"Bytecode", Python},
    Entry{"Bitmap", Bitmap},
    Entry{"Executable", Executable},
    Entry{"Midi", Midi},
    Entry{"Cabinet", Cabinet},
    Entry{"Modules", Xm},
    Entry{"Modules", It},
    Entry{"Modules", S3m},
    Entry{"Modules", Mod},
    Entry{"Shortcut", Shortcut},
    Entry{"Registry", Registry},
    Entry{"Armor", Armor},
    Entry{"Mail", Mail},
    Entry{"Ini", Ini},
    Entry{"Metafile", Metafile},
    Entry{"Worksheet", Worksheet},
    Entry{"Icon", Icon},
    Entry{"Netpbm", Netpbm},
    Entry{"Pcx", Pcx},
    Entry{"Dbase", Dbase},
    Entry{"Targa", Targa},
};

} // namespace

std::span<const Entry> All() {
    return Table;
}

} // namespace varnholt::recover::kinds

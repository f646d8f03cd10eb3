#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

// The header behind the magic: class, byte order and version 1, seven bytes
// of zero padding, a type of 1..4 and an ELF version of 1 in its byte order.
// Some 120 fixed bits; 80 are counted. Then the sizes the class implies for
// the header and its table entries, and tables that lie inside the file.
bool Elf(const View& v, Findings& f) {
    const Bytes d = v.Head;
    if (d.size() < 24 || (d[4] != 1 && d[4] != 2) || (d[5] != 1 && d[5] != 2) || d[6] != 1)
        return false;
    for (std::size_t i = 9; i < 16; ++i)
        if (d[i] != 0)
            return false;
    const bool little = d[5] == 1, wide = d[4] == 2;
    const std::uint32_t type = U16(d, 16, little);
    if (type < 1 || type > 4 || U32(d, 20, little) != 1)
        return false;
    f.Fixes(80);
    const std::uint64_t header = wide ? 64 : 52;
    if (!Has(d, 0, header)) {
        f.Short();
        return true;
    }
    const std::uint64_t at = wide ? 52 : 40; // e_ehsize and what follows it
    const std::uint64_t programs = wide ? U64(d, 32, little) : U32(d, 28, little);
    const std::uint64_t sections = wide ? U64(d, 40, little) : U32(d, 32, little);
    const std::uint64_t phentsize = U16(d, at + 2, little), phnum = U16(d, at + 4, little);
    const std::uint64_t shentsize = U16(d, at + 6, little), shnum = U16(d, at + 8, little);
    const std::uint64_t names = U16(d, at + 10, little);
    if (U16(d, at, little) != header)
        f.Contradict("a header size of " + std::to_string(U16(d, at, little)));
    else if (phnum > 0 && (phentsize != (wide ? 56u : 32u) || programs < header))
        f.Contradict("program headers of " + std::to_string(phentsize) + " bytes at " +
                     std::to_string(programs));
    else if (shnum > 0 && (shentsize != (wide ? 64u : 40u) || sections < header))
        f.Contradict("section headers of " + std::to_string(shentsize) + " bytes at " +
                     std::to_string(sections));
    else if (shnum > 0 && names >= shnum && names != 0xFFFF)
        f.Contradict("a section name table " + std::to_string(names) + " of " +
                     std::to_string(shnum));
    else if (programs > v.FileSize || programs + phnum * phentsize > v.FileSize ||
             sections > v.FileSize || sections + shnum * shentsize > v.FileSize)
        f.Cut("its tables end past the file");
    else
        f.Agree("its header and table sizes agree");
    return true;
}

} // namespace varnholt::recover::kinds

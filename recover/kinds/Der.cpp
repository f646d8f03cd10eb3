#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

namespace {

// A DER SEQUENCE's header at at: its tag, a length of two bytes, and the
// offset where its contents end; 0 where it is not one.
std::uint64_t SequenceEnd(Bytes d, std::uint64_t at) {
    if (!Has(d, at, 4) || d[Index(at)] != 0x30 || d[Index(at + 1)] != 0x82)
        return 0;
    return at + 4 + Be16(d, at + 2);
}

} // namespace

// An X.509 certificate in DER: a SEQUENCE whose length of two bytes is the
// file's, holding the certificate's own SEQUENCE, whose first field is the
// explicit version (v1 to v3), the serial number's INTEGER after it.
std::optional<Match> DerCertificate(const View& v) {
    const Bytes d = v.Head;
    const std::uint64_t end = SequenceEnd(d, 0), inner = SequenceEnd(d, 4);
    if (end == 0 || inner == 0 || !At(d, 8, "\xA0\x03\x02\x01") || !Has(d, 0, 14) || d[12] > 2 ||
        d[13] != 0x02)
        return std::nullopt;
    Findings f;
    if (end > v.FileSize)
        f.Cut("its length runs past the end");
    else if (end != v.FileSize || inner > end)
        f.Contradict("lengths that do not fill the file");
    else
        f.Agree("its two lengths fit the file", 16);
    return f.Make("X.509 certificate (DER)", 16 + 16 + 40);
}

} // namespace varnholt::recover::kinds

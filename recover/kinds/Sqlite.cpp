#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

// The database header: a page size that is a power of two, file format
// versions 1 or 2, the payload fractions every database has, and whole
// pages, as many as the header counts where that count is current.
bool Sqlite(const View& v, Findings& f) {
    const Bytes d = v.Head;
    if (!Has(d, 0, 100)) {
        f.Short();
        return true;
    }
    const std::uint64_t page = Be16(d, 16) == 1 ? 65536 : Be16(d, 16);
    if (page < 512 || (page & (page - 1)) != 0 || d[18] < 1 || d[18] > 2 || d[19] < 1 ||
        d[19] > 2 || d[21] != 64 || d[22] != 32 || d[23] != 32) {
        f.Contradict("a page size of " + std::to_string(page) + " or header fields that are not");
        return true;
    }
    const std::uint64_t pages = Be32(d, 28);
    const bool current = pages > 0 && Be32(d, 24) == Be32(d, 92);
    if (current && pages * page > v.FileSize)
        f.Cut(Count(pages, "page", "pages") + " run past the end");
    else if (current && pages * page < v.FileSize)
        f.Contradict(Count(pages, "page", "pages") + " of " + std::to_string(page) +
                     " bytes are not the file");
    else if (v.FileSize % page != 0)
        f.Cut("the file is not whole pages");
    else
        f.Agree(std::to_string(v.FileSize / page) + " pages of " + std::to_string(page) + " bytes");
    return true;
}

} // namespace varnholt::recover::kinds

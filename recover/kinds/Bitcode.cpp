#include "recover/kinds/Read.h"

namespace varnholt::recover::kinds {

// LLVM IR bitcode: its magic, then top-level blocks, each entered by a
// 32-bit word (abbreviation 1, the block's id, its abbreviation width,
// zeros to the word's end) and a word counting the block's words. The
// chain of blocks ends at the file's last byte.
std::optional<Match> LlvmBitcode(const View& v) {
    const Bytes d = v.Head;
    if (!At(d, 0, "BC\xC0\xDE") || !Has(d, 0, 12))
        return std::nullopt;
    Findings f;
    std::uint64_t at = 4;
    int blocks = 0;
    for (; blocks < 64 && at < v.FileSize; ++blocks) {
        const auto header = Slice(v, at, 8);
        if (!header) {
            if (at + 8 > v.FileSize)
                f.Cut("a block runs past the end");
            else
                f.Short(); // a block's start between the head and the tail
            break;
        }
        const std::uint32_t enter = Le32(*header, 0);
        // Abbreviation 1, an id of one 8-bit chunk, a width of one 4-bit
        // chunk, the rest of the word zero.
        if ((enter & 3) != 1 || (enter & (1u << 9)) != 0 || (enter & (1u << 13)) != 0 ||
            (enter >> 14) != 0) {
            f.Contradict("no block entered at byte " + std::to_string(at));
            break;
        }
        at += 8 + 4 * std::uint64_t{Le32(*header, 4)};
    }
    if (!f.Contradicted() && at == v.FileSize)
        f.Agree(Count(blocks, "block", "blocks") + " chained to its end", 16);
    else if (!f.Contradicted() && at > v.FileSize)
        f.Cut("its last block runs past the end");
    return f.Make("LLVM IR bitcode", 32 + 16);
}

} // namespace varnholt::recover::kinds

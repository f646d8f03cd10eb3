// The witnesses of a best reading, for libFuzzer: a file, a setting and
// what the ranking says of its reading (its class, kind, whether a
// signature database named it, the swapped twin's structure) from the
// input's first bytes; the structure is what recover's own kinds find at
// that reading, checked against the file as the ranking checks it. Then
// the text check and the compression witness on their own.
//
// The input: a byte of flags, a word for the setting, a byte for the
// class, the ranking's bytes, a word for how much longer the file is than
// the bytes it holds, then the file.
#include "format/Transforms.h"
#include "recover/Witnesses.h"
#include "tests/fuzz/Fuzzed.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace fuzzed;
    Reader in({data, size});
    const std::uint8_t flags = in.Byte();
    BestReading best;
    best.S = SettingOf(in.Word());
    best.Dominant = static_cast<ByteClass>(in.Byte() % (static_cast<int>(ByteClass::Count) + 1));
    Ranking ranking = FuzzedRanking(in);
    const std::uint16_t extra = in.Word();
    const FileSample file = FuzzedFile(in.Rest(), flags % 3, extra * 16u);
    if (file.Head.empty())
        return 0;

    // The reading as the kinds see it: head and tail deciphered alike.
    std::vector<std::uint8_t> head(
        file.Head.begin(), file.Head.begin() + static_cast<std::ptrdiff_t>(
                                                   std::min(file.Head.size(), RecoverSampleSize)));
    std::vector<std::uint8_t> tail(file.Tail.begin(), file.Tail.end());
    varnholt::TransformBlock(varnholt::Direction::Decrypt, best.S.Active(), best.S.Shift, head);
    varnholt::TransformBlock(varnholt::Direction::Decrypt, best.S.Active(), best.S.Shift, tail);
    const kinds::View view{head, tail, file.SizeKnown ? file.Size : head.size()};
    for (const kinds::Entry& e : kinds::All())
        if ((best.Structure = e.Recognize(view)))
            break;
    best.Kind = best.Structure ? best.Structure->Kind : ClassName(best.Dominant);
    best.Encoding = static_cast<TextEncoding>((flags >> 5) % 5);
    best.Recognized = (flags & 8) != 0;
    best.SwappedVerified = (flags & 16) != 0;
    best.SignatureBits = best.Structure || best.Recognized ? flags >> 2 : 0;
    if (ranking.CannotTell.empty()) {
        static_cast<Setting&>(ranking.Candidates[0]) = best.S;
        ranking.Candidates[0].Kind = best.Kind;
    }

    const std::vector<Witness> witnesses = AskWitnesses(file, best, ranking);
    if (witnesses.empty())
        std::abort();
    for (const Witness& w : witnesses)
        if (w.Name().empty() || (w.Applies && w.Why.empty()))
            std::abort();
    (void)UncleanText(head, best.Dominant, best.Encoding);
    const PairOrderEvidence order = ComparePairOrder(file.Head, best.S);
    if (order.Bits < 0 || order.SwappedBits < 0)
        std::abort();
    return 0;
}

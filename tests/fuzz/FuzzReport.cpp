// recover's report, for libFuzzer: rankings made up from bytes (any texts,
// scores and witnesses a ranking may hold, as a signature database's names
// may be anything) and any file name, through every line, list, verdict
// and JSON object the front ends print.
#include "tests/fuzz/Fuzzed.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace fuzzed;
    Reader in({data, size});
    const std::string name = in.Text(255);
    const Ranking r = FuzzedRanking(in);
    Report(name, r);
    // The verdict is sure only where a witness looked and none disagreed.
    if (Unsure(r).empty() && (!r.CannotTell.empty() || r.Witnesses.empty() ||
                              std::any_of(r.Witnesses.begin(), r.Witnesses.end(),
                                          [](const Witness& w) { return w.Applies && !w.Agrees; })))
        std::abort();
    const Bytes rest = in.Rest();
    const std::string text(rest.begin(), rest.end());
    if (!IsUtf8(JsonString(text)))
        std::abort();
    return 0;
}

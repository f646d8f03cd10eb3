#include "cli/Magic.h"

#include <dlfcn.h>
#include <magic.h>

#include <algorithm>
#include <string>
#include <vector>

namespace varnholt::cli {

struct MagicRecognizer::Cookie {
    magic_t Magic;
};

namespace {

// libmagic is opened when recover first asks it, not linked: its loading
// (and that of the three compression libraries it needs) would otherwise
// slow every start of the program, though only recover uses it.
struct MagicLibrary {
    decltype(&::magic_open) Open = nullptr;
    decltype(&::magic_load) Load = nullptr;
    decltype(&::magic_buffer) Buffer = nullptr;
    decltype(&::magic_close) Close = nullptr;
};

// Null when the library or one of its functions is missing.
const MagicLibrary* Library() {
    static const MagicLibrary* const library = []() -> const MagicLibrary* {
        void* handle = ::dlopen("libmagic.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return nullptr;
        static MagicLibrary l;
        l.Open = reinterpret_cast<decltype(l.Open)>(::dlsym(handle, "magic_open"));
        l.Load = reinterpret_cast<decltype(l.Load)>(::dlsym(handle, "magic_load"));
        l.Buffer = reinterpret_cast<decltype(l.Buffer)>(::dlsym(handle, "magic_buffer"));
        l.Close = reinterpret_cast<decltype(l.Close)>(::dlsym(handle, "magic_close"));
        if (!l.Open || !l.Load || !l.Buffer || !l.Close)
            return nullptr;
        return &l;
    }();
    return library;
}

// What libmagic says, whole (Kind cuts it); "" for no match and for its
// words for nothing in particular ("data", "empty", "very short file").
std::string Describe(magic_t magic, std::span<const std::uint8_t> bytes) {
    const char* text = Library()->Buffer(magic, bytes.data(), bytes.size());
    if (!text)
        return "";
    std::string description = text;
    if (description == "data" || description.starts_with("empty") ||
        description.starts_with("very short file"))
        return "";
    return description;
}

// The kind as a person reads it: the description up to its first comma
// ("PNG image data, 16 x 16, ..." names the kind first, the details after).
std::string Kind(const std::string& description) {
    return description.substr(0, description.find(','));
}

// The kind for comparing two descriptions: its first two words, since the
// words after them often print fields of the bytes.
std::string KindKey(const std::string& description) {
    std::string kind = Kind(description);
    const auto first = kind.find(' ');
    if (first != std::string::npos)
        kind = kind.substr(0, kind.find(' ', first + 1));
    return kind;
}

} // namespace

std::unique_ptr<MagicRecognizer> MagicRecognizer::Open() {
    // Text, encodings and compressed contents are left to recover's own
    // model: they are slow in libmagic and the model tells text better.
    const int flags = MAGIC_NO_CHECK_TEXT | MAGIC_NO_CHECK_ENCODING | MAGIC_NO_CHECK_TOKENS |
                      MAGIC_NO_CHECK_JSON | MAGIC_NO_CHECK_CSV | MAGIC_NO_CHECK_COMPRESS |
                      MAGIC_NO_CHECK_APPTYPE | MAGIC_ERROR;
    const MagicLibrary* library = Library();
    if (!library)
        return nullptr;
    magic_t magic = library->Open(flags);
    if (!magic)
        return nullptr;
    if (library->Load(magic, nullptr) != 0) {
        library->Close(magic);
        return nullptr;
    }
    return std::unique_ptr<MagicRecognizer>(new MagicRecognizer(new Cookie{magic}));
}

MagicRecognizer::MagicRecognizer(Cookie* cookie) : Cookie_(cookie) {}

MagicRecognizer::~MagicRecognizer() {
    Library()->Close(Cookie_->Magic);
    delete Cookie_;
}

std::optional<recover::Recognition>
MagicRecognizer::Recognize(std::span<const std::uint8_t> plain) {
    const std::string description = Describe(Cookie_->Magic, plain);
    if (description.empty())
        return std::nullopt;
    // libmagic does not say how strong a match is. The bytes it rests on
    // measure it: each of the first 16 bytes is changed in its lowest bit,
    // and a byte that then changes the kind is a fixed byte of the magic.
    // A magic at a larger offset counts for nothing here (recover's own
    // kinds know tar).
    // Four bytes are changed at once first, and only a group that changes
    // the kind is probed byte by byte: a weak magic costs a few calls.
    const std::string key = KindKey(description);
    std::vector<std::uint8_t> probe(plain.begin(), plain.end());
    const std::size_t probed = std::min<std::size_t>(probe.size(), 16);
    const auto changes = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            probe[i] ^= 1;
        const bool changed = KindKey(Describe(Cookie_->Magic, probe)) != key;
        for (std::size_t i = from; i < to; ++i)
            probe[i] ^= 1;
        return changed;
    };
    int fixed = 0;
    for (std::size_t group = 0; group < probed && fixed < 8; group += 4) {
        const std::size_t end = std::min(group + 4, probed);
        if (!changes(group, end))
            continue;
        for (std::size_t i = group; i < end && fixed < 8; ++i)
            fixed += changes(i, i + 1) ? 1 : 0;
    }
    // What it matched, not what that is worth: recover weighs it.
    if (fixed == 0)
        return std::nullopt;
    recover::Recognition r;
    r.FixedBits = 8 * fixed;
    r.Kind = Kind(description);
    r.Why = "libmagic: " + description;
    return r;
}

} // namespace varnholt::cli

// libmagic, the signature database behind file(1), as a Recognizer for
// recover. Its database is loaded once and asked about many candidates.
#pragma once

#include "recover/Recover.h"

#include <memory>

namespace varnholt::cli {

class MagicRecognizer : public recover::Recognizer {
  public:
    // Null when libmagic or its database cannot be loaded; recover then goes
    // on with its own signatures.
    static std::unique_ptr<MagicRecognizer> Open();
    ~MagicRecognizer() override;
    MagicRecognizer(const MagicRecognizer&) = delete;
    MagicRecognizer& operator=(const MagicRecognizer&) = delete;

    std::optional<recover::Recognition> Recognize(std::span<const std::uint8_t> plain) override;

  private:
    struct Cookie;
    explicit MagicRecognizer(Cookie* cookie);
    Cookie* Cookie_;
};

} // namespace varnholt::cli

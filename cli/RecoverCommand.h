// recover over many files and folders, and decrypt --auto: the command-line
// front ends of the ranking in Recover.h.
#pragma once

#include "cli/FileCipher.h"
#include "cli/Walk.h"
#include "recover/Recover.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace varnholt::cli {

struct RecoverOptions {
    bool Json = false;      // one JSON object per file and line
    bool Recursive = false; // a folder stands for every file under it
};

// Prints the settings of each file (with one FILE and no folder: the ranked
// candidates in full). Returns the exit status: 1 when any file could not be
// read or recover cannot tell its settings.
int RunRecover(const std::vector<std::string>& paths, const RecoverOptions& options);

// Deciphers source into dest with the settings recover finds, where its
// verdict is sure (recover::Unsure: every witness of the best reading that
// applies agrees) and that reading has a level (recover::LooksPlain);
// otherwise nothing is written. Throws FileError with the reason, and the
// top candidates where the verdict is unsure.
void AutoDecryptFile(const std::string& source, const std::string& dest,
                     const OutputOptions& options);

// decrypt --auto --same-settings: files enciphered with one password,
// deciphered with the one setting their pooled evidence names
// (recover::RankTogether) where the pool is sure of it and it has a level
// (recover::PooledUnsure), each file only where its own reading does not
// contradict it and its own bytes tell it from the readings the pool's sum
// cannot rule out for it.
class SameSettingsDecrypt {
  public:
    // Reads the start of every source (regular files only) and decides.
    // A source that cannot be read counts for nothing; it fails when it is
    // deciphered.
    explicit SameSettingsDecrypt(const std::vector<std::string>& sources);

    // Why no setting is named for the files together, or "" when one is.
    const std::string& Unsure() const { return Unsure_; }
    // Why the files together name no setting where only the files sure on
    // their own are deciphered (they agree on one), or "".
    const std::string& OnlySureAlone() const { return OnlySureAlone_; }
    // The files that shared another's vote (the same path again, a hard
    // link, a copy), each with what it shared: name and text of a message.
    const std::vector<std::pair<std::string, std::string>>& SharedVotes() const {
        return SharedVotes_;
    }

    // Deciphers source into dest with the pooled setting. Throws FileError
    // where the pool is unsure, where the file's own reading contradicts
    // the setting, and where the start of the file changed since it was read.
    void DecryptFile(const std::string& source, const std::string& dest,
                     const OutputOptions& options) const;

  private:
    struct Verdict {
        std::string Refusal; // why this file is not deciphered, or ""
        std::uint64_t SampleHash = 0;
    };
    std::map<std::string, Verdict> Files_;
    std::string Unsure_;
    std::string OnlySureAlone_;
    std::vector<std::pair<std::string, std::string>> SharedVotes_;
    CipherSettings Settings_;
};

} // namespace varnholt::cli

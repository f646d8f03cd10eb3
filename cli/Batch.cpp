#include "cli/Batch.h"

#include "cli/Errors.h"
#include "cli/RecoverCommand.h"

#include <cerrno>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <vector>

namespace varnholt::cli {

namespace {

// One file with the settings given, or with those recover finds (for it
// alone, or for all the files together when same is set). Throws FileError.
void CipherOne(const CipherRequest& r, const std::string& source, const std::string& dest,
               const SameSettingsDecrypt* same = nullptr) {
    if (same)
        same->DecryptFile(source, dest, r.Output);
    else if (r.AutoSettings)
        AutoDecryptFile(source, dest, r.Output);
    else
        CipherFile(r.Settings, source, dest, r.Output);
}

// Every file a batch's operands stand for, in the order RunBatch takes them.
std::vector<std::string> BatchSources(const CipherRequest& r) {
    std::vector<std::string> sources;
    for (const std::string& operand : r.Paths) {
        struct stat info {};
        const bool tree =
            r.Recursive && ::stat(operand.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        for (const Entry& e : Expand({operand}, tree))
            if (!e.Error)
                sources.push_back(e.Path);
    }
    return sources;
}

} // namespace

std::string BaseName(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    const auto slash = p.find_last_of('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string OutputName(const std::string& source, const std::string& suffix, Direction direction) {
    std::string name = BaseName(source);
    if (direction == Direction::Encrypt)
        return name + suffix;
    if (!suffix.empty() && name.size() > suffix.size() && name.ends_with(suffix))
        name.erase(name.size() - suffix.size());
    return name;
}

void MakeFolders(const std::string& dir, const std::string& path) {
    std::string folder = dir;
    for (std::size_t from = 0; from < path.size();) {
        const auto slash = path.find('/', from);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        folder += '/';
        folder.append(path, from, end - from);
        from = end + 1;
        struct stat st {};
        if (::mkdir(folder.c_str(), 0777) == 0)
            continue;
        const int error = errno;
        if (error != EEXIST)
            throw FileError(DisplayName(folder), ErrorText(error));
        if (::stat(folder.c_str(), &st) < 0 || !S_ISDIR(st.st_mode))
            throw FileError(DisplayName(folder), ErrorText(ENOTDIR));
    }
}

int RunOne(const CipherRequest& r) {
    try {
        CipherOne(r, r.Paths[0], r.Paths[1]);
        return ExitOk;
    } catch (const FileError& e) {
        PrintFileError(e);
        return ExitFailed;
    }
}

int RunBatch(const CipherRequest& r) {
    const std::string& dir = *r.OutputDir;
    struct stat st {};
    if (::stat(dir.c_str(), &st) < 0) {
        PrintError(DisplayName(dir), ErrorText(errno));
        return ExitFailed;
    }
    if (!S_ISDIR(st.st_mode)) {
        PrintError(DisplayName(dir), ErrorText(ENOTDIR));
        return ExitFailed;
    }
    std::optional<SameSettingsDecrypt> same;
    if (r.SameSettings) {
        same.emplace(BatchSources(r));
        for (const auto& [name, shared] : same->SharedVotes())
            PrintError(name, shared);
        if (!same->Unsure().empty())
            PrintMessage("not deciphered: the files together: " + same->Unsure());
        else if (!same->OnlySureAlone().empty())
            PrintMessage("the files together: " + same->OnlySureAlone() +
                         "; only the files sure on their own are deciphered");
    }
    std::set<std::string> written;
    int failed = 0;
    int count = 0;
    for (const std::string& operand : r.Paths) {
        // With -r a folder stands for the files under it, each written at
        // the same place under DIR.
        struct stat info {};
        const bool tree =
            r.Recursive && ::stat(operand.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        const std::vector<Entry> sources = Expand({operand}, tree);
        const std::string top = operand.ends_with('/') ? operand : operand + "/";
        for (const auto& [source, walkError] : sources) {
            ++count;
            const std::string relative = tree ? source.substr(top.size()) : BaseName(source);
            const auto slash = relative.find_last_of('/');
            const std::string folder =
                slash == std::string::npos ? dir : dir + "/" + relative.substr(0, slash);
            const std::string dest = folder + "/" + OutputName(source, r.Suffix, r.Settings.Mode);
            try {
                if (walkError)
                    throw FileError(DisplayName(source), ErrorText(walkError));
                // Two sources of one name: the second must not replace the
                // first. A name counts once its file is written: a source
                // that failed leaves it free.
                if (written.contains(dest))
                    throw FileError(DisplayName(dest), "written already by this command");
                if (tree)
                    MakeFolders(dir, relative.substr(0, slash == std::string::npos ? 0 : slash));
                CipherOne(r, source, dest, same ? &*same : nullptr);
                written.insert(dest);
            } catch (const FileError& e) {
                PrintFileError(e);
                ++failed;
            }
        }
    }
    if (failed > 0) {
        PrintMessage(std::to_string(failed) + " of " + std::to_string(count) + " files failed");
        return ExitFailed;
    }
    return ExitOk;
}

} // namespace varnholt::cli

#include "cli/Batch.h"

#include "cli/Errors.h"
#include "cli/RecoverCommand.h"
#include "cli/Walk.h"

#include <cerrno>
#include <map>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace varnholt::cli {

namespace {

// One file with the settings given, or with those recover finds (for it
// alone, or for all the files together when same is set). Throws FileError.
void CipherOne(const CipherRequest& r, const std::string& source, const std::string& dest,
               const OutputOptions& output, const SameSettingsDecrypt* same = nullptr) {
    if (same)
        same->DecryptFile(source, dest, output);
    else if (r.AutoSettings)
        AutoDecryptFile(source, dest, output);
    else
        CipherFile(r.Settings, source, dest, output);
}

// One file of a batch: where it comes from and where it goes.
struct BatchFile {
    Entry Source;
    std::string Folder; // the folders to make under DIR, relative ("" for none)
    std::string Dest;   // DIR/Folder/name
    bool Tree = false;  // met in a folder's tree
};

using FileId = std::pair<dev_t, ino_t>;

std::optional<FileId> IdOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) < 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

// Every file a batch's operands stand for, in the order RunBatch takes them,
// each with its destination. The output folder is left out of every tree:
// its files are this run's results, never its sources.
std::vector<BatchFile> BatchFiles(const CipherRequest& r, const std::optional<Excluded>& output) {
    const std::string& dir = *r.OutputDir;
    std::vector<BatchFile> files;
    for (const std::string& operand : r.Paths) {
        // With -r a folder stands for the files under it, each written at
        // the same place under DIR.
        struct stat info {};
        const bool tree =
            r.Recursive && ::stat(operand.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        const std::string top = operand.ends_with('/') ? operand : operand + "/";
        for (Entry& source : Expand({operand}, tree, output)) {
            BatchFile f;
            // (The top itself comes back only as a folder that cannot be read.)
            const bool under = tree && source.Path.size() >= top.size();
            const std::string relative =
                under ? source.Path.substr(top.size()) : BaseName(source.Path);
            const auto slash = relative.find_last_of('/');
            f.Folder = slash == std::string::npos ? "" : relative.substr(0, slash);
            f.Dest = JoinPath(JoinPath(dir, f.Folder),
                              OutputName(source.Path, r.Suffix, r.Settings.Mode));
            f.Tree = tree;
            f.Source = std::move(source);
            files.push_back(std::move(f));
        }
    }
    return files;
}

bool Readable(const Entry& e) {
    return e.Error == 0 && !e.Special;
}

// The output folder, made when missing (its parent must exist, as for
// mkdir); whether this run made it. Throws FileError.
bool MakeOutputFolder(const std::string& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
            throw FileError(DisplayName(dir), ErrorText(ENOTDIR));
        return false;
    }
    if (errno != ENOENT)
        throw FileError(DisplayName(dir), ErrorText(errno));
    if (::mkdir(dir.c_str(), 0777) < 0)
        throw FileError(DisplayName(dir), ErrorText(errno));
    return true;
}

} // namespace

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (name.empty())
        return folder;
    if (folder.empty())
        return name;
    return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

std::vector<std::string> MakeFolders(const std::string& dir, const std::string& path) {
    std::vector<std::string> made;
    std::string folder = dir;
    for (std::size_t from = 0; from < path.size();) {
        const auto slash = path.find('/', from);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        folder = JoinPath(folder, path.substr(from, end - from));
        from = end + 1;
        struct stat st {};
        if (::mkdir(folder.c_str(), 0777) == 0) {
            made.push_back(folder);
            continue;
        }
        const int error = errno;
        if (error != EEXIST)
            throw FileError(DisplayName(folder), ErrorText(error));
        if (::stat(folder.c_str(), &st) < 0 || !S_ISDIR(st.st_mode))
            throw FileError(DisplayName(folder), ErrorText(ENOTDIR));
    }
    return made;
}

int RunOne(const CipherRequest& r) {
    try {
        CipherOne(r, r.Paths[0], r.Paths[1], r.Output);
        return ExitOk;
    } catch (const FileError& e) {
        PrintFileError(e);
        return ExitFailed;
    }
}

int RunBatch(const CipherRequest& r) {
    const std::string& dir = *r.OutputDir;
    // Folders this run made, removed again at the end where nothing was
    // written into them.
    std::vector<std::string> made;
    try {
        if (MakeOutputFolder(dir))
            made.push_back(dir);
    } catch (const FileError& e) {
        PrintFileError(e);
        return ExitFailed;
    }
    std::optional<Excluded> outputFolder;
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0)
        outputFolder = Excluded{st.st_dev, st.st_ino};
    const std::vector<BatchFile> files = BatchFiles(r, outputFolder);

    // The sources not read yet, by device and inode: --force must not
    // replace one of them with another file's result before it is read.
    std::map<FileId, int> unread;
    std::vector<std::optional<FileId>> ids;
    for (const BatchFile& f : files) {
        ids.push_back(Readable(f.Source) ? IdOf(f.Source.Path) : std::nullopt);
        if (ids.back())
            ++unread[*ids.back()];
    }

    std::optional<SameSettingsDecrypt> same;
    if (r.SameSettings) {
        std::vector<std::string> sources;
        for (const BatchFile& f : files)
            if (Readable(f.Source))
                sources.push_back(f.Source.Path);
        same.emplace(sources);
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
    for (std::size_t i = 0; i < files.size(); ++i) {
        const BatchFile& f = files[i];
        const Entry& source = f.Source;
        OutputOptions output = r.Output;
        output.ComputedName = true;
        output.RegularOnly = source.Walked;
        try {
            if (!Readable(source))
                throw FileError(DisplayName(source.Path), EntryErrorText(source));
            if (source.Outside)
                PrintWarning(DisplayName(source.Path), OutsideText);
            // Two sources of one name: the second must not replace the
            // first. A name counts once its file is written: a source
            // that failed leaves it free.
            if (written.contains(f.Dest))
                throw FileError(DisplayName(f.Dest, true), "written already by this command");
            if (const auto dest = IdOf(f.Dest); dest && unread.contains(*dest) && dest != ids[i])
                throw FileError(DisplayName(f.Dest, true),
                                "a source of this command not read yet; not replaced");
            if (f.Tree)
                for (std::string& folder : MakeFolders(dir, f.Folder))
                    made.push_back(std::move(folder));
            CipherOne(r, source.Path, f.Dest, output, same ? &*same : nullptr);
            written.insert(f.Dest);
        } catch (const FileError& e) {
            PrintFileError(e);
            ++failed;
        }
        if (ids[i] && --unread[*ids[i]] == 0)
            unread.erase(*ids[i]);
    }
    // Deepest first; a folder that holds anything stays.
    for (auto folder = made.rbegin(); folder != made.rend(); ++folder)
        ::rmdir(folder->c_str());
    if (failed > 0) {
        PrintMessage(std::to_string(failed) + " of " + std::to_string(files.size()) +
                     " files failed");
        return ExitFailed;
    }
    return ExitOk;
}

} // namespace varnholt::cli

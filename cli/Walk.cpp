#include "cli/Walk.h"

#include "cli/Errors.h"
#include "format/Names.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fts.h>
#include <iterator>
#include <sys/stat.h>

namespace varnholt::cli {

namespace {

// The folder's own path with every link resolved, to tell a link that
// leads out of it; "" where it cannot be resolved (then none is told).
std::string Resolved(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return "";
    std::string out(resolved);
    std::free(resolved);
    return out;
}

bool Inside(const std::string& path, const std::string& folder) {
    return folder == "/" ? path.starts_with('/')
                         : path.starts_with(folder) &&
                               (path.size() == folder.size() || path[folder.size()] == '/');
}

// A symbolic link met in the walk: a link to a folder is not followed, one
// to a file is read as the file, and said when it leads out of the folder.
Entry LinkEntry(const std::string& path, const std::string& top) {
    Entry e{.Path = path, .Walked = true, .Link = true};
    struct stat target {};
    if (::stat(path.c_str(), &target) < 0)
        return e; // dangling: fails, and is reported, when it is opened
    if (S_ISDIR(target.st_mode)) {
        e.Error = EISDIR;
        return e;
    }
    e.Special = !S_ISREG(target.st_mode);
    const std::string file = Resolved(path);
    e.Outside = !top.empty() && !file.empty() && !Inside(file, top);
    return e;
}

// Every file under the folder top, sorted by their paths' bytes; a folder
// that cannot be read is an entry of its own, and the walk goes on.
void Walk(const std::string& top, const std::optional<Excluded>& excluded,
          std::vector<Entry>& out) {
    std::vector<Entry> found;
    const std::string resolvedTop = Resolved(top);
    std::string root = top;
    char* roots[] = {root.data(), nullptr};
    // Physical: links are seen as links; no chdir, so nothing depends on the
    // working folder and a long path fails alone.
    FTS* fts = ::fts_open(roots, FTS_PHYSICAL | FTS_NOCHDIR | FTS_COMFOLLOW, nullptr);
    if (fts == nullptr) {
        out.push_back({.Path = top, .Error = errno});
        return;
    }
    errno = 0;
    while (FTSENT* e = ::fts_read(fts)) {
        const std::string path(e->fts_path, e->fts_pathlen);
        switch (e->fts_info) {
        case FTS_D:
            if (excluded && e->fts_level > 0 && e->fts_statp->st_dev == excluded->Device &&
                e->fts_statp->st_ino == excluded->Inode)
                ::fts_set(fts, e, FTS_SKIP);
            break;
        case FTS_DP:
            break;
        case FTS_DNR:
        case FTS_ERR:
        case FTS_NS:
            found.push_back({.Path = path, .Error = e->fts_errno, .Walked = true});
            break;
        case FTS_DC:
            found.push_back({.Path = path, .Error = ELOOP, .Walked = true});
            break;
        case FTS_SL:
        case FTS_SLNONE:
            found.push_back(LinkEntry(path, resolvedTop));
            break;
        case FTS_F:
            found.push_back({.Path = path, .Walked = true});
            break;
        default: // a FIFO, a device or a socket: opening one may wait, or read for ever
            found.push_back({.Path = path, .Walked = true, .Special = true});
            break;
        }
        errno = 0;
    }
    if (errno != 0)
        found.push_back({.Path = top, .Error = errno, .Walked = true});
    ::fts_close(fts);
    std::sort(found.begin(), found.end(),
              [](const Entry& a, const Entry& b) { return varnholt::PathBefore(a.Path, b.Path); });
    out.insert(out.end(), std::make_move_iterator(found.begin()),
               std::make_move_iterator(found.end()));
}

} // namespace

std::vector<Entry> Expand(const std::vector<std::string>& paths, bool recursive,
                          const std::optional<Excluded>& excluded) {
    std::vector<Entry> files;
    for (const std::string& path : paths) {
        struct stat st {};
        if (recursive && path != "-" && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            Walk(path, excluded, files);
        else
            files.push_back({.Path = path});
    }
    return files;
}

std::string EntryErrorText(const Entry& e) {
    if (e.Special)
        return NotRegularText;
    if (e.Link && e.Error == EISDIR)
        return ErrorText(EISDIR) + " (a link to a folder, not followed)";
    return ErrorText(e.Error);
}

} // namespace varnholt::cli

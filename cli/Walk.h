// The files a list of paths stands for: with -r, a folder stands for every
// file under it.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace varnholt::cli {

// A file a list of paths stands for, or a folder the walk could not open or
// read (Error set: it is reported, and counted as failed).
struct Entry {
    std::string Path;
    int Error = 0;
    bool Walked = false;  // met in a folder, not named: only a regular file is read
    bool Link = false;    // a symbolic link met in a folder
    bool Outside = false; // such a link to a file outside the folder walked
    bool Special = false; // met in a folder and neither a file nor a folder: never opened
};

// A folder the walk leaves out, by device and inode: the output folder,
// whose files are this run's results, not its sources.
struct Excluded {
    dev_t Device = 0;
    ino_t Inode = 0;
};

// The files a list of paths stands for: with recursive, a folder stands for
// the files under it (links to folders not followed, but reported), in the
// byte order of their paths. One folder is open at a time, so no depth runs
// out of descriptors.
std::vector<Entry> Expand(const std::vector<std::string>& paths, bool recursive,
                          const std::optional<Excluded>& excluded = std::nullopt);

// An entry's failure in words: its error, "not a regular file" for a
// special one, and for a link to a folder that the walk does not follow it.
std::string EntryErrorText(const Entry& e);

// What is said of anything but a regular file met in a folder.
inline constexpr const char* NotRegularText = "not a regular file";

// What is said of a link that leads out of the folder walked.
inline constexpr const char* OutsideText = "a link to a file outside the folder, followed";

} // namespace varnholt::cli

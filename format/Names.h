// How a batch names and orders its results: the command line's folder
// batch and the browser page give the same names in the same order.
#pragma once

#include "format/Transforms.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace varnholt {

// The last part of a path, trailing slashes ignored ("a/b/" gives "b").
std::string BaseName(const std::string& path);

// The output name for a source in a batch: its base name, with suffix
// appended when enciphering and taken off (where present, case as given)
// when deciphering.
std::string OutputName(const std::string& source, const std::string& suffix, Direction direction);

// A result's path in a batch's tree: the relative source path's folders
// kept, its name as OutputName gives it ("d/a.txt" gives "d/a.txt.v").
std::string ResultPath(const std::string& relative, const std::string& suffix, Direction direction);

// The order a batch takes a folder's files in: by their paths' bytes, as
// the command line's walk sorts them ("a b", "a.txt", "a/b").
bool PathBefore(std::string_view a, std::string_view b);

// The indices of paths in that order.
std::vector<std::size_t> PathOrder(const std::vector<std::string>& paths);

// The longest name, in bytes, one part of a path may have on the systems
// the command line runs on (NAME_MAX); a longer part is "File name too long".
inline constexpr std::size_t NameMax = 255;

// What the command line says of such a name (the C library's words for
// ENAMETOOLONG), which the page says too.
inline constexpr std::string_view NameTooLongText = "File name too long";

// Whether a '/'-separated path has a part longer than NameMax bytes.
bool NameTooLong(std::string_view path);

} // namespace varnholt

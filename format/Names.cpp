#include "format/Names.h"

#include <algorithm>
#include <numeric>

namespace varnholt {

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

std::string ResultPath(const std::string& relative, const std::string& suffix,
                       Direction direction) {
    const auto slash = relative.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : relative.substr(0, slash + 1);
    return folder + OutputName(relative, suffix, direction);
}

bool PathBefore(std::string_view a, std::string_view b) {
    // Bytes as unsigned, as std::string's operator< compares them on the
    // command line's platforms and as the page's UTF-8 names must compare.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

std::vector<std::size_t> PathOrder(const std::vector<std::string>& paths) {
    std::vector<std::size_t> order(paths.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&paths](std::size_t x, std::size_t y) {
        return PathBefore(paths[x], paths[y]);
    });
    return order;
}

bool NameTooLong(std::string_view path) {
    for (std::size_t from = 0; from <= path.size();) {
        const auto slash = path.find('/', from);
        const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        if (end - from > NameMax)
            return true;
        from = end + 1;
    }
    return false;
}

} // namespace varnholt

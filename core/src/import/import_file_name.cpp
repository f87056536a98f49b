/*
 * Derives the probe hint and the asset name from a path's last component through one shared rule:
 * "." and ".." count as no name, and a leading dot belongs to the name rather than starting an
 * extension.
 */
#include "import/import_file_name.hpp"

#include "quillet/base/utf8.hpp"

namespace quillet::core {

namespace {

// The last component when it is a normal file name.
std::string normal_file_name(const std::filesystem::path& path) {
    std::string name = path.filename().string();
    // filename() of "a/.." is "..", which must give neither an extension nor a stem.
    if (name == "." || name == "..")
        return {};
    return name;
}

}  // namespace

std::string import_probe_hint(const std::filesystem::path& path) {
    const std::string name = normal_file_name(path);
    const std::size_t dot = name.rfind('.');
    // A dot at index 0, as in ".wav", starts a hidden name rather than an extension, so there is
    // no hint. "take.1.wav" gives "wav", split at the last dot.
    if (dot == std::string::npos || dot == 0)
        return {};
    std::string ext = name.substr(dot + 1);
    return base::is_valid_utf8(ext) ? ext : std::string{};
}

std::string import_asset_name(const std::filesystem::path& path) {
    const std::string name = normal_file_name(path);
    if (name.empty())
        return "Audio";
    const std::size_t dot = name.rfind('.');
    // Example: "take.1.wav" keeps "take.1", while ".wav" is kept whole.
    const std::string stem = (dot == std::string::npos || dot == 0) ? name : name.substr(0, dot);
    if (stem.empty() || !base::is_valid_utf8(stem))
        return "Audio";
    return stem;
}

}  // namespace quillet::core

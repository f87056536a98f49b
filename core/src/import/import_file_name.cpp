#include "import/import_file_name.hpp"

#include <cstdint>

namespace quillet::core {

namespace {

// The last component when it is a normal file name.
std::string normal_file_name(const std::filesystem::path& path) {
    std::string name = path.filename().string();
    if (name == "." || name == "..")
        return {};
    return name;
}

}  // namespace

bool is_valid_utf8(const std::string& text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const auto c = static_cast<std::uint8_t>(text[i]);
        std::size_t len = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n)
            return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<std::uint8_t>(text[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static constexpr std::uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

std::string import_probe_hint(const std::filesystem::path& path) {
    const std::string name = normal_file_name(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    std::string ext = name.substr(dot + 1);
    return is_valid_utf8(ext) ? ext : std::string{};
}

std::string import_asset_name(const std::filesystem::path& path) {
    const std::string name = normal_file_name(path);
    if (name.empty())
        return "Audio";
    const std::size_t dot = name.rfind('.');
    const std::string stem = (dot == std::string::npos || dot == 0) ? name : name.substr(0, dot);
    if (stem.empty() || !is_valid_utf8(stem))
        return "Audio";
    return stem;
}

}  // namespace quillet::core

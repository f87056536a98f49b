#include "quillet/core/data_dir.hpp"

#include <cstdlib>

namespace quillet::core {

std::optional<std::filesystem::path> app_data_dir() {
    // A relative XDG_CONFIG_HOME is invalid by the XDG rules and is ignored.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        return std::filesystem::path(xdg) / "quillet";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        return std::filesystem::path(home) / ".config" / "quillet";
    }
    return std::nullopt;
}

}  // namespace quillet::core

#include "quillet/core/data_dir.hpp"

#include <cstdlib>

namespace quillet::core {
namespace {

// `xdg_variable`/quillet, else $HOME/`home_relative`/quillet. A relative XDG
// folder is invalid by the XDG rules and is ignored.
std::optional<std::filesystem::path> xdg_folder(const char* xdg_variable,
                                                const char* home_relative) {
    if (const char* xdg = std::getenv(xdg_variable); xdg != nullptr && xdg[0] == '/') {
        return std::filesystem::path(xdg) / "quillet";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        return std::filesystem::path(home) / home_relative / "quillet";
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> app_data_dir() {
    return xdg_folder("XDG_CONFIG_HOME", ".config");
}

std::optional<std::filesystem::path> user_files_dir() {
    return xdg_folder("XDG_DATA_HOME", ".local/share");
}

}  // namespace quillet::core

#include "quillet/update/install_root.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "quillet/base/utf8.hpp"

namespace quillet::update {
namespace {

namespace fs = std::filesystem;

// Every entry of `folder` is one of `allowed`; false when it cannot be read.
bool holds_only(const fs::path& folder, std::initializer_list<std::string_view> allowed) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return false;
    bool only = true;
    while (const dirent* e = readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..")
            continue;
        if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
            only = false;
            break;
        }
    }
    closedir(dir);
    return only;
}

// Quoted for a POSIX shell: inside single quotes nothing is special, and a
// single quote itself is closed, escaped and opened again.
std::string shell_quoted(std::string_view text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

}  // namespace

std::optional<fs::path> installed_root(const fs::path& executable) {
    if (executable.empty() || !executable.is_absolute() || executable.filename() != "quillet" ||
        executable.parent_path().filename() != "bin") {
        return std::nullopt;
    }
    const fs::path root = executable.parent_path().parent_path();
    struct stat st {};
    if (lstat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    if (lstat((root / kInstallMarker).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return root;
}

bool root_holds_only_quillet(const fs::path& root) {
    // The install rule's layout; a new folder it installs must be named here,
    // or updates stop replacing the root in place.
    return holds_only(root, {"bin", "share"}) && holds_only(root / "bin", {"quillet"}) &&
           holds_only(root / "share", {"quillet", "applications", "icons", "mime"});
}

std::optional<fs::path> default_user_root() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home != '/' || !base::is_valid_utf8(home))
        return std::nullopt;
    return fs::path(home) / ".local/opt/quillet";
}

std::string package_install_command(const fs::path& package, const fs::path& root) {
    const std::string quoted_root = shell_quoted(root.string());
    return "mkdir -p " + quoted_root + " && tar -xf " + shell_quoted(package.string()) + " -C " +
           quoted_root;
}

}  // namespace quillet::update

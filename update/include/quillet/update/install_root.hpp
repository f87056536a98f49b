// The installed folder, which stands in for an application bundle: the install
// rule lays out `<root>/bin/quillet`, `<root>/share/quillet/` with the release
// marker, and the desktop's files under `<root>/share/`. Here: how the running
// program finds its root, when the updater may replace that root as a whole,
// and where a package saved for the user is meant to go.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quillet::update {

// The release marker, relative to the root; it holds the installed version.
inline constexpr std::string_view kInstallMarker = "share/quillet/install-root";

// The root the program at `executable` (a real, absolute path) was installed
// in: it is <root>/bin/quillet and <root> holds the marker as a regular file.
// None for a build tree or a program found anywhere else.
std::optional<std::filesystem::path> installed_root(const std::filesystem::path& executable);

// True when the root holds nothing but what an install lays out (bin/quillet,
// and under share/ only quillet, applications, icons and mime). A prefix shared
// with other programs (~/.local, /usr/local) holds more, and replacing it as a
// whole would take their files with it.
bool root_holds_only_quillet(const std::filesystem::path& root);

// The user's own root under the home folder, "$HOME/.local/opt/quillet" (the
// default of scripts/install); none without a usable HOME.
std::optional<std::filesystem::path> default_user_root();

// The command that installs a saved package into `root`, each path quoted for
// a POSIX shell: mkdir -p '<root>' && tar -xf '<package>' -C '<root>'.
std::string package_install_command(const std::filesystem::path& package,
                                    const std::filesystem::path& root);

}  // namespace quillet::update

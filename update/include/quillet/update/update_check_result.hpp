// What one finished update check and one finished install report to the
// interface.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>

namespace quillet::update {

// The outcome of one successful check.
struct UpdateCheckResult {
    // The running program's version.
    std::string current_version;
    std::string latest_version;
    std::string min_supported_version;
    std::string published_at;
    std::string notes_en;
    std::string notes_vi;
    std::string download_url;
    std::string sha256;
    // Base64 of the package's Ed25519 signature; empty when the entry has none.
    std::string signature;
    std::string platform;
    std::uint64_t size_bytes = 0;
    bool update_available = false;
    bool required = false;

    bool operator==(const UpdateCheckResult&) const = default;
};

// A finished install: the running program was replaced and restarts shortly,
// or the verified package was saved (at `package_path`) and its folder opened;
// `install_command` then unpacks it into the program's root (or the user's own
// root), empty when there is none to name.
struct UpdateInstalled {
    std::string version;
    // The new program, to start once this one has ended.
    std::filesystem::path program;
};
struct UpdatePackageOpened {
    std::string version;
    std::filesystem::path package_path;
    std::string install_command;
};
using UpdateInstallOutcome = std::variant<UpdateInstalled, UpdatePackageOpened>;

}  // namespace quillet::update

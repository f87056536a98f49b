// The install of an update on Linux.
//
// The package (a tar, plain or xz) is downloaded into memory and checked
// there: its size, its SHA-256 against the manifest, then the maker's Ed25519
// signature. Nothing is written before both pass. An installed program lives
// in a root folder `<root>` holding `bin/quillet` and the release marker
// `share/quillet/install-root` (`install_root.hpp`); such a root, when it holds
// nothing else than an install lays out, is replaced in place: the package is
// unpacked into a private staging folder beside it and swapped in with one
// atomic rename. A program that cannot be replaced in place (a build tree, a
// system package, a prefix shared with other programs, a folder we cannot
// write) gets the verified package in the user's Downloads folder instead, the
// folder opens, and the outcome carries the command that installs it.
//
// The install runs on a detached thread of its own that never touches the
// interface; the restart is the interface's (`start_relaunch_process`).
#pragma once

#include <tl/expected.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "quillet/update/install_root.hpp"
#include "quillet/update/update_check_result.hpp"

namespace quillet::update {

inline constexpr std::uint32_t kDownloadTimeoutMs = 180000;
// The most a package may hold when the manifest gives no size.
inline constexpr std::uint64_t kPackageCeilingBytes = std::uint64_t{512} << 20;

struct InstallRequest {
    // From the last check's result.
    std::string download_url;
    std::string sha256;
    std::string signature;
    std::string version;
    std::uint64_t size_bytes = 0;
    // The running program's real path, resolved once at start; empty when unknown.
    std::filesystem::path executable;
    // The setting file with the trusted public key (it may be missing).
    std::filesystem::path public_key_file;
};

// Only for tests: a refusal of the atomic exchange (return an errno value, 0
// to let it happen), and a certificate authority of their own.
struct InstallTestHooks {
    std::function<int(const std::filesystem::path& staging, const std::filesystem::path& root)>
        before_exchange;
    std::string ca_file;
};

using InstallOutcome = tl::expected<UpdateInstallOutcome, std::string>;

// The whole install, blocking: checks, download, verification, then the swap
// or the fallback. Every failure is an English text.
InstallOutcome install_update(const InstallRequest& request, const InstallTestHooks& hooks = {});

// Runs `install_update` on a detached thread, which calls `report` once. When
// no thread can be started, says why and never calls `report`.
tl::expected<void, std::string> start_update_install_thread(
    InstallRequest request, std::function<void(InstallOutcome)> report);

// Starts the new program once this process has ended: a detached process of
// its own (own session, only the standard descriptors, signals reset) waits
// 0.6 s and until this process is gone, then runs `program` with no arguments.
// Says why when it could not be started.
tl::expected<void, std::string> start_relaunch_process(const std::filesystem::path& program);

}  // namespace quillet::update

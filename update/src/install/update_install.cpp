// The install: checks before any request, the download into memory, the
// verification of those bytes, then the swap of the installed root or the
// fallback to the Downloads folder.
#include "quillet/update/update_install.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "install/downloads_fallback.hpp"
#include "install/file_tree.hpp"
#include "install/unpack.hpp"
#include "quillet/base/log.hpp"
#include "quillet/base/utf8.hpp"
#include "quillet/native/http.hpp"
#include "quillet/update/http_get.hpp"
#include "quillet/update/install_rules.hpp"
#include "quillet/update/package_signature.hpp"

namespace quillet::update {
namespace {

namespace fs = std::filesystem;
using Unexpected = tl::unexpected<std::string>;

constexpr const char* kLog = "quillet::update";

// The installed root of the running program, when it can be replaced in place:
// the executable is <root>/bin/quillet, <root> holds the release marker (so a
// build tree or a system package is never replaced) and nothing of other
// programs (so a shared prefix is never swapped away).
std::optional<fs::path> replaceable_root(const fs::path& executable) {
    const auto root = installed_root(executable);
    if (!root || root->parent_path() == *root || !root_holds_only_quillet(*root))
        return std::nullopt;
    return root;
}

bool holds_program(const fs::path& tree) {
    struct stat st {};
    return lstat((tree / "bin" / "quillet").c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           lstat((tree / kInstallMarker).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

enum class Swap { Done, Refused };

// Puts the staging tree in the root's place. One atomic exchange where the
// file system allows it; otherwise two renames with a backup under our
// prefix. The old tree is removed afterwards. A failed restore of the backup is
// an error that names where the old program is.
tl::expected<Swap, std::string> swap_in(const fs::path& staging, const fs::path& root,
                                        const InstallTestHooks& hooks) {
    int error = hooks.before_exchange ? hooks.before_exchange(staging, root) : 0;
    if (error == 0) {
        error = renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, root.c_str(), RENAME_EXCHANGE) == 0
                    ? 0
                    : errno;
    }
    fs::path old_tree;
    if (error == 0) {
        // The old tree now has the staging folder's name.
        old_tree = staging;
    } else if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
        // The file system cannot exchange: move the old tree aside, then the
        // new one in.
        const fs::path backup = make_staging_folder(root.parent_path());
        if (backup.empty() || rename(root.c_str(), backup.c_str()) != 0) {
            if (!backup.empty())
                rmdir(backup.c_str());
            base::log_warn(kLog, "cannot move {} aside: {}", root.string(), std::strerror(errno));
            return Swap::Refused;
        }
        if (rename(staging.c_str(), root.c_str()) != 0) {
            const int why = errno;
            if (rename(backup.c_str(), root.c_str()) != 0) {
                return Unexpected(fmt::format(
                    "The update could not be put in place, and the old Quillet could not be "
                    "put back: it is in {} ({}).",
                    backup.string(), std::strerror(why)));
            }
            base::log_warn(kLog, "cannot move the update into place: {}", std::strerror(why));
            return Swap::Refused;
        }
        old_tree = backup;
    } else {
        base::log_warn(kLog, "cannot exchange {} with the update: {}", root.string(),
                       std::strerror(error));
        return Swap::Refused;
    }
    std::string why;
    if (!remove_tree(old_tree, &why))
        base::log_warn(kLog, "cannot remove the old program at {}: {}", old_tree.string(), why);
    return Swap::Done;
}

// Replaces the root in place; none when this install must take the fallback.
tl::expected<std::optional<UpdateInstalled>, std::string> install_in_place(
    std::span<const std::uint8_t> package, const std::string& version,
    const InstallRequest& request, const InstallTestHooks& hooks) {
    const auto root = replaceable_root(request.executable);
    if (!root)
        return std::nullopt;
    const fs::path parent = root->parent_path();
    // What an interrupted install left behind goes first.
    remove_stale_staging(parent);
    if (!can_write_in(parent))
        return std::nullopt;
    const fs::path staging = make_staging_folder(parent);
    if (staging.empty())
        return std::nullopt;
    auto unpacked = unpack_package(package, staging);
    if (!unpacked || !holds_program(staging)) {
        base::log_warn(kLog, "update package refused: {}",
                       unpacked ? std::string("it holds no bin/quillet and release marker")
                                : unpacked.error());
        remove_tree(staging);
        return std::nullopt;
    }
    chmod(staging.c_str(), 0755);
    auto swapped = swap_in(staging, *root, hooks);
    if (!swapped) {
        remove_tree(staging);
        return Unexpected(swapped.error());
    }
    if (*swapped == Swap::Refused) {
        remove_tree(staging);
        return std::nullopt;
    }
    return UpdateInstalled{version, *root / "bin" / "quillet"};
}

}  // namespace

InstallOutcome install_update(const InstallRequest& request, const InstallTestHooks& hooks) {
    const std::string_view url = base::trim_unicode_white_space(request.download_url);
    const bool override_set = native::update_url_override_set();
    if (!authorized_download_address(url, override_set))
        return Unexpected("Update URL is not from an authorized Orvandel domain.");
    const auto expected = expected_checksum(request.sha256);
    if (!expected)
        return Unexpected("Invalid expected SHA-256 checksum in update manifest.");

    HttpGetOptions options;
    options.body_limit = request.size_bytes != 0
                             ? std::min(request.size_bytes, native::kHttpBodyCeiling)
                             : kPackageCeilingBytes;
    options.address_rule = [override_set](std::string_view target) {
        return authorized_download_address(target, override_set);
    };
    options.ca_file = hooks.ca_file;
    // Exactly the address that passed the check.
    auto got = http_get(url, kDownloadTimeoutMs, options);
    if (!got)
        return Unexpected(std::move(got.error()));
    if (got->status < 200 || got->status > 299)
        return Unexpected(fmt::format("Download failed with HTTP {}", got->status));
    const std::span<const std::uint8_t> package = got->body.bytes();
    // The two passes over the package are independent: the digest runs on a
    // second thread while this one checks the signature (both only read).
    std::string actual;
    bool signed_by_maker = false;
    try {
        std::thread hashing([&] { actual = sha256_hex(package); });
        signed_by_maker =
            verify_package_signature(package, request.signature, request.public_key_file);
        hashing.join();
    } catch (const std::system_error&) {
        actual = sha256_hex(package);
        signed_by_maker =
            verify_package_signature(package, request.signature, request.public_key_file);
    }
    if (actual != *expected) {
        return Unexpected(fmt::format("SHA-256 integrity check failed (expected {}, got {}).",
                                      *expected, actual));
    }
    if (!signed_by_maker)
        return Unexpected("Code signature verification of downloaded Quillet package failed.");

    // Only verified bytes from here on.
    const std::string version = sanitize_version_for_file_name(request.version);
    auto installed = install_in_place(package, version, request, hooks);
    if (!installed)
        return Unexpected(std::move(installed.error()));
    if (*installed)
        return UpdateInstallOutcome(std::move(**installed));
    auto saved = save_to_downloads(package, version, *expected);
    if (!saved)
        return Unexpected(std::move(saved.error()));
    // The package belongs where the program is installed, or in the user's own
    // root when this program was never installed.
    auto target = installed_root(request.executable);
    if (!target)
        target = default_user_root();
    std::string command = target ? package_install_command(*saved, *target) : std::string();
    return UpdateInstallOutcome(
        UpdatePackageOpened{version, std::move(*saved), std::move(command)});
}

tl::expected<void, std::string> start_update_install_thread(
    InstallRequest request, std::function<void(InstallOutcome)> report) {
    try {
        std::thread([request = std::move(request), report = std::move(report)] {
            report(install_update(request));
        }).detach();
    } catch (const std::exception& e) {
        return Unexpected(fmt::format("Could not start the update install: {}", e.what()));
    }
    return {};
}

}  // namespace quillet::update

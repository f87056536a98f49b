/*
 * Finds where the update manifest lives, fetches it and turns it into a result. The result says
 * whether a newer build for this platform exists and whether it must be installed.
 * check_for_update chains manifest_address, http_get and parse_manifest, and returns the first
 * failure as text. start_update_check_thread runs that chain on a detached thread, which hands the
 * outcome to a callback.
 */
#include "quillet/update/update_check.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <system_error>
#include <thread>

#include "quillet/base/utf8.hpp"
#include "quillet/update/app_version.hpp"
#include "quillet/update/http_get.hpp"
#include "quillet/update/maker.hpp"
#include "quillet/update/version.hpp"

namespace quillet::update {

std::optional<std::string> manifest_address(std::string_view maker_domain) {
    // A non-blank, valid UTF-8 QUILLET_UPDATE_URL wins over the built-in address and is returned
    // untrimmed. The placeholder-domain check applies only when it is absent.
    const char* value = std::getenv("QUILLET_UPDATE_URL");
    if (value != nullptr && base::is_valid_utf8(value) &&
        !base::trim_unicode_white_space(value).empty())
        return std::string(value);
    if (is_placeholder_domain(maker_domain))
        return std::nullopt;
    return built_in_manifest_url(maker_domain);
}

UpdateCheckResult result_from_manifest(const AppUpdateManifest& manifest) {
    UpdateCheckResult r;
    r.current_version = std::string(kAppVersion);
    r.latest_version = manifest.version;
    r.min_supported_version =
        std::string(base::trim_unicode_white_space(manifest.min_supported_version));
    r.published_at = manifest.published_at;
    r.notes_en = manifest.notes_en;
    r.notes_vi = manifest.notes_vi;
    r.platform = std::string(kPlatformKey);
    const auto entry = manifest.platforms.find(kPlatformKey);
    if (entry != manifest.platforms.end()) {
        r.download_url = entry->second.url;
        r.sha256 = entry->second.sha256;
        r.signature = entry->second.signature;
        r.size_bytes = entry->second.size_bytes;
    }
    // Example for required: running 1.2.0 with min_supported 1.2.5 and a newer download gives
    // true. A minimum of 1.2.0 gives false, since the minimum must be strictly greater than the
    // running version.
    const Version running = parse_version(kAppVersion);
    // Example: running 1.2.0 against a manifest of 1.3.0 is an update only if this platform's
    // entry exists and carries a URL. A missing entry leaves the download fields empty and both
    // flags false.
    r.update_available = entry != manifest.platforms.end() && !r.download_url.empty() &&
                         parse_version(manifest.version) > running;
    // A required minimum without a newer download to install is not required.
    r.required = r.update_available && !r.min_supported_version.empty() &&
                 parse_version(r.min_supported_version) > running;
    return r;
}

UpdateCheckOutcome check_for_update() {
    HttpGetOptions options;
    options.body_limit = kManifestLimitBytes;
    const auto address = manifest_address();
    if (!address)
        return tl::unexpected(std::string(kNoUpdateAddressError));
    auto got = http_get(*address, kManifestTimeoutMs, options);
    if (!got)
        return tl::unexpected(std::move(got.error()));
    // Any status outside 200 to 299 becomes an error before the body is parsed.
    if (got->status < 200 || got->status > 299)
        return tl::unexpected(fmt::format("Update server returned HTTP {}", got->status));
    auto manifest = parse_manifest(got->body.text());
    if (!manifest)
        return tl::unexpected(fmt::format("Invalid update manifest JSON: {}", manifest.error()));
    return result_from_manifest(*manifest);
}

tl::expected<void, std::string> start_update_check_thread(
    std::function<void(UpdateCheckOutcome)> report) {
    try {
        // The thread owns the moved callback, and report runs on that thread, not the caller's.
        // std::thread throws std::system_error when it cannot start, which is caught below.
        std::thread([report = std::move(report)] { report(check_for_update()); }).detach();
    } catch (const std::exception& e) {
        return tl::unexpected(fmt::format("Could not start the update check: {}", e.what()));
    }
    return {};
}

}  // namespace quillet::update

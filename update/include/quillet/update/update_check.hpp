// The update check: fetch the maker's manifest, pick this platform's download,
// compare versions. It runs on a detached thread of its own, which holds
// copies of everything it uses and reports once through the callback it is
// handed; nothing waits for it, and quitting while it runs is safe.
#pragma once

#include <tl/expected.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "quillet/update/maker.hpp"
#include "quillet/update/manifest.hpp"
#include "quillet/update/update_check_result.hpp"

namespace quillet::update {

inline constexpr std::uint32_t kManifestTimeoutMs = 10000;
// A manifest is a few kilobytes; anything above this is not one.
inline constexpr std::uint64_t kManifestLimitBytes = 1 << 20;
// The check's failure without a manifest address (the interface says so in the
// user's language before it would start one).
inline constexpr std::string_view kNoUpdateAddressError = "This build has no update address.";

// QUILLET_UPDATE_URL when it is set, valid UTF-8 and not blank (used as it is,
// blanks and all); otherwise the built-in address on the maker's domain. None
// while that domain is the placeholder: then there is nothing to ask.
std::optional<std::string> manifest_address(std::string_view maker_domain = kMakerDomain);

// The result a manifest gives for the running version and this platform.
UpdateCheckResult result_from_manifest(const AppUpdateManifest& manifest);

using UpdateCheckOutcome = tl::expected<UpdateCheckResult, std::string>;

// The check itself, blocking: fetch, parse, compare. Every failure is an
// English text for the dialog and the status line. Without a manifest address
// it fails at once, before any name is looked up.
UpdateCheckOutcome check_for_update();

// Runs `check_for_update` on a detached thread, which then calls `report` once
// with the outcome. When no thread can be started, says why and never calls
// `report`.
tl::expected<void, std::string> start_update_check_thread(
    std::function<void(UpdateCheckOutcome)> report);

}  // namespace quillet::update

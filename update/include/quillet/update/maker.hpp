// Who makes the program and where its updates come from: one domain for the
// built-in manifest address, the download rule and the dialog's checking text.
#pragma once

#include <string>
#include <string_view>

namespace quillet::update {

// The maker's web domain. Downloads come from it or its "www." host, over HTTPS.
// Whoever deploys the program sets it; until then it is a reserved name that
// never resolves, so no build checks for updates at a stranger's site.
inline constexpr std::string_view kMakerDomain = "quillet.invalid";
// The manifest's entry for this build.
inline constexpr std::string_view kPlatformKey = "linux_x86_64";

// A domain under the reserved ".invalid" is no address: a build that still has
// the placeholder knows no update server and asks none.
constexpr bool is_placeholder_domain(std::string_view domain) {
    return domain.empty() || domain.ends_with(".invalid") || domain == "invalid";
}

// The built-in manifest address on the maker's site.
inline std::string built_in_manifest_url(std::string_view maker_domain = kMakerDomain) {
    return "https://" + std::string(maker_domain) + "/quillet/latest.json";
}

}  // namespace quillet::update

// The update manifest: one JSON object the maker's server publishes.
//
// Read strictly: every listed key at most once (in each platform entry too),
// text values must be strings (null is refused), `size_bytes` an unsigned
// 64-bit integer, and only white space after the closing brace. Keys not
// listed are ignored, even repeated; for a repeated platform key the last entry
// counts.
#pragma once

#include <tl/expected.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace quillet::update {

// One download, under its platform key in `platforms`.
struct UpdatePlatformAsset {
    std::string url;
    // Hexadecimal SHA-256 of the package.
    std::string sha256;
    std::uint64_t size_bytes = 0;
    // Base64 of the package's Ed25519 signature; empty when not given.
    std::string signature;
    bool operator==(const UpdatePlatformAsset&) const = default;
};

struct AppUpdateManifest {
    std::string app;
    std::string version;
    std::string min_supported_version;
    std::string published_at;
    std::string notes_en;
    std::string notes_vi;
    std::map<std::string, UpdatePlatformAsset, std::less<>> platforms;
};

// The manifest, or what is wrong with it: a missing key names the key, a
// syntax fault gives line and column.
tl::expected<AppUpdateManifest, std::string> parse_manifest(std::string_view json);

}  // namespace quillet::update

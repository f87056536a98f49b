// The checks an install makes before it downloads anything, and the digest it
// compares after.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillet::update {

// A package may come from: "https" to the maker's domain or its "www." host,
// without a port; or, only while the update address override is set, "http"
// to 127.0.0.1 or localhost with an explicit port. Never with user-info; the
// path begins with "/". The address is read as libcurl reads it, and its text
// must begin exactly as that reading says (so "https://quillet.invalid" without
// the "/" and "HTTPS://..." are refused). Every redirect passes the same rule.
bool authorized_download_address(std::string_view url, bool override_set);

// The manifest's checksum trimmed and lower-cased, when it is 64 hexadecimal
// digits.
std::optional<std::string> expected_checksum(std::string_view sha256);

// The SHA-256 digest as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::span<const std::uint8_t> bytes);

// Keeps ASCII letters, digits, '-' and '.': "1.2.0 beta/2" is "1.2.0beta2".
std::string sanitize_version_for_file_name(std::string_view version);

}  // namespace quillet::update

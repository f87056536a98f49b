// The maker's Ed25519 signature over a whole update package.
//
// The trusted public key is a setting: the PEM file `update_public_key.pem` in
// the data directory when it holds an Ed25519 key, else the maker's key built
// into the program. The private key never leaves the maker.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace quillet::update {

// The name of the setting file in the data directory.
inline constexpr std::string_view kPublicKeyFileName = "update_public_key.pem";

// True when `signature_base64` is a valid signature of `package` by the trusted
// key (the file at `public_key_file` when usable, else the built-in key).
bool verify_package_signature(std::span<const std::uint8_t> package,
                              std::string_view signature_base64,
                              const std::filesystem::path& public_key_file);

}  // namespace quillet::update

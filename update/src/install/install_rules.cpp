/*
 * Rules applied to update downloads. They decide which addresses may be fetched and how an
 * expected checksum is normalised. They also hash bytes into the same lower-case hex form and
 * limit which version characters may appear in a file name.
 */
#include "quillet/update/install_rules.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>

#include "quillet/base/utf8.hpp"
#include "quillet/native/http.hpp"
#include "quillet/update/maker.hpp"

namespace quillet::update {

bool authorized_download_address(std::string_view url, bool override_set) {
    const auto parsed = native::parse_url(url);
    if (!parsed || parsed->has_user_info || parsed->path.empty() || parsed->path[0] != '/')
        return false;
    const std::string domain(kMakerDomain);
    std::string prefix;
    if (parsed->scheme == "https") {
        if (!parsed->port.empty() || (parsed->host != domain && parsed->host != "www." + domain))
            return false;
        prefix = "https://" + parsed->host + "/";
    } else if (parsed->scheme == "http" && override_set) {
        if (parsed->port.empty() || !native::is_loopback_host(parsed->host))
            return false;
        prefix = "http://" + parsed->host + ":" + parsed->port + "/";
    } else {
        return false;
    }
    // The text itself says what libcurl read: no upper-case scheme, no
    // user-info, no other spelling of the host or port.
    return url.substr(0, prefix.size()) == prefix;
}

std::optional<std::string> expected_checksum(std::string_view sha256) {
    std::string s(base::trim_unicode_white_space(sha256));
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // After trimming and lower-casing, exactly 64 hex digits are required, the form that
    // sha256_hex and sha256_of_file produce.
    if (s.size() != 64 || !std::all_of(s.begin(), s.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        })) {
        return std::nullopt;
    }
    return s;
}

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    // SHA-256 gives 32 digest bytes, so the result is 64 characters long.
    out.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

std::string sanitize_version_for_file_name(std::string_view version) {
    std::string out;
    for (char c : version) {
        const auto u = static_cast<unsigned char>(c);
        // The u < 0x80 test keeps locale-dependent letters out. Example: "1.2.3+build/x" becomes
        // "1.2.3buildx".
        if (std::isalnum(u) && u < 0x80) {
            out += c;
        } else if (c == '-' || c == '.') {
            out += c;
        }
    }
    return out;
}

}  // namespace quillet::update

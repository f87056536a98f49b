// One GET through the native HTTP glue, for the manifest and the package.
#pragma once

#include <tl/expected.hpp>

#include <cstdint>
#include <string>
#include <string_view>

#include "quillet/native/http.hpp"

namespace quillet::update {

struct HttpGetOptions {
    // A longer body fails the request.
    std::uint64_t body_limit = native::kHttpBodyCeiling;
    // Every address, the first and each redirect target; empty: the glue's rule.
    native::HttpAddressRule address_rule;
    // Tests: their own certificate authority.
    std::string ca_file;
};

struct HttpGot {
    std::int32_t status = 0;
    // The body as the glue received it (held once, never copied).
    native::HeapBytes body;
};

// A GET with the User-Agent "Quillet/<version>". An address holding a NUL byte
// is "Invalid URL"; a failed request gives the glue's text (invalid UTF-8
// replaced), or "Could not reach Orvandel update server." when there is none.
// Any status is returned; the caller decides.
tl::expected<HttpGot, std::string> http_get(std::string_view url, std::uint32_t timeout_ms,
                                            const HttpGetOptions& options = {});

}  // namespace quillet::update

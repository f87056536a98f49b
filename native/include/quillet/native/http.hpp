// Blocking HTTP requests for the updater, on libcurl.
//
// The C interface makes one JSON-style request and returns plain data that the
// caller releases with `ql_http_free_response`. The C++ entry underneath takes
// what the updater needs beyond it: a body limit, its own rule for every address
// (the first and each redirect target), and, for tests, a certificate authority
// of their own. Nothing turns certificate or host verification off.
//
// Address rule of the C interface: HTTPS to any host; plain HTTP only to
// 127.0.0.1 or localhost, and only while the update address override
// (QUILLET_UPDATE_URL) is set, which is how the tests reach their loopback
// server. At most 5 redirects, each passing the same rule.
//
// Time-out t = timeout_ms / 1000 s (8 s for 0): connecting may take t, the whole
// call t + 2 s, and a transfer stops after t without data, so a call returns
// within t + 3 s. Calls block the calling thread: the updater makes them from
// its own threads only. Calls on different threads are independent.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

extern "C" {
#endif

// status: the HTTP status, -1 when the request failed or the answer was no
// HTTP answer. data: on success the body followed by one NUL (null for an empty
// body), on failure a NUL-terminated error text; allocated with malloc. len:
// the bytes in data without the NUL, 0 when data is null.
typedef struct HttpResponse {
    int32_t status;
    uint8_t* data;
    size_t len;
} HttpResponse;

// method and url: NUL-terminated UTF-8. The body is sent (with the header
// Content-Type "application/json; charset=utf-8") only when body is not null
// and body_len is not 0. user_agent is ignored when null, empty or not UTF-8.
HttpResponse ql_http_json_request(const char* method, const char* url, const uint8_t* body,
                                  size_t body_len, const char* user_agent, uint32_t timeout_ms);

// Frees data when it is not null; leaves the record as it is. Once per response.
void ql_http_free_response(HttpResponse* response);

#ifdef __cplusplus
}  // extern "C"

namespace quillet::native {

// Bytes in one malloc block with a NUL after the last one, so the C interface
// can hand the block on without copying it.
class HeapBytes {
  public:
    HeapBytes() = default;
    HeapBytes(std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    const std::uint8_t* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::span<const std::uint8_t> bytes() const { return {data_.get(), size_}; }
    std::string_view text() const { return {reinterpret_cast<const char*>(data_.get()), size_}; }
    // Gives up the block (the caller frees it with free).
    std::uint8_t* release() {
        size_ = 0;
        return data_.release();
    }

  private:
    struct Free {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint8_t, Free> data_;
    std::size_t size_ = 0;
};

// Decides whether an address may be fetched. Gets the whole address.
using HttpAddressRule = std::function<bool(std::string_view url)>;

// No response body may be larger, whatever a caller asks for.
inline constexpr std::uint64_t kHttpBodyCeiling = std::uint64_t{1} << 30;
inline constexpr int kHttpMaxRedirects = 5;

struct HttpRequest {
    std::string_view method = "GET";
    std::string_view url;
    std::span<const std::uint8_t> body;
    std::string_view user_agent;
    std::uint32_t timeout_ms = 0;
    // A longer body (announced or received) ends the request with an error;
    // capped at kHttpBodyCeiling.
    std::uint64_t body_limit = kHttpBodyCeiling;
    // Every address must pass it, the first and each redirect target; empty:
    // the C interface's rule.
    HttpAddressRule address_rule;
    // Tests: a PEM file of certificate authorities trusted instead of the
    // system's.
    std::string ca_file;
};

struct HttpResult {
    // The HTTP status, -1 on failure.
    std::int32_t status = -1;
    // The body of an answer; empty on failure.
    HeapBytes body;
    // Why it failed; empty when an answer arrived.
    std::string error;
};

HttpResult http_request(const HttpRequest& request);

// The C interface's address rule (above).
bool default_http_address_rule(std::string_view url);

// The update address override is set (and valid UTF-8, whatever its value):
// plain HTTP to the local host is allowed while it is.
bool update_url_override_set();

// An address as libcurl understands it, so a rule checks what will be fetched.
struct ParsedUrl {
    std::string scheme;
    std::string host;
    // Empty when the address names no port.
    std::string port;
    bool has_user_info = false;
    std::string path;
};
// None when libcurl refuses the address.
std::optional<ParsedUrl> parse_url(std::string_view url);

// 127.0.0.1 or localhost.
bool is_loopback_host(std::string_view host);

}  // namespace quillet::native
#endif

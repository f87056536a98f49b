// One HTTP request on one libcurl easy handle. Redirects are followed here, not
// by libcurl, so that every target passes the caller's address rule before a
// connection is made to it; the time budget covers all hops.
#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "quillet/base/utf8.hpp"
#include "quillet/native/http.hpp"

namespace quillet::native {
namespace {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

// The body of the current hop, grown with realloc: a large block then moves by
// remapping its pages, so the peak stays near the body's own size.
struct Transfer {
    CURL* easy = nullptr;
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;
    // The most bytes the body may hold, already capped at kHttpBodyCeiling.
    std::uint64_t limit = 0;
    bool too_large = false;
    bool out_of_memory = false;
    // These flags tell the caller why a callback aborted, since libcurl reports only a write error
    // or a callback abort.
    bool stalled = false;
    // The announced length was reserved in this hop.
    bool sized = false;
    // How long the headers, the body and the transfer counters may all stand still before the
    // request is aborted.
    Millis stall_limit{0};
    Clock::time_point last_data;
    curl_off_t last_down = 0;
    curl_off_t last_up = 0;

    ~Transfer() { std::free(data); }

    // Grows the block to exactly wanted bytes; on failure the old block and capacity are kept.
    bool reserve(std::size_t wanted) {
        if (wanted <= capacity)
            return true;
        auto* grown = static_cast<std::uint8_t*>(std::realloc(data, wanted));
        if (grown == nullptr)
            return false;
        data = grown;
        capacity = wanted;
        return true;
    }

    // A new hop starts with an empty body.
    void reset_body() {
        size = 0;
        sized = false;
        last_data = Clock::now();
        last_down = 0;
        last_up = 0;
    }

    // Hands the body over with a zero byte after its last byte, so it can also be read as text.
    // There is always room for that byte, because growth asks for size + n + 1. An empty body
    // yields an empty result and leaves the block in place.
    HeapBytes take_body() {
        if (size == 0)
            return {};
        // Shrinks a block reserved for an announced length that did not all come.
        if (capacity > size + 1) {
            if (auto* fitted = static_cast<std::uint8_t*>(std::realloc(data, size + 1)))
                data = fitted;
        }
        data[size] = 0;
        HeapBytes out(data, size);
        data = nullptr;
        size = capacity = 0;
        return out;
    }
};

// Appends one chunk. Returning fewer bytes than were given makes libcurl stop with a write error,
// and the flags set here say why.
std::size_t on_body(char* bytes, std::size_t one, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t n = one * count;
    t.last_data = Clock::now();
    if (t.size + n > t.limit) {
        // libcurl checks only an announced length; a body that keeps coming
        // stops here.
        t.too_large = true;
        return 0;
    }
    // On the first chunk of a hop, a positive announced length within the limit is reserved as one
    // block, plus one byte for the terminator, so the body usually needs no further growth.
    if (!t.sized) {
        t.sized = true;
        curl_off_t announced = -1;
        if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
            announced > 0 && static_cast<std::uint64_t>(announced) <= t.limit) {
            t.reserve(static_cast<std::size_t>(announced) + 1);
        }
    }
    // Otherwise capacity doubles, starting from at least 64 KiB and never past limit + 1. Example:
    // with limit 1000, an empty buffer and a 10-byte chunk, doubled is 65536, so wanted is
    // min(65536, 1001) = 1001.
    if (t.size + n + 1 > t.capacity) {
        const std::size_t doubled = std::max<std::size_t>(t.capacity * 2, 64 * 1024);
        const std::size_t wanted =
            std::min<std::uint64_t>(std::max(doubled, t.size + n + 1), t.limit + 1);
        if (!t.reserve(wanted)) {
            t.out_of_memory = true;
            return 0;
        }
    }
    std::memcpy(t.data + t.size, bytes, n);
    t.size += n;
    return n;
}

// Headers count as progress for the stall clock.
std::size_t on_header(char*, std::size_t one, std::size_t count, void* user) {
    static_cast<Transfer*>(user)->last_data = Clock::now();
    return one * count;
}

// Resets the stall clock whenever a byte counter moves. Once nothing has moved for stall_limit it
// returns nonzero; libcurl then reports an abort by callback, which the stalled flag turns into a
// timeout.
int on_progress(void* user, curl_off_t down_total, curl_off_t down_now, curl_off_t up_total,
                curl_off_t up_now) {
    (void)down_total;
    (void)up_total;
    auto& t = *static_cast<Transfer*>(user);
    const auto now = Clock::now();
    if (down_now != t.last_down || up_now != t.last_up) {
        t.last_down = down_now;
        t.last_up = up_now;
        t.last_data = now;
    }
    if (now - t.last_data > t.stall_limit) {
        t.stalled = true;
        return 1;
    }
    return 0;
}

// The characters allowed in an HTTP token, so a method containing spaces, colons or line breaks is
// not a token.
bool is_token_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// A method that is no HTTP token (or would carry other header text) is sent as GET.
std::string method_of(std::string_view method) {
    if (method.empty() || !std::all_of(method.begin(), method.end(), is_token_char))
        return "GET";
    return std::string(method);
}

// A user agent with line breaks or control characters would add header lines.
bool usable_header_value(std::string_view text) {
    return !text.empty() && base::is_valid_utf8(text) &&
           std::none_of(text.begin(), text.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Owns the easy handle and the header list; easy is null when libcurl could not create a handle.
struct EasyHandle {
    CURL* easy = curl_easy_init();
    curl_slist* headers = nullptr;
    ~EasyHandle() {
        curl_slist_free_all(headers);
        if (easy != nullptr)
            curl_easy_cleanup(easy);
    }
};

HttpResult failure(std::string text) {
    HttpResult r;
    r.error = std::move(text);
    return r;
}

}  // namespace

// Matches the exact text only; other spellings of the loopback address are not treated as
// loopback.
bool is_loopback_host(std::string_view host) {
    return host == "127.0.0.1" || host == "localhost";
}

// Parses with libcurl's URL API. A zero byte is refused because the text is passed on as a C
// string, which would end there. There is a result only when both a scheme and a host are present.
std::optional<ParsedUrl> parse_url(std::string_view url) {
    if (url.find('\0') != std::string_view::npos)
        return std::nullopt;
    CURLU* u = curl_url();
    if (u == nullptr)
        return std::nullopt;
    const std::string text(url);
    std::optional<ParsedUrl> out;
    if (curl_url_set(u, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK) {
        auto part = [&](CURLUPart which, std::string& into) {
            char* value = nullptr;
            const CURLUcode rc = curl_url_get(u, which, &value, 0);
            if (rc == CURLUE_OK && value != nullptr)
                into = value;
            curl_free(value);
            return rc == CURLUE_OK;
        };
        ParsedUrl p;
        std::string user, password;
        if (part(CURLUPART_SCHEME, p.scheme) && part(CURLUPART_HOST, p.host)) {
            part(CURLUPART_PORT, p.port);
            part(CURLUPART_PATH, p.path);
            p.has_user_info = part(CURLUPART_USER, user) || part(CURLUPART_PASSWORD, password);
            out = std::move(p);
        }
    }
    curl_url_cleanup(u);
    return out;
}

// The override counts only when the variable holds valid UTF-8.
bool update_url_override_set() {
    const char* value = std::getenv("QUILLET_UPDATE_URL");
    return value != nullptr && base::is_valid_utf8(value);
}

// HTTPS is always allowed; plain HTTP only to the local host, and only while the update URL
// override is set.
bool default_http_address_rule(std::string_view url) {
    const auto parsed = parse_url(url);
    if (!parsed)
        return false;
    if (parsed->scheme == "https")
        return true;
    return parsed->scheme == "http" && is_loopback_host(parsed->host) && update_url_override_set();
}

HttpResult http_request(const HttpRequest& request) {
    if (!base::is_valid_utf8(request.url) || request.url.find('\0') != std::string_view::npos)
        return failure("Malformed URL");
    const auto parsed = parse_url(request.url);
    if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https"))
        return failure("Malformed URL");
    const HttpAddressRule& rule =
        request.address_rule ? request.address_rule : HttpAddressRule(default_http_address_rule);
    if (!rule(request.url))
        return failure("Refused address: only HTTPS is allowed here");

    EasyHandle h;
    if (h.easy == nullptr)
        return failure("Network request failed");
    CURL* easy = h.easy;

    // A zero timeout means 8 seconds. The whole request, redirects included, gets that time plus 2
    // seconds: with 5000 ms the deadline is 7 seconds away, while the stall and connect limits
    // stay at 5 seconds.
    const Millis t(request.timeout_ms == 0 ? 8000 : request.timeout_ms);
    const auto deadline = Clock::now() + t + Millis(2000);
    Transfer transfer;
    transfer.easy = easy;
    transfer.limit = std::min(request.body_limit, kHttpBodyCeiling);
    transfer.stall_limit = t;
    char error_text[CURL_ERROR_SIZE] = {};

    h.headers = curl_slist_append(h.headers, "Accept: application/json");
    // No "Expect: 100-continue" pause before a larger body.
    h.headers = curl_slist_append(h.headers, "Expect:");
    const bool with_body = !request.body.empty();
    if (with_body) {
        h.headers = curl_slist_append(h.headers, "Content-Type: application/json; charset=utf-8");
    }

    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // libcurl must not follow redirects itself, or it would connect to a target before the address
    // rule has seen it.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    if (!request.ca_file.empty()) {
        curl_easy_setopt(easy, CURLOPT_CAINFO, request.ca_file.c_str());
        // When a CA file is given, the CA directory is cleared so that only the file's
        // certificates are used.
        curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    }
    // The local host is never reached through a proxy.
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "127.0.0.1,localhost");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, h.headers);
    if (usable_header_value(request.user_agent)) {
        const std::string agent(request.user_agent);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str());
    }
    // Lets libcurl refuse a body whose announced length is over the limit before any of it
    // arrives.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.limit));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
    // The progress callback, and with it the stall check, runs only while progress is turned on.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);

    std::string method = method_of(request.method);
    bool send_body = with_body;
    std::string url(request.url);
    // Each pass is one hop; a redirect sets the next URL, and possibly the method, then loops.
    for (int hop = 0;; ++hop) {
        // The method and body of this hop.
        curl_easy_setopt(easy, CURLOPT_NOBODY, method == "HEAD" ? 1L : 0L);
        if (send_body) {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(request.body.size()));
        } else if (method == "GET") {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else if (method == "POST") {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{0});
        }
        // Any other method, such as PUT, replaces the verb in the request line; nullptr clears a
        // verb set on an earlier hop.
        const bool standard = method == "GET" || method == "HEAD" || method == "POST";
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, standard ? nullptr : method.c_str());
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());

        // Each hop gets only the time left before the shared deadline, and its connection phase
        // gets no more than the caller's timeout.
        const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now());
        if (left.count() <= 0)
            return failure("Request timed out");
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(std::min(left, t).count()));
        // Drops any body from a redirect response, so only the final hop's body is returned.
        transfer.reset_body();
        // Cleared so that a message left by an earlier hop is never reported for this one.
        error_text[0] = '\0';

        const CURLcode rc = curl_easy_perform(easy);
        // The flags set by the callbacks tell a stall from other aborts, and an oversized body
        // from a failed allocation.
        if (rc != CURLE_OK) {
            if (rc == CURLE_OPERATION_TIMEDOUT ||
                (rc == CURLE_ABORTED_BY_CALLBACK && transfer.stalled))
                return failure("Request timed out");
            if (rc == CURLE_FILESIZE_EXCEEDED || (rc == CURLE_WRITE_ERROR && transfer.too_large))
                return failure(fmt::format("Response larger than {} bytes", transfer.limit));
            if (rc == CURLE_WRITE_ERROR && transfer.out_of_memory)
                return failure("Out of memory for the response");
            if (rc == CURLE_URL_MALFORMAT || rc == CURLE_UNSUPPORTED_PROTOCOL)
                return failure("Malformed URL");
            if (error_text[0] != '\0' && base::is_valid_utf8(error_text))
                return failure(error_text);
            return failure("Network request failed");
        }

        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        char* location = nullptr;
        // libcurl still reports the Location target with following turned off; a redirect status
        // without a target is returned as an ordinary response.
        curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
        if (is_redirect(status) && location != nullptr) {
            // Hops count from 0, so at most kHttpMaxRedirects redirects are followed, and a
            // redirect on the hop after that fails.
            if (hop == kHttpMaxRedirects)
                return failure(fmt::format("More than {} redirects", kHttpMaxRedirects));
            const std::string next(location);
            // Every redirect target must pass the same rule as the first URL.
            if (!rule(next))
                return failure("Refused redirect to an address not allowed here");
            // As browsers do: 303 asks for a GET, and so do 301 and 302 after a POST.
            if ((status == 303 && method != "HEAD") ||
                ((status == 301 || status == 302) && method == "POST")) {
                // A 307 or 308 keeps both the method and the body.
                method = "GET";
                send_body = false;
            }
            url = next;
            continue;
        }

        HttpResult result;
        // A status of 0 means no response code arrived, which is reported as -1.
        result.status = status == 0 ? -1 : static_cast<std::int32_t>(status);
        result.body = transfer.take_body();
        return result;
    }
}

}  // namespace quillet::native

// C entry point. Every failure comes back as status -1 with zero-terminated error text in data.
// Success carries the status and the body, which the caller frees with ql_http_free_response.
extern "C" HttpResponse ql_http_json_request(const char* method, const char* url,
                                             const uint8_t* body, size_t body_len,
                                             const char* user_agent, uint32_t timeout_ms) {
    using namespace quillet::native;
    HttpResponse response{-1, nullptr, 0};
    // If the copy cannot be allocated, data stays null and only the -1 status reports the failure.
    auto set_error = [&](std::string_view text) {
        auto* copy = static_cast<uint8_t*>(std::malloc(text.size() + 1));
        if (copy == nullptr)
            return;
        std::memcpy(copy, text.data(), text.size());
        copy[text.size()] = 0;
        response.data = copy;
        response.len = text.size();
    };
    if (method == nullptr || url == nullptr) {
        set_error("Invalid HTTP arguments");
        return response;
    }
    try {
        HttpRequest request;
        request.method = method;
        request.url = url;
        // A null or empty body means the request is sent without one.
        if (body != nullptr && body_len > 0)
            request.body = {body, body_len};
        if (user_agent != nullptr)
            request.user_agent = user_agent;
        request.timeout_ms = timeout_ms;
        HttpResult result = http_request(request);
        if (!result.error.empty()) {
            set_error(result.error);
            return response;
        }
        response.status = result.status;
        response.len = result.body.size();
        // Ownership of the body block passes to the caller.
        response.data = result.body.release();
    } catch (...) {
        // Nothing may cross the C boundary; the request failed.
        response = HttpResponse{-1, nullptr, 0};
        set_error("Network request failed");
    }
    return response;
}

// Frees the data of a response from ql_http_json_request; a null response or null data does
// nothing.
extern "C" void ql_http_free_response(HttpResponse* response) {
    if (response != nullptr && response->data != nullptr)
        std::free(response->data);
}

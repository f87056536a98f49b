/*
 * Runs one GET through the native HTTP glue. It fills a native request from the address, timeout
 * and options, sends it, and turns a negative status into error text. Any non-negative status
 * comes back with its body.
 */
#include "quillet/update/http_get.hpp"

#include "quillet/base/utf8.hpp"
#include "quillet/update/app_version.hpp"

namespace quillet::update {

tl::expected<HttpGot, std::string> http_get(std::string_view url, std::uint32_t timeout_ms,
                                            const HttpGetOptions& options) {
    if (url.find('\0') != std::string_view::npos)
        return tl::unexpected(std::string("Invalid URL"));
    const std::string agent = "Quillet/" + std::string(kAppVersion);
    native::HttpRequest request;
    request.method = "GET";
    request.url = url;
    request.user_agent = agent;
    request.timeout_ms = timeout_ms;
    request.body_limit = options.body_limit;
    request.address_rule = options.address_rule;
    request.ca_file = options.ca_file;
    native::HttpResult result = native::http_request(request);
    // A negative status means the request itself failed. The glue's text is made valid UTF-8 for
    // the interface, and an empty text gets the fixed server message.
    if (result.status < 0) {
        if (result.error.empty())
            return tl::unexpected(std::string("Could not reach Orvandel update server."));
        return tl::unexpected(base::replace_invalid_utf8(result.error));
    }
    // The body is moved into the result.
    return HttpGot{result.status, std::move(result.body)};
}

}  // namespace quillet::update

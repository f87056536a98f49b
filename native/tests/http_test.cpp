// The HTTP glue against the loopback test server: answers, headers, time-outs,
// broken bodies, limits, the address rule on every hop, and TLS verification.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>

#include "quillet/native/http.hpp"
#include "quillet/testing/http_server.hpp"
#include "quillet/testing/temp_dir.hpp"

namespace quillet::native {
namespace {

using testing::LoopbackHttpServer;
using testing::ScopedEnv;

// The C interface's answer as text, then released.
struct Answer {
    // The status the C call reported; -1 marks a failure before or during the exchange, with the
    // error text carried in data, as the failure tests below check.
    std::int32_t status = 0;
    // Empty when the C answer had no data pointer; otherwise a copy of its len bytes, so the
    // Answer stays valid after the response is freed.
    std::optional<std::string> data;
    bool nul_terminated = false;
};

// Calls the C entry point, copies what it needs into an Answer and then frees the response, so
// every case also checks release. The default empty body passes a null pointer with length 0.
Answer request(const char* method, const std::string& url, const char* user_agent = nullptr,
               std::string_view body = {}, std::uint32_t timeout_ms = 5000) {
    HttpResponse r =
        ql_http_json_request(method, url.c_str(), reinterpret_cast<const uint8_t*>(body.data()),
                             body.size(), user_agent, timeout_ms);
    Answer a;
    a.status = r.status;
    if (r.data != nullptr) {
        a.data = std::string(reinterpret_cast<const char*>(r.data), r.len);
        // Reads the byte just past len: returned buffers are expected to end in a NUL, which the
        // callers check through nul_terminated.
        a.nul_terminated = r.data[r.len] == 0;
    } else {
        // Without data the length must be 0 as well; a mismatch fails the test here.
        EXPECT_EQ(r.len, 0u);
    }
    // Freed only after copying, so nothing in the Answer points into the C buffer.
    ql_http_free_response(&r);
    return a;
}

// Each test gets a fresh loopback server and the override under which plain HTTP to the local host
// is let through; SetUp stops the test if the server could not start.
class Http : public ::testing::Test {
  protected:
    // Plain HTTP to the local host is allowed only while the override is set.
    ScopedEnv override_{"QUILLET_UPDATE_URL", "http://127.0.0.1:9/quillet/latest.json"};
    // Declared after the override, so the variable is already set when the server starts and is
    // still set while the server shuts down.
    LoopbackHttpServer server_;
    void SetUp() override { ASSERT_TRUE(server_.ok()) << server_.error(); }
};

TEST_F(Http, AnswersAreReturnedWhateverTheirStatus) {
    struct Case {
        std::string path;
        std::int32_t status;
        std::optional<std::string> body;
    };
    // Each path chooses a server behaviour. An absent body means the answer had no data pointer at
    // all, as for the 204 and for an empty 200; /redirect/4 gives five redirects, which is still
    // within the limit.
    const Case cases[] = {
        {"/status/200?body=hello", 200, "hello"},
        {"/status/404?body=nope", 404, "nope"},
        {"/status/500?body=down", 500, "down"},
        {"/status/204", 204, std::nullopt},
        {"/status/200", 200, std::nullopt},
        // /redirect/N answers with N + 1 redirects: five are followed.
        {"/redirect/4", 200, "done"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Answer a = request("GET", server_.url(c.path), "Quillet/0.1.0");
        EXPECT_EQ(a.status, c.status);
        EXPECT_EQ(a.data, c.body);
        // The terminating NUL is only checked where data came back.
        if (a.data) {
            EXPECT_TRUE(a.nul_terminated);
        }
    }
    // HEAD reads no body, even where the server announces one.
    const Answer head = request("HEAD", server_.url("/big?bytes=100000"));
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.data, std::nullopt);
}

TEST_F(Http, SendsTheHeadersAndMethodAsked) {
    struct Case {
        const char* method;
        const char* user_agent;
        std::string body;
        std::optional<std::string> expected_agent;
    };
    // A null expected_agent means no User-Agent header reached the server: a null or empty agent
    // sends none, and an agent holding CR LF is left out whole rather than cut at the line break.
    const Case cases[] = {
        {"GET", "Quillet/0.1.0", "", "Quillet/0.1.0"},
        {"GET", nullptr, "", std::nullopt},
        {"GET", "", "", std::nullopt},
        // A header value may not add lines of its own.
        {"GET", "Quillet\r\nX-Injected: 1", "", std::nullopt},
        {"POST", "Quillet/0.1.0", R"({"a":1})", "Quillet/0.1.0"},
        {"PUT", nullptr, R"({"b":2})", std::nullopt},
        {"DELETE", nullptr, "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + (c.user_agent ? c.user_agent : "(null)"));
        const Answer a = request(c.method, server_.url("/echo"), c.user_agent, c.body);
        ASSERT_EQ(a.status, 200);
        ASSERT_TRUE(a.data);
        // The /echo route answers with JSON holding the method, the headers as [name, value] pairs
        // and the body.
        const auto echo = nlohmann::json::parse(*a.data);
        EXPECT_EQ(echo["method"], c.method);
        std::optional<std::string> agent, accept, content_type;
        bool injected = false;
        // A header repeated under the same name keeps its last value in these optionals.
        for (const auto& h : echo["headers"]) {
            const std::string name = h[0];
            if (name == "User-Agent")
                agent = h[1];
            if (name == "Accept")
                accept = h[1];
            if (name == "Content-Type")
                content_type = h[1];
            injected = injected || name == "X-Injected";
        }
        EXPECT_EQ(agent, c.expected_agent);
        EXPECT_FALSE(injected);
        // Accept: application/json is expected on every method, with or without a body.
        EXPECT_EQ(accept, "application/json");
        // Content-Type is sent only when there is a body; a DELETE or GET without one must not
        // carry it.
        if (c.body.empty()) {
            EXPECT_EQ(content_type, std::nullopt);
        } else {
            EXPECT_EQ(content_type, "application/json; charset=utf-8");
            EXPECT_EQ(echo["body"], c.body);
        }
    }
}

TEST_F(Http, FailuresBecomeErrorTexts) {
    struct Case {
        std::string url;
        std::optional<std::string> text;  // none: any text
    };
    // A truncated body, a reset connection and a reply without headers only need some non-empty
    // text. /redirect/5 gives six redirects, one past the limit of five. A foreign scheme, an
    // unclosed IPv6 bracket, an empty string and a raw 0xFF byte all give the same malformed-URL
    // text.
    const Case cases[] = {
        {server_.url("/short?length=100&send=10"), std::nullopt},
        {server_.url("/reset"), std::nullopt},
        {server_.url("/headless"), std::nullopt},
        {server_.url("/redirect/5"), "More than 5 redirects"},
        {"not a url", "Malformed URL"},
        {"ftp://127.0.0.1/file", "Malformed URL"},
        {"http://[::1", "Malformed URL"},
        {"", "Malformed URL"},
        {std::string("http://127.0.0.1/\xff"), "Malformed URL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const Answer a = request("GET", c.url);
        EXPECT_EQ(a.status, -1);
        ASSERT_TRUE(a.data);
        EXPECT_FALSE(a.data->empty());
        if (c.text) {
            EXPECT_EQ(*a.data, *c.text);
        }
    }
    // A null method is refused before any request is made.
    const Answer null_method = request(nullptr, server_.url("/status/200"));
    EXPECT_EQ(null_method.status, -1);
    EXPECT_EQ(null_method.data, "Invalid HTTP arguments");

    // Freeing a response that holds no data, and freeing through a null pointer, must both pass
    // without a crash.
    HttpResponse empty{-1, nullptr, 0};
    ql_http_free_response(&empty);
    ql_http_free_response(nullptr);
}

TEST_F(Http, AStalledServerTimesOut) {
    const auto start = std::chrono::steady_clock::now();
    // A 300 ms limit against a route that never answers.
    const Answer a = request("GET", server_.url("/stall"), nullptr, {}, 300);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(a.status, -1);
    EXPECT_EQ(a.data, "Request timed out");
    // t + 3 s is the promise; the bound leaves room for a loaded machine.
    EXPECT_LT(seconds, 6.0);
}

// Uses the C++ request, which takes a body limit. A body of exactly the limit passes; one byte
// more fails whether its length is announced or it comes chunked, and a failed result carries an
// empty body.
TEST_F(Http, BodiesStopAtTheLimit) {
    struct Case {
        std::string path;
        std::uint64_t limit;
        bool ok;
    };
    const Case cases[] = {
        {"/big?bytes=5000", 5000, true},
        {"/big?bytes=5001", 5000, false},
        {"/big?bytes=5001&chunked=1", 5000, false},
        {"/big?bytes=300000&chunked=1", 100000, false},
        // A length announced beyond the limit fails before any body.
        {"/short?length=900000&send=10", 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string url = server_.url(c.path);
        // The request's url is a view, so the string named url must outlive the call.
        HttpRequest r;
        r.url = url;
        r.timeout_ms = 5000;
        r.body_limit = c.limit;
        const HttpResult result = http_request(r);
        if (c.ok) {
            EXPECT_EQ(result.status, 200);
            EXPECT_EQ(result.body.size(), c.limit);
        } else {
            EXPECT_EQ(result.status, -1);
            EXPECT_EQ(result.error, "Response larger than " + std::to_string(c.limit) + " bytes");
            EXPECT_TRUE(result.body.empty());
        }
    }
}

// Without the override, plain HTTP is refused before any connection is made, which the server's
// connection count of 0 confirms.
TEST(HttpAddressRule, PlainHttpNeedsTheOverrideAndNeverLeavesTheLocalHost) {
    ScopedEnv no_override("QUILLET_UPDATE_URL", std::nullopt);
    LoopbackHttpServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    const Answer a = request("GET", server.url("/status/200?body=x"));
    EXPECT_EQ(a.status, -1);
    EXPECT_EQ(a.data, "Refused address: only HTTPS is allowed here");
    EXPECT_EQ(server.connections(), 0);

    struct Case {
        const char* url;
        bool with_override;
        bool allowed;
    };
    const Case cases[] = {
        {"https://example.org/x", false, true},
        {"http://127.0.0.1:8080/x", false, false},
        {"http://127.0.0.1:8080/x", true, true},
        {"http://localhost/x", true, true},
        {"http://127.0.0.2/x", true, false},
        {"http://example.org/x", true, false},
        {"http://127.0.0.1:1@example.org/x", true, false},
        {"file:///etc/passwd", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Each case sets or clears the override for its own scope only; the value "x" is not a
        // URL, yet the override cases still pass with it.
        ScopedEnv env("QUILLET_UPDATE_URL",
                      c.with_override ? std::optional<std::string>("x") : std::nullopt);
        EXPECT_EQ(default_http_address_rule(c.url), c.allowed);
    }
}

TEST(HttpTls, TheCertificateIsCheckedOnEveryHop) {
    ScopedEnv no_override("QUILLET_UPDATE_URL", std::nullopt);
    testing::TempDir dir;
    // The certificate is written into the temporary directory; an empty path means openssl failed,
    // and the test stops.
    const auto cert = testing::make_test_certificate(dir.path());
    ASSERT_FALSE(cert.cert.empty()) << "openssl could not make a certificate";
    // The TLS server presents the test certificate; the plain server exists only as a redirect
    // target whose connections are counted.
    LoopbackHttpServer tls({{}, &cert});
    LoopbackHttpServer plain;
    ASSERT_TRUE(tls.ok()) << tls.error();
    ASSERT_TRUE(plain.ok()) << plain.error();

    // The system's authorities do not know the test's certificate.
    const Answer refused = request("GET", tls.url("/status/200?body=secret"));
    EXPECT_EQ(refused.status, -1);
    ASSERT_TRUE(refused.data);
    // The error text only has to mention the certificate; its exact wording is not checked.
    EXPECT_NE(refused.data->find("certificate"), std::string::npos) << *refused.data;

    // The request holds views: the addresses live here.
    const std::string secret = tls.url("/status/200?body=secret");
    const std::string chain = tls.url("/redirect/2");
    HttpRequest r;
    r.url = secret;
    r.timeout_ms = 5000;
    // Naming the test's certificate as the authority lets the same server's answer through.
    r.ca_file = cert.cert.string();
    HttpResult ok = http_request(r);
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body.text(), "secret");

    // From HTTPS down to plain HTTP is refused before connecting.
    const std::string to_plain = tls.url("/redirect/0?to=" + plain.url("/status/200"));
    r.url = to_plain;
    HttpResult down = http_request(r);
    EXPECT_EQ(down.status, -1);
    EXPECT_EQ(down.error, "Refused redirect to an address not allowed here");
    EXPECT_EQ(plain.connections(), 0);

    // A caller's rule sees every target.
    std::vector<std::string> seen;
    r.url = chain;
    // The rule allows every URL so the chain runs to its end, and it records each URL it is asked
    // about.
    r.address_rule = [&](std::string_view url) {
        seen.emplace_back(url);
        return true;
    };
    HttpResult followed = http_request(r);
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(followed.body.text(), "done");
    // Four calls: the starting /redirect/2, then /redirect/1 and /redirect/0, then the final
    // status URL, since /redirect/N answers with N + 1 redirects.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[1], tls.url("/redirect/1"));
    EXPECT_EQ(seen[3], tls.url("/status/200?body=done"));
}

}  // namespace
}  // namespace quillet::native

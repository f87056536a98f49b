// The update check: version numbers, the strict manifest, the available and
// required rules, and the whole check against the loopback server.
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

#include "quillet/testing/http_server.hpp"
#include "quillet/testing/temp_dir.hpp"
#include "quillet/update/app_version.hpp"
#include "quillet/update/manifest.hpp"
#include "quillet/update/update_check.hpp"
#include "quillet/update/version.hpp"

namespace quillet::update {
namespace {

using testing::ScopedEnv;

// Pieces that are empty, hold a letter or a non-ASCII digit such as a full-width one, or exceed
// 2^32 - 1 read as 0, while a sign ends the reading: "1.-2.3" keeps only the 1, and "+1.2.3" keeps
// nothing.
TEST(UpdateVersion, ParsesAsTheUpdaterCompares) {
    struct Case {
        const char* text;
        Version expected;
    };
    // Traces: "V1.2.3-beta" loses the letter and the text after '-'; "vV2.0.1+build.7" loses both
    // letters and the text after '+'; a missing piece reads 0, so "1" is 1.0.0, and a fourth piece
    // is ignored.
    const Case cases[] = {
        {"0.1.0", {0, 1, 0}},
        {"V1.2.3-beta", {1, 2, 3}},
        {"vV2.0.1+build.7", {2, 0, 1}},
        {"  1.2  ", {1, 2, 0}},
        {"1.x.3", {1, 0, 3}},
        {"1.2.3.4", {1, 2, 3}},
        {"1", {1, 0, 0}},
        {"1..3", {1, 0, 3}},
        {"", {0, 0, 0}},
        {"4294967295.0.1", {4294967295u, 0, 1}},
        // A piece above 2^32 - 1 reads as 0, not as a wrapped value.
        {"4294967296.5.6", {0, 5, 6}},
        {"1.99999999999999999999.2", {1, 0, 2}},
        {"+1.2.3", {0, 0, 0}},
        {"1.-2.3", {1, 0, 0}},
        {"１.2.3", {0, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_version(c.text), c.expected);
    }
    // Pieces compare as numbers, most significant first: 1.10.0 is above 1.2.3 although "10" sorts
    // before "2" as text, and "1" equals 1.0.0, which is above 0.9.9.
    EXPECT_LT(parse_version("0.1.0"), parse_version("0.1.1"));
    EXPECT_LT(parse_version("0.9.9"), parse_version("1"));
    EXPECT_LT(parse_version("1.2.3"), parse_version("1.10.0"));
}

// The well-formed manifest shows values kept as written, min_supported_version with its blanks,
// size_bytes taking the full 64-bit range, and 0 for a platform without size_bytes.
TEST(UpdateManifest, ReadsStrictly) {
    const std::string good = R"({
        "app": "Quillet", "version": "0.2.0", "min_supported_version": " 0.1.5 ",
        "published_at": "2025-01-02", "notes_en": "Faster", "notes_vi": "Nhanh hơn",
        "platforms": {
            "linux_x86_64": {"url": "https://quillet.invalid/q.tar.xz", "sha256": "ab",
                             "size_bytes": 18446744073709551615, "signature": "c2ln"},
            "macos_arm64": {"url": "https://quillet.invalid/q.dmg", "sha256": "cd"}
        }
    })";
    const auto m = parse_manifest(good);
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(m->version, "0.2.0");
    EXPECT_EQ(m->min_supported_version, " 0.1.5 ");
    EXPECT_EQ(m->notes_vi, "Nhanh hơn");
    ASSERT_EQ(m->platforms.size(), 2u);
    const UpdatePlatformAsset& linux = m->platforms.at("linux_x86_64");
    EXPECT_EQ(linux.size_bytes, 18446744073709551615u);
    EXPECT_EQ(linux.signature, "c2ln");
    EXPECT_EQ(m->platforms.at("macos_arm64").size_bytes, 0u);

    struct Case {
        std::string json;
        // Empty: valid; otherwise a part of the error.
        std::string error;
    };
    // Unknown keys may repeat and hold any JSON, at the top and inside a platform, and trailing
    // white space is allowed; a known key given twice is refused, as is a wrong type, null
    // included. size_bytes must be a non-negative integer within 64 bits, so -1, 1.5, 2^64 and the
    // string "9" fail.
    const Case cases[] = {
        {R"({"version": "1"})", ""},
        {R"({"version": "1", "extra": [1, {"a": null}], "extra": 5})", ""},
        {R"({"version": "1", "platforms": {}})", ""},
        {"{\"version\": \"1\"}  \n\t ", ""},
        {R"({"version": "1", "platforms": {"p": {"url": "u", "sha256": "s", "x": [1], "x": 2}}})",
         ""},
        {R"({})", "missing key 'version'"},
        {R"({"version": null})", "invalid type for 'version'"},
        {R"({"version": 2})", "invalid type for 'version'"},
        {R"({"version": "1", "notes_en": "a", "notes_en": "b"})", "duplicate key 'notes_en'"},
        {R"({"version": "1", "platforms": {}, "platforms": {}})", "duplicate key 'platforms'"},
        {R"({"version": "1", "platforms": []})", "invalid type for 'platforms'"},
        {R"({"version": "1", "platforms": {"p": "x"}})", "platform 'p' must be an object"},
        {R"({"version": "1", "platforms": {"p": {"sha256": "s"}}})",
         "missing key 'url' in platform 'p'"},
        {R"({"version": "1", "platforms": {"p": {"url": "u"}}})",
         "missing key 'sha256' in platform 'p'"},
        {R"({"version": "1", "platforms": {"p": {"url": "u", "sha256": "s", "url": "v"}}})",
         "duplicate key 'url' in platform 'p'"},
        {R"({"version": "1", "platforms": {"p": {"url": "u", "sha256": "s", "signature": "a",
             "signature": "b"}}})",
         "duplicate key 'signature' in platform 'p'"},
        {R"({"version": "1", "platforms": {"p": {"url": "u", "sha256": "s", "signature": null}}})",
         "invalid type for 'signature'"},
        {R"({"version": "1", "platforms": {"p": {"url": "u", "sha256": "s", "size_bytes": -1}}})",
         "invalid type for 'size_bytes'"},
        {R"({"version": "1", "platforms": {"p": {"url": "u", "sha256": "s", "size_bytes": 1.5}}})",
         "invalid type for 'size_bytes'"},
        {R"({"version": "1", "platforms": {"p": {"url": "u", "sha256": "s",
             "size_bytes": 18446744073709551616}}})",
         "invalid type for 'size_bytes'"},
        {R"({"version": "1", "platforms": {"p": {"url": "u", "sha256": "s", "size_bytes": "9"}}})",
         "invalid type for 'size_bytes'"},
        {R"(["version"])", "not a JSON object"},
        {R"("text")", "not a JSON object"},
        {"{\"version\": \"1\"} x", "syntax error at line 1, column 18"},
        {"{\"version\": \"1\"}{}", "syntax error at line 1, column 17"},
        {"{\n  \"version\": \"1\",\n  \"app\": tru\n}",
         "syntax error at line 3, column 12: invalid literal"},
        {"{\"version\": \"\xff\"}", "syntax error at line 1, column 14"},
        {"", "syntax error at line 1, column 1: unexpected end of input"},
    };
    // An error case passes when its text occurs anywhere in the message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const auto r = parse_manifest(c.json);
        if (c.error.empty()) {
            EXPECT_TRUE(r) << r.error();
        } else {
            ASSERT_FALSE(r);
            EXPECT_NE(r.error().find(c.error), std::string::npos) << r.error();
        }
    }

    // The last entry of a repeated platform key counts.
    const auto twice = parse_manifest(R"({"version": "1", "platforms": {
        "linux_x86_64": {"url": "first", "sha256": "a"},
        "linux_x86_64": {"url": "second", "sha256": "b", "signature": "s"}}})");
    ASSERT_TRUE(twice) << twice.error();
    // The expected asset lists url, sha256, size_bytes and signature in that order, with the
    // missing size_bytes as 0.
    EXPECT_EQ(twice->platforms.at("linux_x86_64"), (UpdatePlatformAsset{"second", "b", 0, "s"}));
}

// result_from_manifest compares against the built-in version, so the cases assume 0.1.0, and this
// assertion stops them when it differs.
TEST(UpdateRules, AvailableAndRequired) {
    ASSERT_EQ(kAppVersion, "0.1.0");
    struct Case {
        const char* version;
        const char* minimum;
        // The platform entry's address; none: no entry for this platform.
        const char* url;
        bool available;
        bool required;
    };
    const Case cases[] = {
        {"0.1.0", "", "https://quillet.invalid/q", false, false},
        {"V0.1.0", "", "https://quillet.invalid/q", false, false},
        {"0.1.0.9", "", "https://quillet.invalid/q", false, false},
        {"0.1.1", "", "https://quillet.invalid/q", true, false},
        {"0.2", "", "https://quillet.invalid/q", true, false},
        {"1", "", "https://quillet.invalid/q", true, false},
        {"0.2.0", "", "", false, false},
        {"0.2.0", "", nullptr, false, false},
        {"0.2.0", "0.2.0", "https://quillet.invalid/q", true, true},
        {"0.2.0", " 0.1.1 ", "https://quillet.invalid/q", true, true},
        {"0.2.0", "0.1.0", "https://quillet.invalid/q", true, false},
        {"0.2.0", "   ", "https://quillet.invalid/q", true, false},
        // A required minimum without a newer download is not required.
        {"0.1.0", "0.2.0", "https://quillet.invalid/q", false, false},
        {"0.2.0", "0.2.0", nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " min " + c.minimum + " url " +
                     (c.url ? c.url : "(none)"));
        AppUpdateManifest m;
        m.version = c.version;
        m.min_supported_version = c.minimum;
        // A macOS entry with other values is set in every case, so the checks below show that only
        // the linux_x86_64 entry is read.
        m.platforms["macos_arm64"] = {"https://quillet.invalid/mac", "ff", 9, ""};
        if (c.url != nullptr)
            m.platforms["linux_x86_64"] = {c.url, "ab", 15728640, "sig"};
        const UpdateCheckResult r = result_from_manifest(m);
        EXPECT_EQ(r.update_available, c.available);
        EXPECT_EQ(r.required, c.required);
        EXPECT_EQ(r.current_version, "0.1.0");
        EXPECT_EQ(r.platform, "linux_x86_64");
        EXPECT_EQ(r.latest_version, c.version);
        // Without a linux_x86_64 entry every download field stays empty or 0, even though the
        // macOS entry exists.
        if (c.url == nullptr) {
            EXPECT_EQ(r.download_url, "");
            EXPECT_EQ(r.sha256, "");
            EXPECT_EQ(r.signature, "");
            EXPECT_EQ(r.size_bytes, 0u);
        } else {
            EXPECT_EQ(r.download_url, c.url);
            EXPECT_EQ(r.sha256, "ab");
            EXPECT_EQ(r.signature, "sig");
            EXPECT_EQ(r.size_bytes, 15728640u);
        }
    }
}

// Unset, empty, blank and invalid UTF-8 values fall back to the built-in address for a real maker
// domain and to none for the placeholder; a usable value wins in every column.
TEST(UpdateCheck, ManifestAddress) {
    struct Case {
        std::optional<std::string> value;
        // With a maker's domain set, and with the placeholder.
        std::optional<std::string> built_in;
        std::optional<std::string> placeholder;
    };
    const std::string site = "https://updates.example/quillet/latest.json";
    const Case cases[] = {
        {std::nullopt, site, std::nullopt},
        {"", site, std::nullopt},
        {" \t\n", site, std::nullopt},
        {"http://127.0.0.1:1/m.json\xff", site, std::nullopt},
        // Used as it is set, blanks and all, whatever the maker's domain.
        {" http://127.0.0.1:1/m.json ", " http://127.0.0.1:1/m.json ",
         " http://127.0.0.1:1/m.json "},
    };
    for (const Case& c : cases) {
        ScopedEnv env("QUILLET_UPDATE_URL", c.value);
        EXPECT_EQ(manifest_address("updates.example"), c.built_in);
        EXPECT_EQ(manifest_address("quillet.invalid"), c.placeholder);
        // Without an argument the build's own domain is used, which the check below confirms is
        // the placeholder, so the placeholder column applies.
        EXPECT_EQ(manifest_address(), c.placeholder) << "this build's maker domain";
    }
    EXPECT_TRUE(is_placeholder_domain(kMakerDomain));
    EXPECT_FALSE(is_placeholder_domain("invalid.example"));
}

// Without an address the check fails before any request: no name is looked up
// (that would answer "Could not resolve host: quillet.invalid").
TEST(UpdateCheck, NoAddressNoRequest) {
    // With the variable unset and this build's placeholder domain, there is no address, so
    // check_for_update returns kNoUpdateAddressError.
    ScopedEnv env("QUILLET_UPDATE_URL", std::nullopt);
    const UpdateCheckOutcome r = check_for_update();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), kNoUpdateAddressError);
}

// Serves the files of a temporary folder over loopback HTTP; env_ holds one ScopedEnv for the
// address, replaced by each serve or point_at.
class UpdateCheckServer : public ::testing::Test {
  protected:
    testing::TempDir files_;
    testing::LoopbackHttpServer server_{{files_.path(), nullptr}};
    std::optional<ScopedEnv> env_;

    void SetUp() override { ASSERT_TRUE(server_.ok()) << server_.error(); }
    // Writes the content under files_, then points the address at the server's /files/ path for
    // it.
    void serve(const std::string& name, const std::string& content) {
        std::ofstream(files_ / name, std::ios::binary) << content;
        env_.reset();
        env_.emplace("QUILLET_UPDATE_URL", server_.url("/files/" + name));
    }
    // Used for the /status and /big routes that the error cases need.
    void point_at(const std::string& path) {
        env_.reset();
        env_.emplace("QUILLET_UPDATE_URL", server_.url(path));
    }
};

// The minimum equals the version 0.2.0, which is above the running 0.1.0, so the update is both
// available and required; exactly one GET carrying the program's User-Agent is expected.
TEST_F(UpdateCheckServer, ChecksAgainstTheManifestServed) {
    serve("latest.json", R"({"version": "0.2.0", "min_supported_version": "0.2.0",
        "platforms": {"linux_x86_64": {"url": "https://quillet.invalid/q.tar.xz",
        "sha256": "00", "size_bytes": 42}}})");
    const UpdateCheckOutcome ok = check_for_update();
    ASSERT_TRUE(ok) << ok.error();
    EXPECT_TRUE(ok->update_available);
    EXPECT_TRUE(ok->required);
    EXPECT_EQ(ok->size_bytes, 42u);
    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], "GET /files/latest.json");
    const auto log = server_.log_lines();
    EXPECT_NE(std::find(log.begin(), log.end(), "  User-Agent: Quillet/0.1.0"), log.end());

    struct Case {
        std::string path;
        std::string error;
    };
    // Every status outside 2xx fails, 304 included, and a body over 1048576 bytes is refused with
    // or without chunked transfer; %7B%7D is the URL encoding of {}.
    const Case cases[] = {
        {"/status/404?body=gone", "Update server returned HTTP 404"},
        {"/status/304", "Update server returned HTTP 304"},
        {"/status/200?body=garbage", "Invalid update manifest JSON: syntax error at line 1"},
        {"/status/200?body=%7B%7D", "Invalid update manifest JSON: missing key 'version'"},
        {"/big?bytes=2097152", "Response larger than 1048576 bytes"},
        {"/big?bytes=2097152&chunked=1", "Response larger than 1048576 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        point_at(c.path);
        const UpdateCheckOutcome r = check_for_update();
        ASSERT_FALSE(r);
        // rfind at position 0 checks that the message starts with the expected text.
        EXPECT_EQ(r.error().rfind(c.error, 0), 0u) << r.error();
    }
}

// The callback runs on another thread, so reports are guarded by the mutex and the test waits on
// the condition for up to 20 seconds. Exactly one report is expected, and because the served
// version equals 0.1.0, it finds no update.
TEST_F(UpdateCheckServer, TheThreadReportsOnce) {
    serve("latest.json", R"({"version": "0.1.0"})");
    std::mutex lock;
    std::condition_variable done;
    std::vector<UpdateCheckOutcome> reports;
    ASSERT_TRUE(start_update_check_thread([&](UpdateCheckOutcome o) {
        std::lock_guard guard(lock);
        reports.push_back(std::move(o));
        done.notify_all();
    }));
    std::unique_lock guard(lock);
    // The predicate also covers spurious wakeups and a report that arrived before the wait began.
    ASSERT_TRUE(done.wait_for(guard, std::chrono::seconds(20), [&] { return !reports.empty(); }));
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_TRUE(reports[0]) << reports[0].error();
    EXPECT_FALSE(reports[0]->update_available);
}

}  // namespace
}  // namespace quillet::update

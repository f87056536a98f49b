// The install on a temporary root against the loopback server: the checks
// before any request, the verification of the downloaded bytes, the swap, the
// fallback to the Downloads folder, and what is left beside the root.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "install/downloads_fallback.hpp"
#include "install/file_tree.hpp"
#include "install/unpack.hpp"
#include "package_fixture.hpp"
#include "quillet/testing/http_server.hpp"
#include "quillet/testing/temp_dir.hpp"
#include "quillet/testing/tools.hpp"
#include "quillet/update/install_rules.hpp"
#include "quillet/update/update_install.hpp"

namespace quillet::update {
namespace {

namespace fs = std::filesystem;
using quillet::testing::ScopedEnv;
using namespace quillet::update::testing;

// Reads a whole file as text. A missing or unreadable file gives an empty string, so comparisons
// against expected contents fail instead of throwing.
std::string read_text(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(InstallRules, DownloadAddresses) {
    struct Case {
        const char* url;
        bool with_override;
        bool allowed;
    };
    const Case cases[] = {
        {"https://quillet.invalid/quillet/Quillet-0.2.0.tar.xz", false, true},
        {"https://www.quillet.invalid/q.tar", false, true},
        {"https://quillet.invalid", false, false},
        {"https://quillet.invalid?x", false, false},
        {"HTTPS://quillet.invalid/q.tar", false, false},
        {"https://ORVANDEL.com/q.tar", false, false},
        {"https://quillet.invalid:443/q.tar", false, false},
        {"https://user@quillet.invalid/q.tar", false, false},
        {"https://quillet.invalid.evil.example/q.tar", false, false},
        {"https://evil.example/quillet.invalid/q.tar", false, false},
        {"https://cdn.quillet.invalid/q.tar", false, false},
        {"http://quillet.invalid/q.tar", true, false},
        {"http://127.0.0.1:8080/q.tar", true, true},
        {"http://localhost:8080/q.tar", true, true},
        {"http://127.0.0.1:8080/q.tar", false, false},
        {"http://127.0.0.1/q.tar", true, false},
        {"http://127.0.0.1:1@other.example/pkg", true, false},
        {"http://user:pw@127.0.0.1:8080/q.tar", true, false},
        {"https://127.0.0.1:8080/q.tar", true, false},
        {"ftp://quillet.invalid/q.tar", false, false},
        {" https://quillet.invalid/q.tar", false, false},
        {"", false, false},
    };
    // The trace labels any failing expectation with its address, so the failing row can be found.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(authorized_download_address(c.url, c.with_override), c.allowed);
    }
}

TEST(InstallRules, ChecksumsDigestsAndNames) {
    const std::string hex(64, 'a');
    struct Case {
        std::string text;
        std::optional<std::string> expected;
    };
    // expected_checksum trims whitespace and lowercases, then accepts exactly 64 hex digits. For
    // example, two spaces, 32 'a', 32 'F' and a newline become 32 'a' and 32 'f'. 63 or 65 digits,
    // a non-hex 'g' or empty text give nullopt.
    const Case cases[] = {
        {hex, hex},
        {std::string(64, 'A'), hex},
        {"  " + std::string(32, 'a') + std::string(32, 'F') + "\n",
         std::string(32, 'a') + std::string(32, 'f')},
        {std::string(63, 'a'), std::nullopt},
        {std::string(65, 'a'), std::nullopt},
        {std::string(63, 'a') + "g", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(expected_checksum(c.text), c.expected) << c.text;

    const std::string abc = "abc";
    // sha256_hex takes a byte span, so the string's characters are viewed as unsigned bytes
    // without copying.
    EXPECT_EQ(sha256_hex({reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size()}),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Spaces, slashes and non-ASCII characters are dropped but dots are kept. "1.2.0 beta/2"
    // becomes "1.2.0beta2" and "../0.2.0é" becomes "..0.2.0", so no path separator survives into
    // the file name.
    EXPECT_EQ(sanitize_version_for_file_name("1.2.0 beta/2"), "1.2.0beta2");
    EXPECT_EQ(sanitize_version_for_file_name("../0.2.0é"), "..0.2.0");
    // The suffix comes from the package bytes, not the URL. These leading bytes give ".tar.xz",
    // while a single 'x' gives plain ".tar".
    const std::vector<std::uint8_t> xz{0xFD, '7', 'z', 'X', 'Z', 0x00, 1};
    EXPECT_EQ(package_file_name("0.2.0", xz), "Quillet-0.2.0-linux_x86_64.tar.xz");
    EXPECT_EQ(package_file_name("0.2.0", std::vector<std::uint8_t>{'x'}),
              "Quillet-0.2.0-linux_x86_64.tar");
}

TEST(InstallFolders, TheWriteCheckLeavesNothing) {
    quillet::testing::TempDir dir;
    // The probe must leave nothing behind: the folder is still empty after a successful check.
    EXPECT_TRUE(can_write_in(dir.path()));
    EXPECT_TRUE(fs::is_empty(dir.path()));
    // Not even root writes there.
    EXPECT_FALSE(can_write_in("/proc"));
    // A folder that does not exist counts as not writable, rather than being created.
    EXPECT_FALSE(can_write_in(dir / "missing"));
}

TEST(InstallFolders, UnpackingRefusesWhatIsNoPlainTree) {
    quillet::testing::TempDir dir;
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        // Empty: unpacks.
        std::string refusal;
    };
    // Each case is a list of archive entries. An empty refusal means the tree must unpack;
    // otherwise the refusal text must occur somewhere in the error.
    const Case cases[] = {
        {"plain", program_tree("1"), ""},
        {"parent", {{"../x", "file", 0644, "x", ""}}, "outside the package"},
        {"deep parent", {{"bin/../../x", "file", 0644, "x", ""}}, "outside the package"},
        {"absolute", {{"/tmp/x", "file", 0644, "x", ""}}, "outside the package"},
        {"symlink", {{"bin/ls", "symlink", 0777, "", "/bin/ls"}}, "a link"},
        {"hard link", {{"a", "file", 0644, "x", ""}, {"b", "hardlink", 0644, "", "a"}}, "a link"},
        {"device", {{"dev/null", "chardev", 0666, "", ""}}, "neither a file nor a folder"},
        {"fifo", {{"pipe", "fifo", 0644, "", ""}}, "neither a file nor a folder"},
        {"twice", {{"a", "file", 0644, "x", ""}, {"a", "file", 0644, "y", ""}}, "given twice"},
        {"file over folder",
         {{"a", "file", 0644, "x", ""}, {"a/b", "file", 0644, "y", ""}},
         "cannot make the folder"},
    };
    // n numbers each case's package and target folder, and its parity alternates the third
    // make_package argument. Even cases are built one way, odd ones the other, so both package
    // formats go through the same checks.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path package = dir / ("p" + std::to_string(n) + ".tar");
        ASSERT_TRUE(make_package(package, c.entries, n % 2 == 0));
        const fs::path into = dir / ("t" + std::to_string(n++));
        fs::create_directory(into);
        const auto bytes = read_bytes(package);
        // Each case unpacks into a fresh empty folder, so one case's leftovers cannot cause
        // another's refusal.
        const auto r = unpack_package(bytes, into);
        if (c.refusal.empty()) {
            ASSERT_TRUE(r) << r.error();
        } else {
            ASSERT_FALSE(r);
            EXPECT_NE(r.error().find(c.refusal), std::string::npos) << r.error();
        }
        // Nothing ever lands outside.
        EXPECT_FALSE(fs::exists(dir / "x"));
    }
    // Modes are the package's only as far as "executable or not".
    struct stat st {};
    // t0 is the folder of the first, "plain" case, unpacked from program_tree. Its executable
    // comes out 0755, its text file 0644 and its folders 0755.
    ASSERT_EQ(stat((dir / "t0/bin/quillet").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    ASSERT_EQ(stat((dir / "t0/share/quillet/notes.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    ASSERT_EQ(stat((dir / "t0/share").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);

    // Caps on entries and bytes.
    const fs::path big = dir / "big.tar";
    // big.tar holds two entries with 5001 content bytes. In each limit pair passed to
    // unpack_package, one cap is below what the package holds, so both unpacks must be refused.
    ASSERT_TRUE(make_package(
        big, {{"a", "file", 0644, std::string(5000, 'a'), ""}, {"b", "file", 0644, "b", ""}}));
    fs::create_directory(dir / "capped1");
    fs::create_directory(dir / "capped2");
    EXPECT_FALSE(unpack_package(read_bytes(big), dir / "capped1", {4096, 100}));
    EXPECT_FALSE(unpack_package(read_bytes(big), dir / "capped2", {1 << 20, 1}));
}

// A temporary installation: the root with the running program and the
// marker, a home with its Downloads, the loopback server, stand-ins for the
// desktop tools, and a signed package.
class Install : public ::testing::Test {
  protected:
    // Members initialise in declaration order, and every path below is built from base_, so base_
    // must stay first.
    quillet::testing::TempDir base_;
    fs::path apps_ = base_ / "apps";
    fs::path root_ = apps_ / "quillet";
    fs::path home_ = base_ / "home";
    fs::path site_ = base_ / "site";
    fs::path tools_ = base_ / "tools";
    fs::path opened_ = base_ / "opened";
    ScopedEnv home_env_{"HOME", home_.string()};
    ScopedEnv path_env_{"PATH", tools_.string() + ":/usr/bin:/bin"};
    // Plain HTTP to the loopback server is allowed while the override is set.
    ScopedEnv override_{"QUILLET_UPDATE_URL", "http://127.0.0.1:9/quillet/latest.json"};
    // The server is optional so that SetUp can start it after site_ exists. It serves files from
    // that folder.
    std::optional<quillet::testing::LoopbackHttpServer> server_;
    SigningKey key_;
    InstallRequest request_;
    InstallTestHooks hooks_;
    std::vector<std::uint8_t> package_;

    // SetUp builds the old installation: a program containing "old program" and the marker
    // "0.1.0". root_is_old and expect_fallback compare against exactly these contents.
    void SetUp() override {
        for (const fs::path& p : {root_ / "bin", root_ / "share/quillet", home_, site_, tools_})
            fs::create_directories(p);
        std::ofstream(root_ / "bin/quillet") << "old program\n";
        std::ofstream(root_ / "share/quillet/install-root") << "0.1.0\n";
        // The folder opener records what it was asked to open.
        std::ofstream(tools_ / "xdg-open")
            << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" << opened_.string()
            << ".part\"\nmv \"" << opened_.string() << ".part\" \"" << opened_.string() << "\"\n";
        // owner_all replaces the mode with rwx for the owner, which the shell needs to run the
        // script. The script writes to a .part file and renames it, so a reader never sees a
        // half-written record.
        fs::permissions(tools_ / "xdg-open", fs::perms::owner_all);
        server_.emplace(quillet::testing::LoopbackHttpServer::Options{site_, nullptr});
        ASSERT_TRUE(server_->ok()) << server_->error();
        // The key pair is made in base_. If openssl fails, no public key file exists and the
        // assertion stops the test early.
        key_ = SigningKey::make(base_.path(), "maker");
        ASSERT_TRUE(fs::exists(key_.public_key)) << "openssl could not make a key";
        // publish needs both the running server and the key, so it must come after them.
        publish(program_tree("0.2.0"));
        request_.executable = root_ / "bin/quillet";
        request_.public_key_file = key_.public_key;
        request_.version = "0.2.0";
    }

    // Makes the package the server serves and the manifest's entry for it.
    void publish(const std::vector<Entry>& tree, bool xz = true) {
        // The served file and every request field are derived from the same bytes, so checksum,
        // signature and size all agree. Tests then break exactly one of them.
        const fs::path file = site_ / "Quillet-0.2.0.tar.xz";
        ASSERT_TRUE(make_package(file, tree, xz));
        package_ = read_bytes(file);
        request_.download_url = server_->url("/files/Quillet-0.2.0.tar.xz");
        request_.sha256 = sha256_hex(package_);
        request_.signature = key_.sign(file);
        request_.size_bytes = package_.size();
    }

    InstallOutcome install() {
        // Clearing the log means requests() and connections() count only this install, even when a
        // test installs several times.
        server_->clear_log();
        return install_update(request_, hooks_);
    }

    // The names are sorted so expectations compare in a fixed order. Any staging folder or old
    // tree left next to the root shows up here.
    std::vector<std::string> left_beside_root() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(apps_))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    bool root_is_old() const { return read_text(root_ / "bin/quillet") == "old program\n"; }

    // This is the name package_file_name gives version 0.2.0 with xz content, placed in
    // $HOME/Downloads.
    fs::path downloaded() const { return home_ / "Downloads/Quillet-0.2.0-linux_x86_64.tar.xz"; }

    // What the opener got, once it ran (it is started, not waited for).
    std::vector<std::string> opener_arguments() const {
        for (int i = 0; i < 200 && !fs::exists(opened_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::vector<std::string> lines;
        std::ifstream in(opened_);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // A fallback must succeed with the package-opened outcome. The saved file must match the
    // published bytes, the opener must get exactly the Downloads folder, the old root must be
    // untouched, and nothing may sit beside it.
    void expect_fallback(const InstallOutcome& r) {
        ASSERT_TRUE(r) << r.error();
        const auto* opened = std::get_if<UpdatePackageOpened>(&*r);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->package_path, downloaded());
        EXPECT_EQ(opened->version, "0.2.0");
        EXPECT_EQ(sha256_hex(read_bytes(downloaded())), sha256_hex(package_));
        EXPECT_EQ(opener_arguments(), std::vector<std::string>{(home_ / "Downloads").string()});
        EXPECT_TRUE(root_is_old());
        EXPECT_EQ(left_beside_root(), std::vector<std::string>{"quillet"});
    }
};

TEST_F(Install, AGoodPackageReplacesTheRoot) {
    const InstallOutcome r = install();
    ASSERT_TRUE(r) << r.error();
    // The success value is a variant; get_if tells an in-place install apart from the Downloads
    // fallback.
    const auto* installed = std::get_if<UpdateInstalled>(&*r);
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(installed->version, "0.2.0");
    EXPECT_EQ(installed->program, root_ / "bin/quillet");
    // The marker and the program come from the new package, proving the whole tree was swapped,
    // not just one file.
    EXPECT_EQ(read_text(root_ / "share/quillet/install-root"), "0.2.0\n");
    EXPECT_NE(read_text(root_ / "bin/quillet").find("version 0.2.0"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(root_.c_str(), &st), 0);
    // The root that replaced the old one must have mode 0755.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    // No staging folder, no old tree.
    EXPECT_EQ(left_beside_root(), std::vector<std::string>{"quillet"});
    // An in-place install never touches Downloads, and the server sees exactly one GET for the
    // package.
    EXPECT_FALSE(fs::exists(home_ / "Downloads"));
    EXPECT_EQ(server_->requests(), std::vector<std::string>{"GET /files/Quillet-0.2.0.tar.xz"});
}

TEST_F(Install, TwoRenamesWhereTheFileSystemCannotExchange) {
    std::string staging_seen;
    // The hook runs just before the root is exchanged with the staging folder. Returning EINVAL
    // makes the exchange count as unsupported, so the install must finish with two renames and
    // still leave only the root.
    hooks_.before_exchange = [&](const fs::path& staging, const fs::path& root) {
        staging_seen = staging.filename().string();
        EXPECT_EQ(root, root_);
        return EINVAL;
    };
    const InstallOutcome r = install();
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(std::holds_alternative<UpdateInstalled>(*r));
    // rfind from position 0 matches only at the start, so this checks that the staging folder's
    // name begins with the staging prefix.
    EXPECT_EQ(staging_seen.rfind(".quillet.staging-", 0), 0u);
    EXPECT_EQ(read_text(root_ / "share/quillet/install-root"), "0.2.0\n");
    EXPECT_EQ(left_beside_root(), std::vector<std::string>{"quillet"});
}

TEST_F(Install, NothingIsFetchedForABadAddressOrChecksum) {
    struct Case {
        std::string url;
        std::string sha256;
        std::string error;
    };
    // The good values are saved so that each case below changes only the address or the checksum.
    const std::string good_url = request_.download_url;
    const std::string good_sha = request_.sha256;
    // The cases are a foreign https host, loopback without a port even with the override, a
    // 63-digit checksum, and 63 digits plus 'z'. Each is refused before any connection is made.
    const Case cases[] = {
        {"https://evil.example/Quillet.tar.xz", good_sha,
         "Update URL is not from an authorized Orvandel domain."},
        {"http://127.0.0.1/files/Quillet-0.2.0.tar.xz", good_sha,
         "Update URL is not from an authorized Orvandel domain."},
        {good_url, good_sha.substr(1), "Invalid expected SHA-256 checksum in update manifest."},
        {good_url, good_sha.substr(1) + "z",
         "Invalid expected SHA-256 checksum in update manifest."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url + " " + c.sha256);
        request_.download_url = c.url;
        request_.sha256 = c.sha256;
        const InstallOutcome r = install();
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.error);
        EXPECT_EQ(server_->connections(), 0);
    }
    // Without the override, even the loopback server is refused.
    ScopedEnv no_override("QUILLET_UPDATE_URL", std::nullopt);
    // The good address and checksum are restored, so only the missing override causes this
    // refusal.
    request_.download_url = good_url;
    request_.sha256 = good_sha;
    const InstallOutcome r = install();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Update URL is not from an authorized Orvandel domain.");
    EXPECT_EQ(server_->connections(), 0);
}

TEST_F(Install, AddressesAreFetchedTrimmedAndChecksumsTakenInAnyCase) {
    // Whitespace around the address and checksum is trimmed, and upper-case hex is accepted. The
    // logged request shows the trimmed path was the one fetched.
    request_.download_url = "  " + request_.download_url + "\n";
    std::string upper = request_.sha256;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    request_.sha256 = " " + upper + " ";
    const InstallOutcome r = install();
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(std::holds_alternative<UpdateInstalled>(*r));
    EXPECT_EQ(server_->requests(), std::vector<std::string>{"GET /files/Quillet-0.2.0.tar.xz"});
}

TEST_F(Install, BytesThatFailVerificationAreNeverWritten) {
    const fs::path file = site_ / "Quillet-0.2.0.tar.xz";
    const std::string good_signature = request_.signature;
    SigningKey other = SigningKey::make(base_.path(), "other");
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string error;
    };
    // Every case fails after the download and before anything is written. A checksum mismatch
    // reports both the expected and the actual digest; every signature problem gives one shared
    // message.
    const Case cases[] = {
        {"wrong checksum", [&] { request_.sha256 = std::string(64, '0'); },
         "SHA-256 integrity check failed (expected " + std::string(64, '0') + ", got " +
             sha256_hex(package_) + ")."},
        {"tampered byte, checksum of the tampered bytes",
         [&] {
             // Flips the lowest bit of the middle byte in the served file. The checksum is then
             // set to match the tampered bytes, so it passes and only the signature check can
             // catch the change.
             auto tampered = package_;
             tampered[tampered.size() / 2] ^= 1;
             std::ofstream(file, std::ios::binary)
                 .write(reinterpret_cast<const char*>(tampered.data()),
                        static_cast<std::streamsize>(tampered.size()));
             request_.sha256 = sha256_hex(tampered);
         },
         "Code signature verification of downloaded Quillet package failed."},
        {"another key", [&] { request_.signature = other.sign(file); },
         "Code signature verification of downloaded Quillet package failed."},
        {"no signature", [&] { request_.signature.clear(); },
         "Code signature verification of downloaded Quillet package failed."},
        {"not base64", [&] { request_.signature = "@@@@"; },
         "Code signature verification of downloaded Quillet package failed."},
        // The setting file missing: the built-in key, which did not sign it.
        {"no key setting", [&] { request_.public_key_file = base_ / "missing.pem"; },
         "Code signature verification of downloaded Quillet package failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        publish(program_tree("0.2.0"));
        c.arrange();
        const InstallOutcome r = install();
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.error);
        EXPECT_TRUE(root_is_old());
        EXPECT_EQ(left_beside_root(), std::vector<std::string>{"quillet"});
        EXPECT_FALSE(fs::exists(home_ / "Downloads"));
        request_.public_key_file = key_.public_key;
    }
    // Confirms signing produced a real signature, so the empty-signature case differs from what
    // was published.
    EXPECT_FALSE(good_signature.empty());
}

TEST_F(Install, BrokenDownloadsAreErrors) {
    struct Case {
        std::string path;
        std::uint64_t size_bytes;
        // Each expected error is matched as a prefix with rfind at 0. An empty prefix accepts any
        // error, which the short-body and reset cases need.
        std::string error;  // a prefix
    };
    // Same port on another loopback address: a redirect there changes the host and must be
    // refused.
    const std::string other = "http://127.0.0.2:" + std::to_string(server_->port()) + "/x";
    const Case cases[] = {
        {"/short?length=100000&send=1000", 0, ""},
        {"/reset", 0, ""},
        {"/status/404?body=gone", 0, "Download failed with HTTP 404"},
        // The manifest's size is the limit: a longer announced body fails at
        // once, a chunked one as soon as it passes.
        {"/files/Quillet-0.2.0.tar.xz", 100, "Response larger than 100 bytes"},
        {"/big?bytes=300000&chunked=1", 100000, "Response larger than 100000 bytes"},
        {"/redirect/0?to=" + other, 0, "Refused redirect"},
        {"/redirect/0?to=https%3A%2F%2Fevil.example%2Fq.tar", 0, "Refused redirect"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        request_.download_url = server_->url(c.path);
        // size_bytes is the limit the manifest gives. With 100, the announced 0.2.0 package is
        // already too long; with 100000, a chunked 300000-byte body fails once it passes that.
        request_.size_bytes = c.size_bytes;
        const InstallOutcome r = install();
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().rfind(c.error, 0), 0u) << r.error();
        EXPECT_TRUE(root_is_old());
        EXPECT_FALSE(fs::exists(home_ / "Downloads"));
    }
}

// Each case breaks one condition for replacing in place. Every one must end in the Downloads
// fallback, not in an error.
TEST_F(Install, WhatCannotBeReplacedInPlaceGoesToDownloads) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"no marker", [&] { fs::remove(root_ / "share/quillet/install-root"); }},
        {"a marker that is a link",
         [&] {
             fs::remove(root_ / "share/quillet/install-root");
             // The marker is replaced by a link to a system file; a marker that is a link does not
             // count as one.
             fs::create_symlink("/etc/hostname", root_ / "share/quillet/install-root");
         }},
        {"not at bin/quillet", [&] { request_.executable = root_ / "quillet"; }},
        {"no executable known", [&] { request_.executable.clear(); }},
        {"a package holding ../x",
         [&] {
             auto tree = program_tree("0.2.0");
             tree.push_back({"../x", "file", 0644, "x", ""});
             publish(tree);
         }},
        {"a package holding an absolute path",
         [&] {
             auto tree = program_tree("0.2.0");
             tree.push_back({(base_ / "abs").string(), "file", 0644, "x", ""});
             publish(tree);
         }},
        {"a package holding a link",
         [&] {
             auto tree = program_tree("0.2.0");
             tree.push_back({"bin/sh", "symlink", 0777, "", "/bin/sh"});
             publish(tree);
         }},
        {"a package holding a device",
         [&] {
             auto tree = program_tree("0.2.0");
             tree.push_back({"null", "chardev", 0666, "", ""});
             publish(tree);
         }},
        {"a package without the program",
         [&] {
             publish({{"share/quillet/install-root", "file", 0644, "x", ""}});
         }},
        {"the exchange refused",
         [&] { hooks_.before_exchange = [](auto&, auto&) { return EBUSY; }; }},
        // A prefix shared with other programs is never swapped away with them.
        {"another program beside it in bin", [&] { std::ofstream(root_ / "bin/ffmpeg") << "x"; }},
        {"a prefix with more folders", [&] { fs::create_directories(root_ / "lib/other"); }},
        {"other programs' files in share",
         [&] { std::ofstream(root_ / "share/recently-used.xbel") << "x"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        expect_fallback(install());
        EXPECT_FALSE(fs::exists(apps_ / "x"));
        EXPECT_FALSE(fs::exists(base_ / "abs"));
        // The next case starts afresh.
        fs::remove_all(home_ / "Downloads");
        fs::remove(opened_);
        EXPECT_FALSE(fs::exists(root_ / "ran"));
        fs::remove_all(root_);
        fs::create_directories(root_ / "bin");
        fs::create_directories(root_ / "share/quillet");
        std::ofstream(root_ / "bin/quillet") << "old program\n";
        std::ofstream(root_ / "share/quillet/install-root") << "0.1.0\n";
        request_.executable = root_ / "bin/quillet";
        hooks_ = {};
        publish(program_tree("0.2.0"));
    }
}

// Root writes where permissions would stop anyone else, so the folder is made
// read-only by a bind mount in a private mount namespace: the test runs itself
// again under `unshare --mount` where that is allowed.
TEST_F(Install, AParentFolderWeCannotWriteTakesTheFallback) {
    // The variable marks the re-run inside the namespace. Outside it, unshare is first tried with
    // `true`, and the test is skipped if private mount namespaces are not permitted.
    if (std::getenv("QUILLET_TEST_IN_MOUNT_NAMESPACE") == nullptr) {
        if (quillet::testing::run_tool_quietly(
                {"unshare", "--mount", "--propagation", "private", "true"}) != 0) {
            GTEST_SKIP() << "no private mount namespace here; the no-marker case covers the "
                            "fallback and the write check has its own test";
        }
        // /proc/self/exe resolves to this test binary. It is re-run with a filter for just this
        // test, and its exit status carries the result back.
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        const int status = quillet::testing::run_tool(
            {"env", "QUILLET_TEST_IN_MOUNT_NAMESPACE=1", "unshare", "--mount", "--propagation",
             "private", self, "--gtest_filter=Install.AParentFolderWeCannotWriteTakesTheFallback"});
        EXPECT_EQ(status, 0);
        return;
    }
    // Bind-mounting apps_ onto itself gives it its own mount, which can then be remounted
    // read-only without touching anything else.
    ASSERT_EQ(quillet::testing::run_tool({"mount", "--bind", apps_.string(), apps_.string()}), 0);
    // Unmounted before the fixture removes its folders.
    struct Unmount {
        std::string path;
        // A local object's destructor runs even when an ASSERT returns early, so the read-only
        // mount is gone before the fixture deletes base_.
        ~Unmount() { quillet::testing::run_tool_quietly({"umount", path}); }
    } unmount{apps_.string()};
    ASSERT_EQ(quillet::testing::run_tool(
                  {"mount", "-o", "remount,bind,ro", apps_.string(), apps_.string()}),
              0);
    // Confirms the read-only remount took effect before the fallback is blamed on it.
    ASSERT_FALSE(can_write_in(apps_));
    expect_fallback(install());
}

TEST_F(Install, TheDownloadsFolder) {
    // Without the marker every install falls back, so each call below exercises only the choice of
    // Downloads folder.
    fs::remove(root_ / "share/quillet/install-root");
    // A plain package keeps ".tar".
    publish(program_tree("0.2.0"), false);
    const InstallOutcome plain = install();
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_EQ(std::get<UpdatePackageOpened>(*plain).package_path,
              home_ / "Downloads/Quillet-0.2.0-linux_x86_64.tar");

    // The folder the desktop names.
    std::ofstream(tools_ / "xdg-user-dir")
        << "#!/bin/sh\necho " << (base_ / "Téléchargements").string() << "\n";
    fs::permissions(tools_ / "xdg-user-dir", fs::perms::owner_all);
    const InstallOutcome named = install();
    ASSERT_TRUE(named) << named.error();
    EXPECT_EQ(std::get<UpdatePackageOpened>(*named).package_path.parent_path(),
              base_ / "Téléchargements");

    // The tool names the home folder: $HOME/Downloads.
    std::ofstream(tools_ / "xdg-user-dir") << "#!/bin/sh\necho \"$HOME\"\n";
    // Removing Downloads proves it is recreated. When the tool names $HOME itself, $HOME/Downloads
    // is used instead.
    fs::remove_all(home_ / "Downloads");
    const InstallOutcome home = install();
    ASSERT_TRUE(home) << home.error();
    EXPECT_EQ(std::get<UpdatePackageOpened>(*home).package_path.parent_path(), home_ / "Downloads");

    // A file where the folder should be; no home at all.
    fs::remove_all(home_ / "Downloads");
    // A regular file at the Downloads path makes the write fail with the "Failed to write update
    // package: " prefix.
    std::ofstream(home_ / "Downloads") << "a file";
    const InstallOutcome blocked = install();
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().rfind("Failed to write update package: ", 0), 0u) << blocked.error();
    ScopedEnv no_home("HOME", std::nullopt);
    const InstallOutcome homeless = install();
    ASSERT_FALSE(homeless);
    EXPECT_EQ(homeless.error().rfind("Failed to write update package: ", 0), 0u);
    // Never a shared temporary folder.
    EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "Quillet-0.2.0-linux_x86_64.tar"));
}

// The command shown with a package saved in Downloads, run as a user would
// run it: it installs the package into the program's root, or into the user's
// own root when the program was never installed. Paths are quoted.
TEST_F(Install, ThePackageInDownloadsComesWithTheCommandThatInstallsIt) {
    // A home path containing a single quote tests shell quoting: inside single quotes, ' is
    // written as '\''.
    const fs::path home = base_ / "it's home";
    ScopedEnv home_env("HOME", home.string());
    // The desktop's tool cannot read such a home: $HOME/Downloads.
    std::ofstream(tools_ / "xdg-user-dir") << "#!/bin/sh\nexit 1\n";
    fs::permissions(tools_ / "xdg-user-dir", fs::perms::owner_all);
    // Returns the package-opened outcome, or records a failure. An in-place install also counts as
    // a failure here.
    auto saved_with_command = [&]() -> std::optional<UpdatePackageOpened> {
        const InstallOutcome r = install();
        if (!r || !std::holds_alternative<UpdatePackageOpened>(*r)) {
            ADD_FAILURE() << (r ? "installed in place" : r.error());
            return std::nullopt;
        }
        return std::get<UpdatePackageOpened>(*r);
    };
    const fs::path package = home / "Downloads/Quillet-0.2.0-linux_x86_64.tar.xz";
    const std::string quoted_package =
        "'" + (base_ / "it'\\''s home/Downloads/Quillet-0.2.0-linux_x86_64.tar.xz").string() + "'";

    // Never installed: the user's own root.
    fs::remove(root_ / "share/quillet/install-root");
    const auto fresh = saved_with_command();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->package_path, package);
    // With no marker, the command targets $HOME/.local/opt/quillet, makes it with mkdir -p and
    // unpacks with tar -C.
    const std::string user_root = "'" + (base_ / "it'\\''s home/.local/opt/quillet").string() + "'";
    EXPECT_EQ(fresh->install_command,
              "mkdir -p " + user_root + " && tar -xf " + quoted_package + " -C " + user_root);
    // The command is run through sh as a user would run it, and the result must be a working
    // installed tree.
    ASSERT_EQ(quillet::testing::run_tool({"sh", "-c", fresh->install_command}), 0);
    EXPECT_EQ(read_text(home / ".local/opt/quillet/share/quillet/install-root"), "0.2.0\n");
    EXPECT_TRUE(fs::exists(home / ".local/opt/quillet/bin/quillet"));

    // Installed in a root it may not replace (another program lives there):
    // that root, whose other files stay.
    std::ofstream(root_ / "share/quillet/install-root") << "0.1.0\n";
    // Another program's file in bin blocks replacement. The command then targets root_ itself, and
    // tar -xf over the existing tree leaves that file in place.
    std::ofstream(root_ / "bin/other-tool") << "theirs";
    const auto shared = saved_with_command();
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->install_command, "mkdir -p '" + root_.string() + "' && tar -xf " +
                                           quoted_package + " -C '" + root_.string() + "'");
    ASSERT_EQ(quillet::testing::run_tool({"sh", "-c", shared->install_command}), 0);
    EXPECT_EQ(read_text(root_ / "share/quillet/install-root"), "0.2.0\n");
    EXPECT_EQ(read_text(root_ / "bin/other-tool"), "theirs");

    // No home: nothing to name.
    ScopedEnv no_home("HOME", std::nullopt);
    // Without HOME there is no user root to name.
    EXPECT_EQ(default_user_root(), std::nullopt);
}

TEST_F(Install, LeftoversOfAnInterruptedInstallGo) {
    // A staging folder with the prefix, owned by this user, is what an interrupted install leaves.
    // The next install removes it.
    fs::create_directories(apps_ / ".quillet.staging-abc123/bin");
    std::ofstream(apps_ / ".quillet.staging-abc123/bin/quillet") << "half";
    // Not ours: another name, a link with our prefix, a folder of another user.
    fs::create_directories(apps_ / "keep-me");
    fs::create_directories(base_ / "elsewhere");
    std::ofstream(base_ / "elsewhere/precious") << "x";
    fs::create_directory_symlink(base_ / "elsewhere", apps_ / ".quillet.staging-link");
    fs::create_directories(apps_ / ".quillet.staging-theirs");
    // chown is tried only as root. If it is not tried or fails, the folder stays ours, must be
    // removed, and so is not expected to remain.
    const bool chowned =
        geteuid() == 0 && chown((apps_ / ".quillet.staging-theirs").c_str(), 65534, 65534) == 0;
    const InstallOutcome r = install();
    ASSERT_TRUE(r) << r.error();
    // Kept: a name without the prefix, and a link with the prefix, whose target is not followed or
    // deleted.
    std::vector<std::string> expected{".quillet.staging-link", "keep-me", "quillet"};
    if (chowned)
        expected.insert(expected.begin() + 1, ".quillet.staging-theirs");
    EXPECT_EQ(left_beside_root(), expected);
    EXPECT_TRUE(fs::exists(base_ / "elsewhere/precious"));
}

// The relaunch process, started by a probe program that then ends: the new
// program runs alone, with only the standard descriptors, once the probe is gone.
TEST(Relaunch, TheNewProgramStartsOnceTheOldOneHasEnded) {
    // The probe gets the path of a script that records its argument count and parent pid, then its
    // open descriptor count, and renames the record into place when done.
    quillet::testing::TempDir dir;
    const fs::path program = dir / "new-quillet";
    const fs::path ran = dir / "ran";
    std::ofstream(program) << "#!/bin/sh\necho \"$# $PPID\" > \"" << ran.string()
                           << ".part\"\nls /proc/self/fd | wc -l >> \"" << ran.string()
                           << ".part\"\nmv \"" << ran.string() << ".part\" \"" << ran.string()
                           << "\"\n";
    fs::permissions(program, fs::perms::owner_all);
    const auto started = std::chrono::steady_clock::now();
    // spawn_tool_quietly returns the probe's pid. The probe must exit with 0 before the new
    // program's record is awaited.
    const int probe = quillet::testing::spawn_tool_quietly(
        {QUILLET_BINARY_DIR "/update/quillet_relaunch_probe", program.string()});
    ASSERT_GT(probe, 0);
    int status = 0;
    ASSERT_EQ(waitpid(probe, &status, 0), probe);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Polls up to 400 × 25 ms = 10 s for the record.
    for (int i = 0; i < 400 && !fs::exists(ran); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::ifstream in(ran);
    // These defaults make a missing or short record fail the checks instead of passing by
    // accident.
    int arguments = -1;
    int parent = 0;
    int descriptors = 0;
    in >> arguments >> parent >> descriptors;
    // The new program gets no arguments, and its parent is not the probe.
    EXPECT_EQ(arguments, 0);
    EXPECT_NE(parent, probe);
    // 0, 1, 2 and the folder ls reads.
    EXPECT_EQ(descriptors, 4);
    // At least 0.6 s must pass between starting the probe and the record appearing.
    EXPECT_GE(waited, 0.6);
}

}  // namespace
}  // namespace quillet::update

// quillet-bench update-install [MIB]: installs a signed package of MIB MiB
// (default 256) of incompressible content, served by the loopback test server,
// into an install root that the program's install rule lays out (`cmake
// --install` from this build): download into memory, SHA-256, Ed25519
// signature, unpacking into staging, the swap. Baseline in the same run: the
// same bytes fetched with libcurl into a file, hashed and unpacked with
// libarchive, without any of our checks. Prints both times (best of four) and
// the install's peak resident-memory growth divided by the package size
// ("result:"). Goals: memory at most 1.25 × the package, time at most 1.3 ×
// the baseline.
#include <archive.h>
#include <archive_entry.h>
#include <curl/curl.h>
#include <openssl/evp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_case.hpp"
#include "quillet/update/install_rules.hpp"
#include "quillet/update/update_install.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using quillet::bench::print_figure;
using quillet::bench::print_result;

// Runs a program with an argument list; its exit status, -1 when it could not run.
int run(const std::vector<std::string>& argv, pid_t* started = nullptr) {
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return -1;
    if (started != nullptr) {
        *started = pid;
        return 0;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Resident and peak resident memory of this process, in bytes.
std::uint64_t status_field(const char* name) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(name, 0) == 0)
            return std::stoull(line.substr(std::string(name).size())) * 1024;
    }
    return 0;
}

// The peak resident size starts again from the current one.
void reset_peak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::string read_line(const fs::path& p) {
    std::ifstream in(p);
    std::string s;
    std::getline(in, s);
    return s;
}

std::size_t write_to_file(char* data, std::size_t one, std::size_t n, void* file) {
    return std::fwrite(data, one, n, static_cast<FILE*>(file));
}

// libcurl into a file, SHA-256 of the file, libarchive unpacking it.
bool baseline(const std::string& url, const fs::path& dir) {
    const fs::path file = dir / "package.tar";
    FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr)
        return false;
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, write_to_file);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, out);
    const bool fetched = curl_easy_perform(easy) == CURLE_OK;
    curl_easy_cleanup(easy);
    std::fclose(out);
    if (!fetched)
        return false;

    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    std::vector<unsigned char> buffer(1 << 20);
    std::FILE* in = std::fopen(file.c_str(), "rb");
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;)
        EVP_DigestUpdate(ctx, buffer.data(), n);
    std::fclose(in);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx, digest, &length);
    EVP_MD_CTX_free(ctx);

    const fs::path into = dir / "unpacked";
    fs::create_directories(into);
    archive* a = archive_read_new();
    archive_read_support_filter_all(a);
    archive_read_support_format_tar(a);
    archive* disk = archive_write_disk_new();
    bool ok = archive_read_open_filename(a, file.c_str(), 1 << 16) == ARCHIVE_OK;
    archive_entry* entry = nullptr;
    while (ok && archive_read_next_header(a, &entry) == ARCHIVE_OK) {
        const std::string target = (into / archive_entry_pathname(entry)).string();
        archive_entry_set_pathname(entry, target.c_str());
        ok = archive_write_header(disk, entry) == ARCHIVE_OK;
        const void* block = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        while (ok && archive_read_data_block(a, &block, &size, &offset) == ARCHIVE_OK)
            ok = archive_write_data_block(disk, block, size, offset) == ARCHIVE_OK;
        archive_write_finish_entry(disk);
    }
    archive_write_free(disk);
    archive_read_free(a);
    return ok;
}

int run_case(const std::vector<std::string>& args) {
    // As the program's main does, before any thread.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const std::uint64_t mib = args.empty() ? 256 : std::stoull(args[0]);
    const fs::path dir =
        fs::temp_directory_path() / ("quillet-bench-update-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "site");
    const std::string source = QUILLET_SOURCE_DIR;

    // The package, its digest and its signature by a key made for this run.
    const fs::path package = dir / "site/Quillet-0.2.0.tar";
    {
        std::ofstream shape(dir / "entries.json");
        shape << "[{\"name\":\"bin/quillet\",\"mode\":493,\"data\":\"#!/bin/sh\\n\"},"
              << "{\"name\":\"share/quillet/install-root\",\"data\":\"0.2.0\\n\"},"
              << "{\"name\":\"share/quillet/payload.bin\",\"random_bytes\":" << (mib << 20) << "}]";
    }
    if (run({"sh", "-c", "exec python3 \"$1\" \"$2\" < \"$3\"", "sh",
             source + "/testing/scripts/make_update_package.py", package.string(),
             (dir / "entries.json").string()}) != 0 ||
        run({"openssl", "genpkey", "-algorithm", "ed25519", "-out", (dir / "k").string()}) != 0 ||
        run({"openssl", "pkey", "-in", (dir / "k").string(), "-pubout", "-out",
             (dir / "k.pub").string()}) != 0 ||
        run({"openssl", "pkeyutl", "-sign", "-rawin", "-inkey", (dir / "k").string(), "-in",
             package.string(), "-out", (dir / "sig").string()}) != 0) {
        std::fprintf(stderr, "cannot make the package (python3 and openssl are needed)\n");
        return 1;
    }
    std::string signature;
    {
        std::ifstream in(dir / "sig", std::ios::binary);
        std::vector<unsigned char> raw{std::istreambuf_iterator<char>(in), {}};
        signature.resize(4 * ((raw.size() + 2) / 3));
        signature.resize(static_cast<std::size_t>(
            EVP_EncodeBlock(reinterpret_cast<unsigned char*>(signature.data()), raw.data(),
                            static_cast<int>(raw.size()))));
    }
    std::string sha;
    {
        // The digest by the tool, not by the code under test.
        run({"sh", "-c", "sha256sum \"$1\" | cut -c1-64 > \"$2\"", "sh", package.string(),
             (dir / "sha").string()});
        sha = read_line(dir / "sha");
    }

    pid_t server = -1;
    run({"python3", source + "/testing/scripts/http_test_server.py", "--port-file",
         (dir / "port").string(), "--dir", (dir / "site").string(), "--idle-exit", "120"},
        &server);
    std::string port;
    for (int i = 0; i < 200 && port.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        port = read_line(dir / "port");
    }
    if (port.empty()) {
        std::fprintf(stderr, "the loopback server did not start\n");
        return 1;
    }
    const std::string url = "http://127.0.0.1:" + port + "/files/Quillet-0.2.0.tar";
    // Plain HTTP to the loopback server is allowed while the override is set.
    setenv("QUILLET_UPDATE_URL", "http://127.0.0.1:9/none.json", 1);

    const std::uint64_t package_bytes = fs::file_size(package);
    double install_best = 1e300;
    double baseline_best = 1e300;
    double growth = 0.0;
    bool ok = true;
    // Fresh page-cache pages cost more than reused ones: the rounds alternate
    // which of the two runs first, and each keeps its best.
    auto run_baseline = [&](int round) {
        const fs::path scratch = dir / ("baseline" + std::to_string(round));
        fs::create_directories(scratch);
        const auto b0 = std::chrono::steady_clock::now();
        ok = baseline(url, scratch) && ok;
        baseline_best =
            std::min(baseline_best,
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - b0).count());
        fs::remove_all(scratch);
    };
    for (int round = 0; round < 4 && ok; ++round) {
        if (round % 2 == 0)
            run_baseline(round);
        const fs::path root = dir / ("apps" + std::to_string(round)) / "quillet";
        if (run({"sh", "-c", "exec cmake --install \"$1\" --prefix \"$2\" > /dev/null", "sh",
                 QUILLET_BUILD_DIR, root.string()}) != 0) {
            std::fprintf(stderr, "cmake --install could not lay out the program's root\n");
            ok = false;
            break;
        }
        quillet::update::InstallRequest request;
        request.download_url = url;
        request.sha256 = sha;
        request.signature = signature;
        request.version = "0.2.0";
        request.size_bytes = package_bytes;
        request.executable = root / "bin/quillet";
        request.public_key_file = dir / "k.pub";

        reset_peak();
        const std::uint64_t before = status_field("VmRSS:");
        const auto t0 = std::chrono::steady_clock::now();
        const auto outcome = quillet::update::install_update(request);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const std::uint64_t peak = status_field("VmHWM:");
        if (!outcome || !std::holds_alternative<quillet::update::UpdateInstalled>(*outcome)) {
            std::fprintf(stderr, "install failed: %s\n",
                         outcome ? "it took the fallback" : outcome.error().c_str());
            ok = false;
            break;
        }
        install_best = std::min(install_best, seconds);
        growth = std::max(growth, static_cast<double>(peak > before ? peak - before : 0));
        fs::remove_all(root.parent_path());
        if (round % 2 == 1)
            run_baseline(round);
    }
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    fs::remove_all(dir);
    if (!ok)
        return 1;
    print_figure("package", static_cast<double>(package_bytes) / 1048576.0, "MiB");
    print_figure("install", install_best, "s");
    print_figure("baseline (curl to file, hash, libarchive)", baseline_best, "s");
    print_figure("time ratio", install_best / baseline_best, "x (goal <= 1.3)");
    print_result(growth / static_cast<double>(package_bytes),
                 "x package (peak RSS growth, goal <= 1.25)");
    return 0;
}

}  // namespace

QUILLET_BENCH_CASE("update-install",
                   "install a signed 256 MiB package from the loopback server vs curl + hash + "
                   "libarchive",
                   run_case);

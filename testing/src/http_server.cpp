/*
 * Starts the Python test server from the source tree as a child process and waits until it writes
 * the port it listens on; it logs to a file in dir_, which log_lines, connections and requests
 * read afresh on each call and clear_log empties. make_test_certificate makes the self-signed pair
 * passed as Options::tls.
 */
#include "quillet/testing/http_server.hpp"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "quillet/testing/tools.hpp"

namespace quillet::testing {

namespace fs = std::filesystem;

TestCertificate make_test_certificate(const fs::path& dir) {
    TestCertificate c{dir / "test_cert.pem", dir / "test_key.pem"};
    const int rc = run_tool_quietly(
        {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
         "-nodes", "-keyout", c.key.string(), "-out", c.cert.string(), "-days", "2", "-subj",
         "/CN=localhost", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"});
    if (rc != 0)
        return {};
    return c;
}

LoopbackHttpServer::LoopbackHttpServer(Options options) {
    scheme_ = options.tls != nullptr ? "https" : "http";
    const fs::path port_file = dir_ / "port";
    std::vector<std::string> argv{
        "python3",     QUILLET_SOURCE_DIR "/testing/scripts/http_test_server.py",
        "--port-file", port_file.string(),
        "--log",       (dir_ / "log").string(),
        "--idle-exit", "120"};
    if (!options.files_dir.empty()) {
        argv.push_back("--dir");
        argv.push_back(options.files_dir.string());
    }
    if (options.tls != nullptr) {
        argv.push_back("--tls");
        argv.push_back(options.tls->cert.string());
        argv.push_back(options.tls->key.string());
    }
    pid_ = spawn_tool_quietly(argv);
    if (pid_ < 0) {
        error_ = "cannot start python3";
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (port_ == 0) {
        std::ifstream in(port_file);
        // The file may not exist or hold a number yet; a failed read counts as not ready.
        if (!(in >> port_)) {
            port_ = 0;
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                // Already reaped by waitpid, so the destructor must not signal or wait on it
                // again.
                pid_ = -1;
                error_ = "the test server exited at start";
                return;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                // pid_ is kept, so the destructor still stops the server.
                error_ = "the test server did not start";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
}

LoopbackHttpServer::~LoopbackHttpServer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

std::string LoopbackHttpServer::url(const std::string& path) const {
    return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> LoopbackHttpServer::log_lines() const {
    std::vector<std::string> lines;
    std::ifstream in(dir_ / "log");
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

int LoopbackHttpServer::connections() const {
    int n = 0;
    for (const auto& line : log_lines())
        n += line == "connect" ? 1 : 0;
    return n;
}

std::vector<std::string> LoopbackHttpServer::requests() const {
    std::vector<std::string> out;
    for (const auto& line : log_lines()) {
        // Lines that are empty, are "connect" or begin with a space are skipped.
        if (!line.empty() && line != "connect" && line[0] != ' ')
            out.push_back(line);
    }
    return out;
}

void LoopbackHttpServer::clear_log() const {
    // The temporary stream truncates the file on opening and closes at once.
    std::ofstream(dir_ / "log", std::ios::trunc);
}

}  // namespace quillet::testing

// The updater's loopback HTTP(S) server (testing/scripts/http_test_server.py)
// as an object: started on 127.0.0.1 with a port of its own, stopped by its
// process id when the object goes. Tests never address anything else.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "quillet/testing/temp_dir.hpp"

namespace quillet::testing {

// A self-signed certificate for 127.0.0.1 and localhost made with openssl,
// which is also the certificate authority a test hands to the HTTP layer.
struct TestCertificate {
    std::filesystem::path cert;
    std::filesystem::path key;
};
// Makes one in `dir`; empty paths when openssl failed.
TestCertificate make_test_certificate(const std::filesystem::path& dir);

class LoopbackHttpServer {
  public:
    struct Options {
        // Served under /files/.
        std::filesystem::path files_dir;
        // Speaks TLS with this certificate.
        const TestCertificate* tls = nullptr;
    };
    explicit LoopbackHttpServer(Options options);
    LoopbackHttpServer() : LoopbackHttpServer(Options{}) {}
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    int port() const { return port_; }
    // "http://127.0.0.1:PORT" + path (or https with TLS).
    std::string url(const std::string& path) const;
    // The log: "connect", "METHOD PATH", "  Header: value", "  body: N bytes".
    std::vector<std::string> log_lines() const;
    // How many connections, and the request lines ("GET /path") so far.
    int connections() const;
    std::vector<std::string> requests() const;
    void clear_log() const;

  private:
    TempDir dir_;
    std::string scheme_;
    std::string error_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// A loopback port on which nothing listens, for programs that must not reach
// any server: connections to it are refused at once.
inline constexpr const char* kClosedLoopbackUpdateUrl = "http://127.0.0.1:9/quillet/latest.json";

}  // namespace quillet::testing

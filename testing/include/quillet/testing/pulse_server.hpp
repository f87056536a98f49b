#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace quillet::testing {

// A PulseAudio server of the test's own, with the same test devices as the
// shared one that scripts/test starts (testing/scripts/pulse_server.sh): for
// tests that change server-wide state, such as the default device, which would
// disturb tests running beside them on the shared server. The default sink is
// q_out48 and the default source q_mic. Stopped by its process id when the
// object goes.
class PrivatePulseServer {
  public:
    PrivatePulseServer();
    ~PrivatePulseServer();
    PrivatePulseServer(const PrivatePulseServer&) = delete;
    PrivatePulseServer& operator=(const PrivatePulseServer&) = delete;

    // The server answers; otherwise `error()` says why.
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    // For PULSE_SERVER or `pactl -s`.
    const std::string& address() const { return address_; }

  private:
    std::filesystem::path dir_;
    std::string address_;
    std::string error_;
    pid_t pid_ = -1;
};

}  // namespace quillet::testing

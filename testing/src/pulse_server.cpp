/*
 * Starts a private PulseAudio daemon through the shared test script, its socket in a fresh
 * temporary folder, polls it with pactl until it answers, then sets its default sink and source;
 * the destructor stops the daemon and removes the folder.
 */
#include "quillet/testing/pulse_server.hpp"

#include "quillet/testing/tools.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <vector>

namespace quillet::testing {

PrivatePulseServer::PrivatePulseServer() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quillet-pulse-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        error_ = "mkdtemp failed";
        return;
    }
    dir_ = pattern;
    address_ = "unix:" + (dir_ / "pulse.sock").string();
    const std::string script = QUILLET_SOURCE_DIR "/testing/scripts/pulse_server.sh";
    // bash sources the script and replaces itself with the daemon: pid_ is the
    // daemon. Should the test die without stopping it, it leaves by itself once
    // no client has been connected for a while.
    pid_ = spawn_tool_quietly({"bash", "-c", "source \"$1\" && pulse_daemon_exec \"$2\" 15", "bash",
                               script, dir_.string()});
    if (pid_ < 0) {
        error_ = "cannot start bash";
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (run_tool_quietly({"pactl", "-s", address_, "info"}) != 0) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // Reaped already, so the destructor skips kill and waitpid.
            pid_ = -1;
            error_ = "the PulseAudio daemon exited at start";
            return;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            error_ = "the PulseAudio daemon did not answer";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Results are not checked: a failure here leaves the daemon's own defaults and ok() still
    // true.
    run_tool_quietly({"pactl", "-s", address_, "set-default-sink", "q_out48"});
    run_tool_quietly({"pactl", "-s", address_, "set-default-source", "q_mic"});
}

PrivatePulseServer::~PrivatePulseServer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    // Also set when start-up failed after mkdtemp, so the folder goes either way.
    if (!dir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
}

}  // namespace quillet::testing

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "quillet/base/log.hpp"
#include "quillet/ui/app/program.hpp"
#include "quillet/update/app_version.hpp"

namespace {

extern "C" void on_broken_pipe(int /*signal*/) {}

}  // namespace

int main(int argc, char** argv) {
    // Taken first: the start-up time shown in the status bar counts from here.
    const auto started_at = quillet::ui::Clock::now();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("quillet %.*s\n", static_cast<int>(quillet::update::kAppVersion.size()),
                        quillet::update::kAppVersion.data());
            return 0;
        }
    }
    // Before any thread starts: libcurl's global set-up must not race with a
    // transfer. Neither is ever undone: the updater's detached threads may still
    // be inside a transfer while the program ends, so OpenSSL keeps its state
    // past exit instead of freeing it under them.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    // A write to a pipe whose reader has gone (standard error under `| tee`
    // once the terminal is closed, a helper that quit) fails with EPIPE
    // instead of ending the program mid-way, without its take saved. Caught
    // rather than ignored, so that the programs it starts get the default.
    struct sigaction broken_pipe {};
    broken_pipe.sa_handler = on_broken_pipe;
    sigemptyset(&broken_pipe.sa_mask);
    broken_pipe.sa_flags = SA_RESTART;
    ::sigaction(SIGPIPE, &broken_pipe, nullptr);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const std::vector<std::string> args(argv, argv + argc);
    const int status = quillet::ui::run_program(args, started_at);
    // The last lines, when standard error is read; never a wait on one that is not.
    quillet::base::log_flush(std::chrono::seconds(1));
    return status;
}

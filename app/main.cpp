#include <curl/curl.h>
#include <openssl/crypto.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "quillet/ui/app/program.hpp"
#include "quillet/update/app_version.hpp"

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
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const std::vector<std::string> args(argv, argv + argc);
    return quillet::ui::run_program(args, started_at);
}

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "quillet/ui/app/program.hpp"

int main(int argc, char** argv) {
    // Taken first: the start-up time shown in the status bar counts from here.
    const auto started_at = quillet::ui::Clock::now();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("quillet %s\n", QUILLET_VERSION);
            return 0;
        }
    }
    const std::vector<std::string> args(argv, argv + argc);
    return quillet::ui::run_program(args, started_at);
}

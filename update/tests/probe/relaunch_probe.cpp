// Starts the relaunch process for the program named on the command line, then
// ends, as the updated program does: the test sees what the new one got.
#include <cstdio>

#include "quillet/update/update_install.hpp"

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const auto started = quillet::update::start_relaunch_process(argv[1]);
    if (!started) {
        std::fprintf(stderr, "%s\n", started.error().c_str());
        return 1;
    }
    return 0;
}

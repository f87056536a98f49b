#include <cstdio>
#include <cstring>

#include "quillet/base/log.hpp"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("quillet %s\n", QUILLET_VERSION);
            return 0;
        }
    }
    quillet::base::install_logger();
    std::printf("quillet %s: the window is not built yet; try --version\n", QUILLET_VERSION);
    return 0;
}

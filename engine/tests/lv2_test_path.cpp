// Puts the test plug-in bundle built by the project in front of the system's LV2
// folders before anything scans them. Runs before main: the plug-in world is
// built once per process, on first use.
#include <cstdlib>
#include <string>

namespace {

const bool kLv2PathSet = [] {
    std::string path = std::string(QUILLET_BINARY_DIR) + "/test-lv2";
    path += ":/usr/lib/x86_64-linux-gnu/lv2:/usr/lib/lv2:/usr/local/lib/lv2";
    return setenv("LV2_PATH", path.c_str(), 1) == 0;
}();

}  // namespace

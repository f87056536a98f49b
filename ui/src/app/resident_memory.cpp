#include <fstream>
#include <limits>
#include <string>

#include "quillet/ui/app/app.hpp"

namespace quillet::ui {

// The program's own memory: its anonymous resident pages ("RssAnon" of
// /proc/self/status). The resident set as a whole would count the pages of the
// memory-mapped sample files too, which the system reclaims at will: a 7 GB
// project would read as 7 GB of RAM.
double read_resident_mib() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "RssAnon:") {
            unsigned long long kib = 0;
            std::string unit;
            if (!(status >> kib >> unit) || unit != "kB")
                return 0.0;
            return static_cast<double>(kib) / 1024.0;
        }
        status.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return 0.0;
}

}  // namespace quillet::ui

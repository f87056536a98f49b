#include <unistd.h>

#include <fstream>

#include "quillet/ui/app/app.hpp"

namespace quillet::ui {

// The second field of /proc/self/statm is the resident set in pages.
double read_resident_mib() {
    std::ifstream statm("/proc/self/statm");
    unsigned long long size = 0;
    unsigned long long resident = 0;
    if (!(statm >> size >> resident))
        return 0.0;
    const long page = sysconf(_SC_PAGESIZE);
    if (page <= 0)
        return 0.0;
    return static_cast<double>(resident) * static_cast<double>(page) / (1024.0 * 1024.0);
}

}  // namespace quillet::ui

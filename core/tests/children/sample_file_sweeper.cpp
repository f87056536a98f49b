// A program for the tests of sample files' owners: it does what a start does
// to the files other runs left, and ends.
//   quillet_sample_file_sweeper <data folder>
// recovers the takes of ended runs (from <data folder>/takes and the
// temporary folder), then removes their other sample files, and prints how
// many of each.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "quillet/core/take_recovery.hpp"
#include "quillet/core/temp_file.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quillet_sample_file_sweeper <data folder>\n");
        return 64;
    }
    const std::filesystem::path data = argv[1];
    const quillet::core::TakeRecovery r = quillet::core::recover_ended_programs_takes(data);
    const std::size_t removed = quillet::core::remove_ended_programs_sample_files(data);
    std::printf("recovered %zu, failed %zu, removed %zu\n", r.recovered, r.failed, removed);
    std::fflush(stdout);
    // Ended without the exit handlers: tests trace this program, and the leak
    // checker of a sanitizer build, run at exit, cannot work under a trace.
    std::_Exit(r.failed == 0 ? 0 : 1);
}

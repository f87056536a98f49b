// quillet-bench record [minutes] [--runs idle,load,interface,disk,sync]: takes
// of the counted signal (testing/include/quillet/testing/counted_take.hpp)
// recorded as the program records them, each checked frame by frame against
// what was played into the microphone. Runs, each `minutes` long (10):
//   idle       nothing else happens;
//   load       one busy thread per core;
//   interface  the interface thread stalls for 2 s every 10 s while it holds the
//              take's sink;
//   disk       the take's writer stops for 1 s every 10 s;
//   sync       every sync of the take waits 6 s, longer than the write queue
//              holds, as a busy disk, a USB stick or a network home can.
// Needs the private sound server with its test devices:
//   source testing/scripts/pulse_server.sh; start_pulse_server
//   build/bench/bench/quillet-bench record 10
//   stop_pulse_server
// longest_sync is the longest a sync waited; most_unsynced is the most audio
// written but not yet synced to the disk (what a power cut would have cost)
// seen during a run; stop is how long ending the take held the thread that
// ended it (the interface thread, in the program), which never waits for a
// sync.
// Frames lost are frames of the signal missing, repeated or changed in the take;
// silence between frames of the signal with no number missing is the signal's
// own pause (its stream ran dry: `feed_underruns`) and is reported apart.
// result: the frames lost over all runs.
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_case.hpp"
#include "quillet/engine/pulse_audio_host.hpp"
#include "quillet/engine/realtime_priority.hpp"
#include "quillet/testing/counted_take.hpp"

namespace {

using namespace quillet;
using namespace std::chrono_literals;

constexpr const char* kHelp =
    "quillet-bench record [minutes=10] [--runs idle,load,interface,disk,sync]\n"
    "Records takes of a signal whose every frame is numbered, played into the\n"
    "private server's q_mic_feed and recorded from q_mic, and checks each take\n"
    "frame by frame. Needs the private server with its test devices: run first\n"
    "  source testing/scripts/pulse_server.sh; start_pulse_server\n";

struct Run {
    std::string name;
    testing::TakeConditions conditions;
};

void print_run(const Run& run, const testing::TakeFigures& f, double minutes) {
    const std::string& n = run.name;
    bench::print_figure(n + "_minutes", minutes, "min");
    bench::print_figure(n + "_frames_expected", static_cast<double>(f.check.frames_expected),
                        "frames");
    bench::print_figure(n + "_frames_in_take", static_cast<double>(f.check.frames_in_take),
                        "frames");
    bench::print_figure(n + "_frames_missing", static_cast<double>(f.check.missing), "frames");
    bench::print_figure(n + "_frames_repeated", static_cast<double>(f.check.repeated), "frames");
    bench::print_figure(n + "_frames_foreign", static_cast<double>(f.check.foreign), "frames");
    bench::print_figure(n + "_frames_lost", static_cast<double>(f.check.lost()), "frames");
    bench::print_figure(n + "_silent_frames", static_cast<double>(f.check.silent), "frames");
    bench::print_figure(n + "_discontinuities", static_cast<double>(f.check.discontinuities),
                        "breaks");
    if (f.check.discontinuities != 0)
        fmt::print("note: {} run: the first break comes {:.3f} s into the take\n", n,
                   static_cast<double>(f.check.first_break) / 48000.0);
    bench::print_figure(n + "_dropped_frames", static_cast<double>(f.dropped_frames), "frames");
    bench::print_figure(n + "_server_overflows", static_cast<double>(f.server_overflows),
                        "overflows");
    bench::print_figure(n + "_feed_underruns", static_cast<double>(f.feed_underruns), "underruns");
    bench::print_figure(n + "_longest_recorder_wait",
                        static_cast<double>(f.longest_recorder_wait_ns) / 1e6, "ms");
    bench::print_figure(n + "_longest_write", static_cast<double>(f.longest_write_ns) / 1e6, "ms");
    bench::print_figure(n + "_longest_sync", static_cast<double>(f.longest_sync_ns) / 1e6, "ms");
    bench::print_figure(n + "_most_unsynced", static_cast<double>(f.most_unsynced_frames) / 48.0,
                        "ms");
    bench::print_figure(n + "_most_queued", static_cast<double>(f.most_queued_samples) / 2 / 48.0,
                        "ms");
    bench::print_figure(n + "_stop", static_cast<double>(f.stop_ns) / 1e6, "ms");
    if (f.error)
        fmt::print("note: {} run: {}\n", n, *f.error);
}

int run(const std::vector<std::string>& args) {
    double minutes = 10.0;
    std::vector<std::string> wanted = {"idle", "load", "interface", "disk", "sync"};
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-h" || args[i] == "--help") {
            fmt::print("{}", kHelp);
            return 0;
        }
        if (args[i] == "--runs" && i + 1 < args.size()) {
            wanted.clear();
            std::stringstream list(args[++i]);
            for (std::string name; std::getline(list, name, ',');)
                wanted.push_back(name);
        } else {
            minutes = std::stod(args[i]);
        }
    }
    if (!(minutes > 0.0)) {
        fmt::print("{}", kHelp);
        return 2;
    }
    const auto length = std::chrono::milliseconds(static_cast<std::int64_t>(minutes * 60'000.0));

    std::vector<Run> runs;
    for (const std::string& name : wanted) {
        Run r{name, {}};
        r.conditions.length = length;
        if (name == "load") {
            r.conditions.busy_threads = std::max(1u, std::thread::hardware_concurrency());
        } else if (name == "interface") {
            r.conditions.interface_stall = 2s;
        } else if (name == "disk") {
            r.conditions.disk_stall = 1s;
        } else if (name == "sync") {
            r.conditions.sync_wait = 6s;
        } else if (name != "idle") {
            fmt::print("unknown run {}\n{}", name, kHelp);
            return 2;
        }
        runs.push_back(r);
    }

    const std::shared_ptr<engine::AudioHost> host = engine::make_pulse_audio_host();
    if (auto sources = host->list_devices(engine::DeviceDirection::Input); !sources) {
        fmt::print("no sound server: {}\n{}", sources.error().text, kHelp);
        return 1;
    }
    std::uint64_t lost = 0;
    for (const Run& r : runs) {
        const testing::TakeFigures f = testing::record_counted_take(host, r.conditions);
        if (!f.check.found) {
            fmt::print("{} run: no frame of the signal in the take ({})\n", r.name,
                       f.error.value_or("no error reported"));
            return 1;
        }
        print_run(r, f, minutes);
        lost += f.check.lost();
    }
    const auto scheduling = engine::audio_scheduling_obtained();
    fmt::print("scheduling: {}\n",
               scheduling ? engine::describe(*scheduling) : std::string("not raised"));
    bench::print_result(static_cast<double>(lost), "frames");
    return 0;
}

}  // namespace

QUILLET_BENCH_CASE("record",
                   "takes of a numbered signal through the private server's microphone, idle, "
                   "loaded, with a stalled interface, a stalled disk and slow syncs, checked "
                   "frame by frame "
                   "(needs `source testing/scripts/pulse_server.sh; start_pulse_server`; --help)",
                   run);

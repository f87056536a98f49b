// quillet-bench playback [seconds] [tracks] [--sink NAME] [--capacity-seconds S]:
// the engine playing a project of the mixer case's tracks (every strip block
// on, the whole master bus) through a sink of the sound server, once on an
// otherwise idle process and once with one busy thread per core spinning beside
// it; then the capacity search. parec records the sink's monitor; the capture is
// searched for gaps.
//
// Needs a PulseAudio server with a sink reachable through PULSE_SERVER (or the
// user's own server). In a checkout:
//   source testing/scripts/pulse_server.sh; start_pulse_server
//   build/bench/bench/quillet-bench playback
//   stop_pulse_server
// The default output of that server is a null sink, so nothing is heard;
// `--sink q_out44` plays through its 44.1 kHz sink instead.
//
// Tracks: as many as the mixer alone carries in 70 % of a 512-frame block (the
// one-core figure), measured first the way the mixer case measures it (or
// given). One more plain track plays a quiet continuous tone, so the mix is
// never exactly zero and every run of exact-zero frames between the first and
// the last sound is a gap (an underrun of ours or of the server's stream).
//
// Prints for each run: underrun frames (the engine's counter), the server's own
// underruns of our stream, gaps found and the frames they cover, the smallest
// fill of the ring seen by the output callback after it filled a device buffer
// (ms), the longest mixer pass (ms) and what that pass did (blocks, a new
// generation or snapshot, the wait for the audio workers, page faults and
// preemptions of the mixer thread). The first half second of each run (the ring
// fills from empty) is left out of the fill and pass figures. Then `capacity`:
// the most tracks that play `capacity-seconds` (30) on the idle machine with no
// underrun and no gap, ours or the server's, found by doubling from the one-core
// figure and then bisecting (0 seconds skips it). Also the audio workers and the
// scheduling the audio threads obtained.
// result: the smallest fill under load.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_case.hpp"
#include "quillet/core/asset.hpp"
#include "quillet/core/object_id.hpp"
#include "quillet/engine/engine.hpp"
#include "quillet/engine/pulse_audio_host.hpp"
#include "quillet/engine/realtime_priority.hpp"
#include "strip_project.hpp"

extern char** environ;

namespace {

using namespace quillet;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kRate = bench::kStripRate;
// Left out of the fill and pass figures at the start of each run.
constexpr auto kSettle = 500ms;
// Each track repeats an asset this long.
constexpr std::uint64_t kTileFrames = 10 * kRate;

constexpr const char* kHelp =
    "quillet-bench playback [seconds=60] [tracks=measured] [--sink NAME]\n"
    "                       [--capacity-seconds S=30]\n"
    "Plays the mixer case's project (tracks with every strip block on) through a\n"
    "PulseAudio sink (the server's default, or NAME, e.g. q_out44) for `seconds`,\n"
    "first alone, then with one busy thread per core, recording the sink's monitor\n"
    "with parec; then finds the most tracks that play S seconds without a gap\n"
    "(S = 0 skips that). Needs a server with a sink: in a checkout run first\n"
    "  source testing/scripts/pulse_server.sh; start_pulse_server\n"
    "(it exports PULSE_SERVER; stop_pulse_server afterwards).\n";

// Tracks of a capacity probe share this many assets.
constexpr std::size_t kCapacityAssets = 8;

// The number of tracks the mixer carries in 70 % of a block's real time,
// measured as the mixer case does (8 tracks, best of three runs of 3 s).
std::size_t measure_tracks() {
    constexpr std::size_t kProbeTracks = 8;
    constexpr std::size_t kFrames = 3 * kRate / bench::kStripBlock * bench::kStripBlock;
    const core::Project project = bench::make_strip_project(kProbeTracks, kFrames + 2 * kRate);
    engine::Engine engine(project, nullptr);
    // One core: the mixer alone.
    engine.audio_workers = 0;
    const std::uint64_t capacity = std::bit_ceil(static_cast<std::uint64_t>(kFrames) + kRate);
    auto [producer, consumer] = engine::SpscRing<engine::RingFrame>::create(capacity);
    if (auto started = engine.start_mixer(std::move(producer), capacity, kRate); !started) {
        fmt::print("mixer thread: {}\n", started.error());
        return 0;
    }
    bench::time_mixer(engine, consumer, 0, kRate / 2);
    double best = 1e300;
    for (int i = 0; i < 3; ++i)
        best = std::min(best, bench::time_mixer(engine, consumer, 0, kFrames));
    engine.stop_mixer();
    const double blocks = static_cast<double>(kFrames / bench::kStripBlock);
    const double per_track_block_ms = best * 1000.0 / blocks / static_cast<double>(kProbeTracks);
    return static_cast<std::size_t>(std::floor(0.7 * bench::kStripBlockMs / per_track_block_ms));
}

// A plain track (no strip block) with a quiet 997 Hz tone over all `frames`.
void add_tone_track(core::Project& p, std::uint64_t frames) {
    std::vector<float> l(kTileFrames), r(kTileFrames);
    // A whole number of cycles per tile, so the tiles join without a step; the
    // phase offset keeps every sample off zero.
    const double hz = 997.0;
    for (std::uint64_t i = 0; i < kTileFrames; ++i) {
        const double phase = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / kRate;
        l[i] = r[i] = 0.03f * static_cast<float>(std::sin(phase + 0.25));
    }
    auto asset = core::Asset::from_stereo_samples("tone", kRate, l, r);
    if (!asset)
        return;
    core::Track t = core::Track::create("Tone", p.tracks.size());
    for (std::uint64_t start = 0; start < frames; start += kTileFrames) {
        core::Clip c;
        c.id = core::next_object_id();
        c.name = "tone";
        c.asset = *asset;
        c.timeline_start = start;
        c.length = std::min(kTileFrames, frames - start);
        t.clips.push_back(std::move(c));
    }
    p.tracks.push_back(std::move(t));
    p.mark_changed();
}

// parec on a monitor into a raw file of interleaved float32 stereo frames,
// for as long as the object lives.
class Capture {
  public:
    Capture(const std::string& monitor, std::uint32_t rate, std::string path)
        : path_(std::move(path)) {
        std::vector<std::string> args = {"parec",
                                         "--raw",
                                         "--latency-msec=20",
                                         "-d",
                                         monitor,
                                         "--format=float32le",
                                         "--rate=" + std::to_string(rate),
                                         "--channels=2",
                                         path_};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, "parec", nullptr, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
    }
    ~Capture() { stop(); }
    bool started() const { return pid_ > 0; }
    std::uint64_t frames() const {
        std::error_code ec;
        const auto bytes = std::filesystem::file_size(path_, ec);
        return ec ? 0 : bytes / (2 * sizeof(float));
    }
    // Waits until the capture grows, so nothing played is missed.
    bool wait_running() const {
        const auto until = Clock::now() + 5s;
        while (Clock::now() < until) {
            if (frames() > 0)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    void stop() {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGINT);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

  private:
    std::string path_;
    pid_t pid_ = -1;
};

struct Gaps {
    std::uint64_t count = 0;
    std::uint64_t frames = 0;
    std::uint64_t sounding_frames = 0;
    // Where the first gap starts, frames after the first sound, and its length.
    std::uint64_t first_at = 0;
    std::uint64_t first_frames = 0;
};

// Runs of frames whose two samples are exactly zero, between the first and the
// last frame that is not.
Gaps find_gaps(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<float> samples;
    in.seekg(0, std::ios::end);
    const auto bytes = static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0));
    in.seekg(0);
    samples.resize(bytes / sizeof(float));
    in.read(reinterpret_cast<char*>(samples.data()),
            static_cast<std::streamsize>(samples.size() * sizeof(float)));
    const std::size_t frames = samples.size() / 2;
    const auto silent = [&](std::size_t f) {
        return samples[2 * f] == 0.0f && samples[2 * f + 1] == 0.0f;
    };
    std::size_t first = 0;
    while (first < frames && silent(first))
        ++first;
    std::size_t last = frames;
    while (last > first && silent(last - 1))
        --last;
    Gaps g;
    g.sounding_frames = last - first;
    bool in_gap = false;
    for (std::size_t f = first; f < last; ++f) {
        const bool z = silent(f);
        if (z) {
            ++g.frames;
            if (!in_gap && ++g.count == 1)
                g.first_at = f - first;
            if (g.count == 1)
                ++g.first_frames;
        }
        in_gap = z;
    }
    return g;
}

// One busy thread per core for as long as the object lives.
class Spinners {
  public:
    explicit Spinners(unsigned count) {
        for (unsigned i = 0; i < count; ++i)
            threads_.emplace_back([this] {
                volatile std::uint64_t x = 0;
                while (!stop_.load(std::memory_order_relaxed))
                    x = x + 1;
            });
    }
    ~Spinners() {
        stop_.store(true, std::memory_order_relaxed);
        for (auto& t : threads_)
            t.join();
    }

  private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

struct RunFigures {
    std::uint64_t underrun_frames = 0;
    std::uint64_t server_underruns = 0;
    Gaps gaps;
    double lowest_fill_ms = 0.0;
    double longest_pass_ms = 0.0;
    // What the longest pass did.
    std::uint32_t pass_blocks = 0;
    std::uint32_t pass_tracks = 0;
    std::uint32_t pass_tracks_on_mixer = 0;
    double longest_oversleep_ms = 0.0;
    bool pass_new_generation = false;
    bool pass_new_snapshot = false;
    double pass_worker_wait_ms = 0.0;
    std::uint64_t pass_page_faults = 0;
    std::uint64_t pass_disk_faults = 0;
    std::uint64_t pass_preemptions = 0;

    bool clean() const { return underrun_frames == 0 && server_underruns == 0 && gaps.count == 0; }
};

std::optional<RunFigures> play_run(engine::Engine& e, const std::string& monitor,
                                   std::chrono::milliseconds length, unsigned busy_threads,
                                   const std::string& capture_path) {
    constexpr auto kRelaxed = std::memory_order_relaxed;
    engine::EngineShared& s = *e.shared;
    Capture capture(monitor, e.device_rate, capture_path);
    if (!capture.started() || !capture.wait_running()) {
        fmt::print("parec did not record {} (is it installed?)\n", monitor);
        return std::nullopt;
    }
    std::optional<Spinners> spinners;
    if (busy_threads != 0)
        spinners.emplace(busy_threads);

    s.measure_mixer_passes.store(true, kRelaxed);
    s.underrun_frames.store(0, kRelaxed);
    const std::uint64_t server_before = s.server_underruns.load(kRelaxed);
    // Play from the start: the positions, then the generation, then `playing`.
    s.position.store(0, std::memory_order_release);
    s.render_from.store(0, std::memory_order_release);
    s.seek_generation.fetch_add(1, std::memory_order_acq_rel);
    s.playing.store(true, std::memory_order_release);
    engine::wake_mixer(s);
    const auto started = Clock::now();

    std::this_thread::sleep_until(started + kSettle);
    s.lowest_ring_fill.store(~std::uint64_t{0}, kRelaxed);
    s.longest_mixer_pass_ns.store(0, kRelaxed);
    s.longest_mixer_oversleep_ns.store(0, kRelaxed);
    std::this_thread::sleep_until(started + length);

    RunFigures r;
    r.underrun_frames = s.underrun_frames.load(kRelaxed);
    r.server_underruns = s.server_underruns.load(kRelaxed) - server_before;
    const std::uint64_t lowest = s.lowest_ring_fill.load(kRelaxed);
    r.lowest_fill_ms =
        lowest == ~std::uint64_t{0} ? 0.0 : 1000.0 * static_cast<double>(lowest) / e.device_rate;
    r.longest_pass_ms = static_cast<double>(s.longest_mixer_pass_ns.load(kRelaxed)) / 1e6;
    r.pass_blocks = s.longest_pass_blocks.load(kRelaxed);
    r.pass_tracks = s.longest_pass_tracks.load(kRelaxed);
    r.pass_tracks_on_mixer = s.longest_pass_tracks_on_mixer.load(kRelaxed);
    r.longest_oversleep_ms = static_cast<double>(s.longest_mixer_oversleep_ns.load(kRelaxed)) / 1e6;
    r.pass_new_generation = s.longest_pass_new_generation.load(kRelaxed);
    r.pass_new_snapshot = s.longest_pass_new_snapshot.load(kRelaxed);
    r.pass_worker_wait_ms = static_cast<double>(s.longest_pass_worker_wait_ns.load(kRelaxed)) / 1e6;
    r.pass_page_faults = s.longest_pass_page_faults.load(kRelaxed);
    r.pass_disk_faults = s.longest_pass_disk_faults.load(kRelaxed);
    r.pass_preemptions = s.longest_pass_preemptions.load(kRelaxed);
    const bool still_playing = s.playing.load(std::memory_order_acquire);

    s.playing.store(false, std::memory_order_release);
    engine::wake_mixer(s);
    spinners.reset();
    // The last buffers reach the monitor.
    std::this_thread::sleep_for(300ms);
    capture.stop();
    if (s.stream_error.load(std::memory_order_acquire)) {
        fmt::print("the output stream failed during the run\n");
        return std::nullopt;
    }
    if (!still_playing)
        fmt::print("note: the transport stopped before the run's end\n");
    r.gaps = find_gaps(capture_path);
    return r;
}

void print_run(std::string_view label, const RunFigures& r, std::uint32_t rate) {
    bench::print_figure(fmt::format("{}_underrun_frames", label),
                        static_cast<double>(r.underrun_frames), "frames");
    bench::print_figure(fmt::format("{}_server_underruns", label),
                        static_cast<double>(r.server_underruns), "underruns");
    bench::print_figure(fmt::format("{}_gaps", label), static_cast<double>(r.gaps.count), "gaps");
    bench::print_figure(fmt::format("{}_gap_frames", label), static_cast<double>(r.gaps.frames),
                        "frames");
    bench::print_figure(fmt::format("{}_captured", label),
                        static_cast<double>(r.gaps.sounding_frames) / rate, "s");
    if (r.gaps.count != 0)
        fmt::print("note: {} run: the first gap starts {:.3f} s after the first sound, {} frames\n",
                   label, static_cast<double>(r.gaps.first_at) / rate, r.gaps.first_frames);
    bench::print_figure(fmt::format("{}_smallest_fill", label), r.lowest_fill_ms, "ms");
    bench::print_figure(fmt::format("{}_longest_mixer_pass", label), r.longest_pass_ms, "ms");
    bench::print_figure(fmt::format("{}_longest_mixer_oversleep", label), r.longest_oversleep_ms,
                        "ms");
    fmt::print(
        "note: {} run: the longest pass rendered {} block(s) ({} track renders, {} of them on the "
        "mixer thread){}{}, waited {:.2f} ms for its workers, took {} page faults ({} from disk) "
        "and {} preemptions on the mixer thread\n",
        label, r.pass_blocks, r.pass_tracks, r.pass_tracks_on_mixer,
        r.pass_new_generation ? ", began a new generation" : "",
        r.pass_new_snapshot ? ", met a new snapshot" : "", r.pass_worker_wait_ms,
        r.pass_page_faults, r.pass_disk_faults, r.pass_preemptions);
}

struct Options {
    double seconds = 60.0;
    std::optional<std::size_t> tracks;
    std::optional<std::string> sink;
    double capacity_seconds = 30.0;
};

std::optional<Options> parse(const std::vector<std::string>& args) {
    Options o;
    std::size_t positional = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if ((a == "--sink" || a == "--capacity-seconds") && i + 1 < args.size()) {
            if (a == "--sink")
                o.sink = args[++i];
            else
                o.capacity_seconds = std::stod(args[++i]);
        } else if (!a.empty() && a[0] == '-') {
            return std::nullopt;
        } else if (positional == 0) {
            o.seconds = std::stod(a);
            ++positional;
        } else if (positional == 1) {
            o.tracks = std::stoul(a);
            ++positional;
        } else {
            return std::nullopt;
        }
    }
    if (!(o.seconds >= 1.0) || !(o.capacity_seconds >= 0.0))
        return std::nullopt;
    return o;
}

// A running engine on the sink with the strip project of `tracks` (and the
// tone), long enough for `seconds` of play.
struct Rig {
    core::Project project;
    std::unique_ptr<engine::Engine> engine;
};

std::optional<Rig> make_rig(const std::shared_ptr<engine::AudioHost>& host,
                            const std::string& device_name, std::size_t tracks, double seconds,
                            std::size_t distinct_assets) {
    Rig rig;
    // Room after the run, so play never reaches the project's end.
    const std::uint64_t frames = static_cast<std::uint64_t>((seconds + 3.0) * kRate);
    rig.project = bench::make_strip_project(tracks, frames, kTileFrames, distinct_assets);
    add_tone_track(rig.project, frames);
    auto created = engine::Engine::create(rig.project, device_name, nullptr, host);
    if (!created) {
        fmt::print("{}\n", created.error().display());
        return std::nullopt;
    }
    rig.engine = std::move(*created);
    return rig;
}

int run(const std::vector<std::string>& args) {
    if (!args.empty() && (args[0] == "-h" || args[0] == "--help")) {
        fmt::print("{}", kHelp);
        return 0;
    }
    const std::optional<Options> options = parse(args);
    if (!options) {
        fmt::print("{}", kHelp);
        return 2;
    }

    // A sink first: measuring the tracks takes a while.
    std::shared_ptr<engine::AudioHost> host = engine::make_pulse_audio_host();
    const char* server = std::getenv("PULSE_SERVER");
    auto sinks = host->list_devices(engine::DeviceDirection::Output);
    if (!sinks || sinks->empty()) {
        fmt::print("no PulseAudio sink on {} ({}).\n{}", server ? server : "the default server",
                   sinks ? std::string("the server lists none") : sinks.error().text, kHelp);
        return 1;
    }
    std::string device_name;
    for (const auto& d : *sinks) {
        if (options->sink ? d.id == *options->sink : d.is_default)
            device_name = d.name;
    }
    if (device_name.empty()) {
        fmt::print("no sink {} on the server\n", options->sink.value_or("(default)"));
        return 1;
    }

    const std::size_t one_core = measure_tracks();
    const std::size_t tracks = options->tracks.value_or(one_core);
    if (tracks == 0) {
        fmt::print("the mixer carries no track in 70 % of a block on this machine\n");
        return 1;
    }

    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / fmt::format("quillet-bench-playback-{}", getpid());
    std::filesystem::create_directories(dir);
    struct RemoveDir {
        std::filesystem::path p;
        ~RemoveDir() {
            std::error_code ec;
            std::filesystem::remove_all(p, ec);
        }
    } remove_dir{dir};

    const auto length =
        std::chrono::milliseconds(static_cast<std::int64_t>(options->seconds * 1000.0));
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::optional<RunFigures> unloaded, loaded;
    std::uint32_t device_rate = 0;
    std::size_t workers = 0;
    {
        std::optional<Rig> rig = make_rig(host, device_name, tracks, options->seconds, 0);
        if (!rig)
            return 1;
        engine::Engine& e = *rig->engine;
        const std::string monitor = e.output_stream->device().id + ".monitor";
        device_rate = e.device_rate;
        workers = e.audio_workers;
        fmt::print("device: {} ({}, {} Hz, {} channels)\n", e.device_name,
                   e.output_stream->device().id, e.device_rate, e.channels);
        unloaded = play_run(e, monitor, length, 0, (dir / "unloaded.raw").string());
        if (!unloaded)
            return 1;
        loaded = play_run(e, monitor, length, cores, (dir / "loaded.raw").string());
        if (!loaded)
            return 1;
    }

    // Capacity: double from the one-core figure while a probe plays clean, then
    // bisect between the last clean count and the first that was not.
    std::optional<std::size_t> capacity;
    if (options->capacity_seconds > 0.0) {
        const auto probe_length = std::chrono::milliseconds(
            static_cast<std::int64_t>(options->capacity_seconds * 1000.0));
        const auto probe = [&](std::size_t n) -> std::optional<bool> {
            std::optional<Rig> rig =
                make_rig(host, device_name, n, options->capacity_seconds, kCapacityAssets);
            if (!rig)
                return std::nullopt;
            engine::Engine& e = *rig->engine;
            const std::string monitor = e.output_stream->device().id + ".monitor";
            const auto r = play_run(e, monitor, probe_length, 0, (dir / "probe.raw").string());
            if (!r)
                return std::nullopt;
            fmt::print(
                "note: capacity probe: {} tracks: {} underrun frames, {} server underruns, "
                "{} gaps, smallest fill {:.1f} ms, longest pass {:.1f} ms\n",
                n, r->underrun_frames, r->server_underruns, r->gaps.count, r->lowest_fill_ms,
                r->longest_pass_ms);
            return r->clean();
        };
        std::size_t good = 0;
        std::size_t bad = 0;
        for (std::size_t n = std::max<std::size_t>(one_core, 1);; n *= 2) {
            const auto clean = probe(n);
            if (!clean)
                return 1;
            if (!*clean) {
                bad = n;
                break;
            }
            good = n;
            if (n > 64 * std::max<std::size_t>(one_core, 1))
                break;
        }
        while (bad != 0 && bad - good > std::max<std::size_t>(1, good / 32)) {
            const std::size_t mid = good + (bad - good) / 2;
            const auto clean = probe(mid);
            if (!clean)
                return 1;
            (*clean ? good : bad) = mid;
        }
        capacity = good;
    }

    bench::print_figure("tracks", static_cast<double>(tracks), "tracks");
    bench::print_figure("one_core_tracks", static_cast<double>(one_core), "tracks");
    bench::print_figure("seconds", options->seconds, "s");
    bench::print_figure("busy_threads", static_cast<double>(cores), "threads");
    bench::print_figure("audio_workers", static_cast<double>(workers), "threads");
    const auto scheduling = engine::audio_scheduling_obtained();
    fmt::print("scheduling: {}\n",
               scheduling ? engine::describe(*scheduling) : std::string("not raised"));
    print_run("unloaded", *unloaded, device_rate);
    print_run("loaded", *loaded, device_rate);
    if (capacity) {
        bench::print_figure("capacity", static_cast<double>(*capacity), "tracks");
        bench::print_figure("capacity_vs_one_core",
                            static_cast<double>(*capacity) /
                                static_cast<double>(std::max<std::size_t>(one_core, 1)),
                            "x");
    }
    bench::print_result(loaded->lowest_fill_ms, "ms");
    return 0;
}

}  // namespace

QUILLET_BENCH_CASE("playback",
                   "strip tracks through a PulseAudio sink, idle and with nproc busy threads: "
                   "underruns ours and the server's, gaps, smallest ring fill, longest mixer "
                   "pass, capacity (needs `source testing/scripts/pulse_server.sh; "
                   "start_pulse_server` first; --help)",
                   run);

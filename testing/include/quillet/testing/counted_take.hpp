// A take of the counted signal, recorded the way the program records: the
// signal plays into the sink that feeds the microphone (from a stream of our
// own, started first), the engine plays a project meanwhile, a track is armed
// and recorded, the take is ended and checked frame by frame. Under the
// conditions a user meets: busy threads on every core, an interface thread that
// stalls while it holds the take's sink (as a long frame drawing the growing
// take would), a disk that stops now and then, syncs that wait long. Used by the record benchmark
// and by the engine's short check in CI; needs a sound server with the test devices
// (testing/scripts/pulse_server.sh).
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "quillet/core/project.hpp"
#include "quillet/engine/audio_system.hpp"
#include "quillet/engine/engine.hpp"
#include "quillet/engine/recorder.hpp"
#include "quillet/engine/transport.hpp"
#include "quillet/testing/counted_signal.hpp"

namespace quillet::testing {

// One thread per count spinning at ordinary priority for as long as the object
// lives.
class BusyThreads {
  public:
    explicit BusyThreads(unsigned count) {
        for (unsigned i = 0; i < count; ++i)
            threads_.emplace_back([this] {
                volatile std::uint64_t x = 0;
                while (!stop_.load(std::memory_order_relaxed))
                    x = x + 1;
            });
    }
    ~BusyThreads() {
        stop_.store(true, std::memory_order_relaxed);
        for (auto& t : threads_)
            t.join();
    }
    BusyThreads(const BusyThreads&) = delete;
    BusyThreads& operator=(const BusyThreads&) = delete;

  private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

struct TakeConditions {
    std::chrono::milliseconds length{20000};
    unsigned busy_threads = 0;
    // Every `stall_every`: the interface thread holds the take's sink for
    // `interface_stall`, and (half a period later) the take's writer stops for
    // `disk_stall`, as a disk that does not answer would hold it.
    std::chrono::milliseconds interface_stall{0};
    std::chrono::milliseconds disk_stall{0};
    std::chrono::milliseconds stall_every{10000};
    // Every sync of the take waits this long, as a slow disk would hold it.
    std::chrono::milliseconds sync_wait{0};
    // The sink feeding the microphone, and the microphone (as listed).
    std::string feed_sink = "q_mic_feed";
    std::string microphone = "Quillet_Test_Mic";
    std::uint32_t rate = 48000;
};

struct TakeFigures {
    TakeCheck check;
    // The recorder's own count of frames it dropped (its ring was full), the
    // server's overflows of our input stream, and the underruns of the stream
    // that fed the signal (a gap there is a gap in the signal, not in the take).
    std::uint64_t dropped_frames = 0;
    std::uint64_t server_overflows = 0;
    std::uint64_t feed_underruns = 0;
    // The longest time the recorder thread left its input ring alone, the
    // longest append of the writer, the longest sync, the fullest the write
    // queue got.
    std::uint64_t longest_recorder_wait_ns = 0;
    std::uint64_t longest_write_ns = 0;
    std::uint64_t longest_sync_ns = 0;
    std::uint64_t most_queued_samples = 0;
    // The most frames written but not yet on the disk the interface saw: what
    // a power cut would have cost at worst.
    std::uint64_t most_unsynced_frames = 0;
    // How long ending the take held its caller (in the program, the interface
    // thread).
    std::uint64_t stop_ns = 0;
    // Audio the take's input lost before it reached the take, as it told.
    std::optional<engine::InputLoss> input_loss;
    // Why there is no take, or what the take reported.
    std::optional<std::string> error;
};

namespace counted_take_detail {

struct Feed {
    std::atomic<std::uint64_t> next{0};
    std::atomic<std::uint64_t> underruns{0};
    std::atomic<bool> failed{false};
};

// The interface thread's part: reads the take's progress and its live
// summaries every 16 ms as the timeline does, and stalls with the sink held.
// Notes the most frames written and not yet on the disk it saw.
inline void interface_thread(const engine::AudioSystem& audio, const TakeConditions& c,
                             const std::atomic<bool>& done, std::uint64_t& most_unsynced) {
    const auto& rec = *audio.recording;
    const core::SharedRecordingSink& sink = rec.shared->sink;
    auto next_stall = std::chrono::steady_clock::now() + c.stall_every;
    std::size_t columns = 0;
    while (!done.load()) {
        const bool stall =
            c.interface_stall.count() > 0 && std::chrono::steady_clock::now() >= next_stall;
        {
            std::shared_lock outer(sink.lock);
            if (sink.sink) {
                sink.sink->read_live([&](const core::LivePeaks& live) {
                    columns = live.entries.empty() ? 0 : live.entries[0].size();
                    if (stall)
                        std::this_thread::sleep_for(c.interface_stall);
                });
            }
        }
        if (stall)
            next_stall += c.stall_every;
        // On the disk first: never more than was written.
        const std::uint64_t on_disk = rec.shared->frames_on_disk.load();
        const std::uint64_t written = rec.shared->frames_written.load();
        most_unsynced = std::max(most_unsynced, written - std::min(written, on_disk));
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    (void)columns;
}

}  // namespace counted_take_detail

// `host` is the program's device layer; the signal is played through it too
// (one connection: libpulse recycles memory between its connections in ways
// ThreadSanitizer cannot follow).
inline TakeFigures record_counted_take(const std::shared_ptr<engine::AudioHost>& host,
                                       const TakeConditions& c) {
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;
    TakeFigures figures;

    // The signal first.
    auto feed = std::make_shared<counted_take_detail::Feed>();
    engine::StreamRequest request;
    request.device_id = c.feed_sink;
    request.sample_rate = c.rate;
    request.channels = 2;
    auto feed_stream = host->open_output_stream(
        request, engine::make_output_callbacks(
                     [feed](std::span<float> out, std::uint16_t channels) noexcept {
                         const std::size_t frames = out.size() / channels;
                         std::uint64_t n = feed->next.load(std::memory_order_relaxed);
                         for (std::size_t i = 0; i < frames; ++i, ++n) {
                             float* frame = out.data() + i * channels;
                             counted_frame(n, frame[0], frame[1]);
                             std::fill(frame + 2, frame + channels, 0.0f);
                         }
                         feed->next.store(n, std::memory_order_relaxed);
                     },
                     [feed](std::string_view) noexcept { feed->failed.store(true); },
                     [feed]() noexcept { feed->underruns.fetch_add(1); }));
    if (!feed_stream) {
        figures.error = "cannot play into " + c.feed_sink + ": " + feed_stream.error().text;
        return figures;
    }
    const auto feeding_since = Clock::now();
    while (feed->next.load() < c.rate / 5 && Clock::now() < feeding_since + 5s)
        std::this_thread::sleep_for(10ms);

    // The program: an engine playing a project, and a take on an armed track.
    engine::AudioSystem audio;
    audio.host = host;
    audio.input_device_name = c.microphone;
    core::Project project(c.rate);
    auto created = engine::Engine::create(project, std::nullopt, nullptr, host);
    if (created)
        audio.engine = std::move(*created);
    if (auto begun = engine::begin_recording(audio, 1, 0, c.rate); !begun) {
        figures.error = begun.error().display();
        return figures;
    }
    audio.recording->shared->simulated_sync_wait_ms.store(
        static_cast<std::uint32_t>(c.sync_wait.count()));
    engine::seek(audio, 0);
    engine::play(audio);
    const std::uint64_t underruns_before = feed->underruns.load();

    {
        std::optional<BusyThreads> busy;
        if (c.busy_threads > 0)
            busy.emplace(c.busy_threads);
        std::atomic<bool> done{false};
        std::thread interface([&] {
            counted_take_detail::interface_thread(audio, c, done, figures.most_unsynced_frames);
        });
        const auto started = Clock::now();
        auto next_disk_stall = started + c.stall_every / 2;
        while (Clock::now() < started + c.length) {
            std::this_thread::sleep_for(50ms);
            if (c.disk_stall.count() > 0 && Clock::now() >= next_disk_stall) {
                audio.recording->shared->simulated_disk_stall_ms.store(
                    static_cast<std::uint32_t>(c.disk_stall.count()));
                next_disk_stall += c.stall_every;
            }
        }
        done.store(true);
        interface.join();
    }

    const std::shared_ptr<engine::RecorderShared> shared = audio.recording->shared;
    figures.dropped_frames = shared->dropped_frames.load();
    figures.server_overflows = shared->server_overflows.load();
    figures.longest_recorder_wait_ns = shared->longest_drain_gap_ns.load();
    figures.longest_write_ns = shared->longest_write_ns.load();
    figures.most_queued_samples = shared->most_queued_samples.load();
    const auto stopping = Clock::now();
    auto finished = engine::finish_recording(audio);
    figures.stop_ns = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - stopping).count());
    // The take's last sync ends apart: waited for here, it counts among the
    // syncs too.
    audio.syncing_takes.clear();
    figures.longest_sync_ns = shared->longest_sync_ns.load();
    figures.feed_underruns = feed->underruns.load() - underruns_before;
    feed_stream->reset();
    if (!finished) {
        figures.error = finished.error().display();
        return figures;
    }
    if (!*finished) {
        figures.error = "no take";
        return figures;
    }
    const engine::FinishedRecording& take = **finished;
    figures.input_loss = take.input_loss;
    if (take.error)
        figures.error = take.error->display();
    if (feed->failed.load())
        figures.error = "the stream feeding the microphone failed";
    if (take.asset->channels() != 2) {
        figures.error = "the take is not stereo";
        return figures;
    }
    figures.check = check_counted_take(take.asset->samples());
    return figures;
}

}  // namespace quillet::testing

#include "asset_read_ahead.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <system_error>

#include "futex.hpp"
#include "mixer_state.hpp"
#include "quillet/base/log.hpp"
#include "quillet/base/thread_name.hpp"

namespace quillet::engine {
namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;
// While playing, the window is touched again this often: a page is touched a
// few times while it is ahead, the rest of the time costs one load per page.
constexpr auto kPlayingPeriod = std::chrono::milliseconds(500);
constexpr auto kStoppedPeriod = std::chrono::seconds(1);

std::size_t page_size() {
    const long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<std::size_t>(size) : 4096;
}

// Reads one byte of every page of the samples [first, first + count) frames of
// the clip's asset.
void touch(const core::Clip& clip, std::uint64_t first, std::uint64_t count, std::size_t page) {
    if (!clip.asset || count == 0)
        return;
    const std::span<const float> samples = clip.asset->samples();
    const std::size_t channels = std::max<std::size_t>(clip.asset->channels(), 1);
    const std::uint64_t frames = samples.size() / channels;
    if (first >= frames)
        return;
    const std::uint64_t end = std::min(frames, first + count);
    const auto* begin = reinterpret_cast<const volatile char*>(samples.data() + first * channels);
    const auto* stop = reinterpret_cast<const volatile char*>(samples.data() + end * channels);
    const auto start = reinterpret_cast<std::uintptr_t>(begin) / page * page;
    for (std::uintptr_t p = start; p < reinterpret_cast<std::uintptr_t>(stop); p += page) {
        const auto* byte = reinterpret_cast<const volatile char*>(
            std::max(p, reinterpret_cast<std::uintptr_t>(begin)));
        (void)*byte;
    }
}

// Touches what the audible tracks play over timeline frames [from, from + n),
// wrapping at the loop region as the mixer does.
void touch_window(const MixSnapshot& s, std::uint64_t from, std::uint64_t n, std::size_t page) {
    const LoopRegion loop = loop_region_of(s);
    bool any_solo = false;
    for (const core::Track& t : s.tracks)
        any_solo = any_solo || t.solo;
    const auto pieces = [&](auto&& fn) {
        if (!loop.active) {
            fn(from, n);
            return;
        }
        std::uint64_t pos = from >= loop.end ? loop.start : from;
        std::uint64_t left = std::min<std::uint64_t>(n, 4 * loop.length);
        while (left > 0) {
            const std::uint64_t k = std::min(left, std::max<std::uint64_t>(loop.end - pos, 1));
            fn(pos, k);
            left -= k;
            pos = pos + k < loop.end ? pos + k : loop.start;
        }
    };
    for (const core::Track& track : s.tracks) {
        if (any_solo ? !track.solo : track.muted)
            continue;
        pieces([&](std::uint64_t a, std::uint64_t k) {
            const std::uint64_t b = a + k;
            for (const core::Clip& clip : track.clips) {
                const std::uint64_t start = std::max(a, clip.timeline_start);
                const std::uint64_t end = std::min(b, clip.end());
                if (clip.muted || start >= end)
                    continue;
                touch(clip, clip.source_offset + (start - clip.timeline_start), end - start, page);
            }
        });
    }
}

}  // namespace

AssetReadAhead::AssetReadAhead(std::shared_ptr<EngineShared> shared,
                               std::shared_ptr<SnapshotCell> cell)
    : shared_(std::move(shared)), cell_(std::move(cell)) {
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error& e) {
        // Playback goes on; pages are then faulted in where they are read.
        base::log_warn("quillet_engine::mixer", "read-ahead thread could not start: {}", e.what());
    }
}

AssetReadAhead::~AssetReadAhead() {
    stopping_.store(true);
    wake_.fetch_add(1);
    futex_wake(wake_);
    if (thread_.joinable())
        thread_.join();
}

void AssetReadAhead::follow(std::uint64_t generation, std::uint64_t position) noexcept {
    position_.store(position, kRelaxed);
    if (generation_.exchange(generation, kRelaxed) != generation) {
        wake_.fetch_add(1);
        futex_wake(wake_);
    }
}

void AssetReadAhead::run() {
    base::set_current_thread_name("quillet-readahead");
    const std::size_t page = page_size();
    std::uintptr_t stopped_snapshot = 0;
    std::uint64_t stopped_position = ~std::uint64_t{0};
    while (!stopping_.load()) {
        const std::uint32_t seen = wake_.load();
        const bool playing = shared_->playing.load(std::memory_order_acquire);
        {
            // Held only while touching: the interface frees replaced snapshots.
            const MixSnapshotRef snapshot = cell_->load();
            const std::uint64_t rate = std::max<std::uint32_t>(snapshot->sample_rate, 8000);
            const auto ahead =
                static_cast<std::uint64_t>(kAheadSeconds * static_cast<double>(rate));
            if (playing) {
                touch_window(*snapshot, position_.load(kRelaxed), ahead, page);
                stopped_snapshot = 0;
            } else {
                // From the playhead, once per snapshot and playhead: play starts
                // on pages already there.
                const auto id = reinterpret_cast<std::uintptr_t>(snapshot.get());
                const std::uint64_t at = shared_->position.load(std::memory_order_acquire);
                if (id != stopped_snapshot || at != stopped_position) {
                    touch_window(*snapshot, at, ahead, page);
                    stopped_snapshot = id;
                    stopped_position = at;
                }
            }
        }
        futex_wait_for(wake_, seen, playing ? kPlayingPeriod : kStoppedPeriod);
    }
}

}  // namespace quillet::engine

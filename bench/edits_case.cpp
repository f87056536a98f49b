// edits: random clip edits with their undo snapshots, then undos, on projects
// of 64 tracks x 200 and x 2,000 clips. The baseline is a snapshot by deep copy
// of every track, which is what the history would cost without sharing
// unchanged tracks.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <unordered_set>
#include <vector>

#include "bench_case.hpp"
#include "quillet/core/object_id.hpp"
#include "quillet/core/project.hpp"

namespace {

using namespace quillet;
using core::Clip;
using core::Project;
using core::Track;

constexpr std::uint32_t kRate = 48000;
constexpr std::size_t kTracks = 64;
// Each clip lasts 48000 frames and the next one on its track starts 72000 frames after it, which
// leaves a 24000-frame gap between clips.
constexpr std::uint64_t kClipLength = kRate;         // 1 s clips
constexpr std::uint64_t kClipPitch = kRate * 3 / 2;  // 0.5 s gaps

// Builds a 3 s stereo asset: a 220 Hz tone at 0.5 on the left and a 330 Hz tone at 0.4 on the
// right. It returns nullptr when from_stereo_samples fails, and run_edits checks for that before
// any timing starts.
core::AssetRef make_asset() {
    std::vector<float> left(3 * kRate), right(3 * kRate);
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 220.0 * i / kRate));
        right[i] = static_cast<float>(0.4 * std::sin(2 * M_PI * 330.0 * i / kRate));
    }
    auto asset = core::Asset::from_stereo_samples("Lead vocal take 12.wav", kRate, left, right);
    return asset ? *asset : nullptr;
}

// Every track gets clips_per_track clips that all share the one asset. Clip c on track t starts at
// c * 72000 + t * 100, so clip 2 on track 3 starts at 144300. Its source offset is (c * 7919) %
// 48000, for example 31190 for c = 10, so offset plus length always stays inside the 3 s asset.
Project make_project(const core::AssetRef& asset, std::size_t clips_per_track) {
    Project p(kRate);
    for (std::size_t t = 0; t < kTracks; ++t) {
        Track track = Track::create(fmt::format("Track {}", t + 1), t);
        track.clips.reserve(clips_per_track);
        for (std::size_t c = 0; c < clips_per_track; ++c) {
            Clip clip;
            clip.id = core::next_object_id();
            clip.name = asset->name();
            clip.asset = asset;
            clip.timeline_start = c * kClipPitch + t * 100;
            clip.source_offset = (c * 7919) % kRate;
            clip.length = kClipLength;
            track.clips.push_back(std::move(clip));
        }
        p.tracks.push_back(std::move(track));
    }
    return p;
}

// Heap bytes of one track: its record, clip list, names, automation and slots.
std::size_t track_bytes(const Track& t) {
    // Capacities up to 15 count as held inside the string itself. Larger ones count the capacity
    // plus one byte for the terminator.
    const auto heap = [](const std::string& s) { return s.capacity() > 15 ? s.capacity() + 1 : 0; };
    // Counts only the storage that belongs to the track. Sample data is left out, since every clip
    // points at the same asset.
    std::size_t bytes = sizeof(Track) + heap(t.name) + t.clips.capacity() * sizeof(Clip) +
                        t.volume_automation.capacity() * sizeof(core::AutomationPoint) +
                        t.fx.au_plugins.capacity() * sizeof(settings::AuPluginSlot);
    for (const Clip& c : t.clips)
        bytes += heap(c.name);
    return bytes;
}

// Memory the undo and redo stacks hold beyond what the project itself holds:
// tracks no longer in the project (each counted once) plus every snapshot's
// own records.
std::size_t history_bytes(const Project& p) {
    // The seen set starts with the project's own tracks. A snapshot track whose address is already
    // in the set adds nothing. This way, tracks that snapshots reach through the same object as
    // the project, or as another snapshot, are counted at most once.
    std::unordered_set<const Track*> seen;
    for (const Track& t : p.tracks)
        seen.insert(&t);
    std::size_t bytes = 0;
    const auto add = [&](const std::vector<core::UndoSnapshot>& stack) {
        for (const auto& s : stack) {
            // Each snapshot adds its own record, a fixed 24 bytes per track entry, and its marker
            // capacity.
            bytes += sizeof(s) + s.tracks.size() * 24 + s.markers.capacity() * sizeof(core::Marker);
            for (const Track& t : s.tracks) {
                if (seen.insert(&t).second)
                    bytes += track_bytes(t);
            }
        }
    };
    // Both stacks share one seen set, so a track reachable from undo and redo is counted once.
    add(p.undo_stack);
    add(p.redo_stack);
    return bytes;
}

// The heap size of one full copy of the current tracks. run_size multiplies this by kUndoLimit for
// the deep-copy baseline.
std::size_t project_track_bytes(const Project& p) {
    std::size_t bytes = 0;
    for (const Track& t : p.tracks)
        bytes += track_bytes(t);
    return bytes;
}

// Produces a reproducible sequence of random edits from its seed. run_size seeds it with
// clips_per_track, so each project size replays the same sequence from run to run.
class EditMix {
  public:
    explicit EditMix(std::uint64_t seed) : rng_(seed) {}

    // Runs random edits until one takes an undo snapshot (the history is never
    // full here: every round undoes all its edits).
    void one_undoable_edit(Project& p, std::optional<core::Clipboard>& board) {
        // Many random edits change nothing and push no snapshot, for example a split in a gap, a
        // clip id of 0 or a paste with an empty board. Those edits are retried inside the same
        // timed call until the undo stack grows by one.
        const std::size_t depth = p.undo_stack.size();
        while (p.undo_stack.size() == depth)
            edit(p, board);
    }

  private:
    // A modulo draw in [0, n). For n == 0 it returns 0 instead of dividing by zero, which covers
    // an empty project or an end frame of 0.
    std::uint64_t below(std::uint64_t n) { return n == 0 ? 0 : rng_() % n; }
    bool coin() { return rng_() & 1; }
    std::size_t track_index(const Project& p) { return below(p.tracks.size()); }
    // Half the time the edit applies to all tracks (nullopt); otherwise it applies to one randomly
    // chosen track.
    core::TrackScope scope(const Project& p) {
        if (coin())
            return std::nullopt;
        return p.tracks[track_index(p)].id;
    }
    // A frame in [0, end of the last clip on any track).
    std::uint64_t position(const Project& p) { return below(core::tracks_end_frame(p.tracks)); }

    void edit(Project& p, std::optional<core::Clipboard>& board) {
        const auto pick_clip = [&](std::uint64_t& track_id, std::uint64_t& clip_id) {
            const Track& t = p.tracks[track_index(p)];
            track_id = t.id;
            // An empty track yields clip id 0, which the clip edits receive as it is.
            clip_id = t.clips.empty() ? 0 : t.clips[below(t.clips.size())].id;
        };
        std::uint64_t track_id = 0, clip_id = 0;
        // Ten outcomes with equal weight. The default case (draw 9) can only paste once a cut has
        // filled the board.
        switch (below(10)) {
            case 0:
                pick_clip(track_id, clip_id);
                // Moves the clip by between -48000 and 47999 frames, that is, up to one second
                // either way.
                p.nudge_clip(track_id, clip_id, static_cast<std::int64_t>(below(96000)) - 48000);
                break;
            case 1:
                p.split_at(position(p), scope(p));
                break;
            case 2:
                p.trim_clip_end_at(position(p), scope(p), coin());
                break;
            case 3:
                p.trim_clip_start_at(position(p), scope(p), coin());
                break;
            case 4:
                p.quick_fade(position(p), scope(p), coin());
                break;
            case 5: {
                const std::uint64_t a = position(p);
                // Deletes one second starting at a.
                p.delete_range(core::Selection{scope(p), a, a + kRate}, coin());
                break;
            }
            case 6:
                pick_clip(track_id, clip_id);
                p.duplicate_clip(track_id, clip_id);
                break;
            case 7:
                pick_clip(track_id, clip_id);
                p.remove_clip(track_id, clip_id);
                break;
            case 8: {
                const std::uint64_t a = position(p);
                p.selection = core::Selection{scope(p), a, a + 2 * kRate};
                // The board is replaced only when the cut returns something, so an earlier
                // clipboard survives a cut that found nothing.
                if (auto cut = p.cut_selection())
                    board = std::move(cut);
                break;
            }
            default:
                if (board)
                    p.paste_clips(position(p), track_index(p), board->entries);
                break;
        }
    }

    std::mt19937_64 rng_;
};

struct Stats {
    double median_ms = 0;
    double p99_ms = 0;
};

// Takes the samples by value, so sorting leaves the caller's order alone. Percentiles use nearest
// rank, at index ceil(q * n) - 1. With n = 640, the median is index 319 and p99 is ceil(633.6) - 1
// = 633.
Stats stats(std::vector<double> seconds) {
    std::sort(seconds.begin(), seconds.end());
    const auto at = [&](double q) {
        const auto i = static_cast<std::size_t>(std::ceil(q * seconds.size())) - 1;
        return seconds[std::min(i, seconds.size() - 1)] * 1e3;
    };
    return {at(0.5), at(0.99)};
}

double seconds_of(const std::function<void()>& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Each round does kUndoLimit deep-copy timings, each followed by one timed undoable edit, then
// times undoing them all. History memory is sampled only after round 0, while the stacks are full.
// The function returns the edit p99.
double run_size(const core::AssetRef& asset, std::size_t clips_per_track, int rounds) {
    Project p = make_project(asset, clips_per_track);
    EditMix mix(clips_per_track);
    std::optional<core::Clipboard> board;
    std::vector<double> edit_s, undo_s, deep_s;
    double history_mb = 0, deep_history_mb = 0;
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < core::kUndoLimit; ++i) {
            // Baseline: the literal snapshot, every track copied deeply.
            std::size_t sink = 0;
            // The copy's size goes into sink, so the copy has a use.
            deep_s.push_back(seconds_of([&] {
                std::vector<Track> copy(p.tracks.begin(), p.tracks.end());
                sink += copy.size();
            }));
            (void)sink;
            edit_s.push_back(seconds_of([&] { mix.one_undoable_edit(p, board); }));
        }
        if (round == 0) {
            history_mb = static_cast<double>(history_bytes(p)) / 1e6;
            // The baseline is kUndoLimit independent copies of the tracks as they stand after
            // round 0.
            deep_history_mb = static_cast<double>(project_track_bytes(p)) * core::kUndoLimit / 1e6;
        }
        while (!p.undo_stack.empty()) {
            undo_s.push_back(seconds_of([&] { p.undo(); }));
        }
        // Undoing fills the redo stack. Clearing it starts the next round with an empty history,
        // as round 0 began.
        p.redo_stack.clear();
    }
    const Stats e = stats(edit_s), u = stats(undo_s), d = stats(deep_s);
    const std::string tag = fmt::format("64x{}", clips_per_track);
    bench::print_figure(tag + "_edit_median", e.median_ms, "ms");
    bench::print_figure(tag + "_edit_p99", e.p99_ms, "ms");
    bench::print_figure(tag + "_undo_median", u.median_ms, "ms");
    bench::print_figure(tag + "_undo_p99", u.p99_ms, "ms");
    bench::print_figure(tag + "_undo_history_memory", history_mb, "MB");
    bench::print_figure(tag + "_baseline_deep_snapshot_median", d.median_ms, "ms");
    bench::print_figure(tag + "_baseline_deep_snapshot_p99", d.p99_ms, "ms");
    bench::print_figure(tag + "_baseline_deep_history_memory", deep_history_mb, "MB");
    bench::print_figure(tag + "_edits_timed", static_cast<double>(edit_s.size()), "");
    return e.p99_ms;
}

int run_edits(const std::vector<std::string>& args) {
    // Defaults to 10 rounds and never fewer than 1. A non-numeric argument makes std::stoi throw.
    const int rounds = args.empty() ? 10 : std::max(1, std::stoi(args[0]));
    const auto asset = make_asset();
    if (!asset) {
        fmt::print(stderr, "could not write the benchmark asset\n");
        return 1;
    }
    // The 64 x 200 figures are only printed; the result line reports the 64 x 2000 edit p99.
    run_size(asset, 200, rounds);
    const double p99 = run_size(asset, 2000, rounds);
    bench::print_result(p99, "ms (p99 per edit with its undo snapshot, 64 x 2000 clips)");
    return 0;
}

// Registers the case at static initialisation through a CaseRegistration object whose name is
// unique per line.
QUILLET_BENCH_CASE("edits",
                   "random clip edits with undo snapshots, then undos, on 64 x 200 and 64 x "
                   "2000 clips, vs deep-copy snapshots",
                   run_edits);

}  // namespace

// The mix as the mixer sees it: an immutable, reference-counted copy of what
// it needs of the project, published by the interface thread through a
// SnapshotCell. The mixer never sees the Project itself.
//
// Lifetimes. A snapshot shares its clips' assets (and so their mapped sample
// files), so the thread that drops its last reference may unmap and delete
// gigabytes. That must never be the mixer: the interface swaps a replaced
// snapshot out of the cell into a RetiredSnapshots list and frees it there once
// the mixer's pass has let go of it. The mixer only ever takes references from
// the cell, so a retired snapshot can gain no new holder.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "quillet/core/project.hpp"
#include "quillet/core/selection.hpp"
#include "quillet/core/track_list.hpp"
#include "quillet/settings/master_bus_config.hpp"
#include "quillet/settings/noise_profile.hpp"

namespace quillet::engine {

// The mixer's processing state of one track (engine-private).
struct LiveTrackChain;

struct MixSnapshot {
    // The project's loop region, unchanged (no validity test).
    std::optional<core::FrameRange> loop_range;
    // Present only when the project's play range starts before it ends.
    std::optional<core::FrameRange> play_range;
    // Every track in project order, muted and unsoloed ones too. The list shares
    // the project's tracks copy-on-write: a track held here is never changed
    // again (an edit copies it first), so this is a deep copy to every reader,
    // but publishing costs no clip or automation copies.
    core::TrackList tracks;
    settings::MasterBusConfig master_fx;
    // The largest saturated clip end, 0 without clips.
    std::uint64_t project_end = 0;
    settings::SharedNoiseProfile noise_profile;
    std::uint64_t revision = 0;
    std::uint32_t sample_rate = 48000;
    float master_gain_db = 0.0f;
    bool loop_enabled = false;
    // Per track, in the same order: the mixer's processing state of the track
    // (strip, delay line, block buffers). Made for a track the previous snapshot
    // did not have (or at another rate) and handed on otherwise, so the mixer
    // never builds a strip during a pass. Only the mixer and its workers touch
    // what it holds; it is freed with the last snapshot holding it.
    std::vector<std::shared_ptr<LiveTrackChain>> chains;
};

using MixSnapshotRef = std::shared_ptr<const MixSnapshot>;

// Builds the snapshot of the project, taking over the track chains of
// `previous` (the snapshot published before it) for the tracks it still has.
// Interface thread.
MixSnapshot build_mix_snapshot(const core::Project& project, const MixSnapshot* previous = nullptr);

// The current snapshot. The interface is the only writer; readers (the mixer,
// once per pass) never wait: the cell keeps the current reference in one of two
// slots, a reader announces itself on the slot it is about to copy and checks
// that the slot is still current, and the writer empties the previous slot only
// after its readers have left. So the mixer's reference copy is a few atomic
// operations, whatever the interface thread is doing.
class SnapshotCell {
  public:
    explicit SnapshotCell(MixSnapshotRef first);
    SnapshotCell(const SnapshotCell&) = delete;
    SnapshotCell& operator=(const SnapshotCell&) = delete;

    // A new reference to the current snapshot. Lock-free; any thread.
    MixSnapshotRef load() const noexcept;
    // Puts `next` in place and hands back the previous snapshot, which the caller
    // releases (or retires). The one writing thread; waits for readers copying
    // the previous reference (a few atomic operations).
    [[nodiscard]] MixSnapshotRef exchange(MixSnapshotRef next);

  private:
    std::array<MixSnapshotRef, 2> slots_;
    std::atomic<unsigned> current_{0};
    mutable std::array<std::atomic<unsigned>, 2> readers_{};
};

// Replaced snapshots waiting until no mixer pass holds them any more, so that
// their last reference, and with it their assets, goes on the interface thread.
class RetiredSnapshots {
  public:
    RetiredSnapshots() = default;
    RetiredSnapshots(const RetiredSnapshots&) = delete;
    RetiredSnapshots& operator=(const RetiredSnapshots&) = delete;

    void retire(MixSnapshotRef snapshot);
    // Frees every retired snapshot nobody else holds; returns how many remain.
    // Once out of the cell a snapshot gains no holder, so a count of one is final.
    std::size_t collect();
    std::size_t size() const { return retired_.size(); }

  private:
    std::vector<MixSnapshotRef> retired_;
};

}  // namespace quillet::engine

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

#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <vector>

#include "quillet/core/project.hpp"
#include "quillet/core/selection.hpp"
#include "quillet/core/track_list.hpp"
#include "quillet/settings/master_bus_config.hpp"
#include "quillet/settings/noise_profile.hpp"

namespace quillet::engine {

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
};

using MixSnapshotRef = std::shared_ptr<const MixSnapshot>;

// Builds the snapshot of the project. Interface thread.
MixSnapshot build_mix_snapshot(const core::Project& project);

// A reader-writer lock around the current snapshot. The interface is the only
// writer and holds the lock only to swap the reference; the mixer holds it only
// to take another reference, once per pass, so neither waits longer than the
// other's pointer copy.
class SnapshotCell {
  public:
    explicit SnapshotCell(MixSnapshotRef first);
    SnapshotCell(const SnapshotCell&) = delete;
    SnapshotCell& operator=(const SnapshotCell&) = delete;

    // A new reference to the current snapshot (mixer: once per pass).
    MixSnapshotRef load() const;
    // Puts `next` in place and hands back the previous snapshot, which the caller
    // releases (or retires) after the write lock is gone.
    [[nodiscard]] MixSnapshotRef exchange(MixSnapshotRef next);

  private:
    mutable std::shared_mutex lock_;
    MixSnapshotRef current_;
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

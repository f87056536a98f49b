#include "quillet/engine/mix_snapshot.hpp"

#include <algorithm>
#include <mutex>
#include <utility>

namespace quillet::engine {

MixSnapshot build_mix_snapshot(const core::Project& project) {
    MixSnapshot s;
    s.tracks = project.tracks;
    s.master_fx = project.master_fx;
    s.project_end = core::tracks_end_frame(project.tracks);
    s.loop_range = project.loop_range;
    if (project.play_range && project.play_range->start < project.play_range->end)
        s.play_range = project.play_range;
    s.noise_profile = project.noise_profile;
    s.revision = project.revision;
    s.sample_rate = project.sample_rate;
    s.master_gain_db = project.master_gain_db;
    s.loop_enabled = project.loop_enabled;
    return s;
}

SnapshotCell::SnapshotCell(MixSnapshotRef first) : current_(std::move(first)) {}

MixSnapshotRef SnapshotCell::load() const {
    std::shared_lock lock(lock_);
    return current_;
}

MixSnapshotRef SnapshotCell::exchange(MixSnapshotRef next) {
    std::unique_lock lock(lock_);
    current_.swap(next);
    return next;
}

void RetiredSnapshots::retire(MixSnapshotRef snapshot) {
    if (snapshot)
        retired_.push_back(std::move(snapshot));
}

std::size_t RetiredSnapshots::collect() {
    // use_count() is exact here: nobody can take a new reference to a snapshot
    // that has left the cell, so a count of one can only stay one. The final
    // release below synchronises with the mixer's own release of its reference.
    std::erase_if(retired_, [](const MixSnapshotRef& s) { return s.use_count() == 1; });
    return retired_.size();
}

}  // namespace quillet::engine

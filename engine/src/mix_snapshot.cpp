#include "quillet/engine/mix_snapshot.hpp"

#include <algorithm>
#include <thread>
#include <unordered_map>
#include <utility>

#include "live_track_chain.hpp"

namespace quillet::engine {

LiveTrackChain::LiveTrackChain(const core::Track& track, settings::SharedNoiseProfile profile,
                               float rate)
    : strip(rate) {
    strip.noise_reduction.set_profile(std::move(profile));
    strip.set_params(track.fx, rate);
}

MixSnapshot build_mix_snapshot(const core::Project& project, const MixSnapshot* previous) {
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

    // A chain goes on with its track (same id, same rate): its tails, delay
    // lines and envelopes carry on across publications.
    std::unordered_map<std::uint64_t, std::shared_ptr<LiveTrackChain>> carried;
    if (previous != nullptr && previous->sample_rate == project.sample_rate) {
        const std::size_t n = std::min(previous->tracks.size(), previous->chains.size());
        for (std::size_t i = 0; i < n; ++i)
            carried.emplace(previous->tracks[i].id, previous->chains[i]);
    }
    const float rate = static_cast<float>(std::max<std::uint32_t>(project.sample_rate, 8000));
    s.chains.reserve(s.tracks.size());
    for (const core::Track& track : s.tracks) {
        auto it = carried.find(track.id);
        if (it != carried.end() && it->second)
            s.chains.push_back(std::move(it->second));
        else
            s.chains.push_back(
                std::make_shared<LiveTrackChain>(track, project.noise_profile, rate));
    }
    return s;
}

SnapshotCell::SnapshotCell(MixSnapshotRef first) {
    slots_[0] = std::move(first);
}

MixSnapshotRef SnapshotCell::load() const noexcept {
    for (;;) {
        const unsigned i = current_.load(std::memory_order_acquire);
        readers_[i].fetch_add(1, std::memory_order_seq_cst);
        // Still current after announcing ourselves: the writer will not empty
        // this slot until we leave it.
        if (current_.load(std::memory_order_seq_cst) == i) {
            MixSnapshotRef ref = slots_[i];
            readers_[i].fetch_sub(1, std::memory_order_release);
            return ref;
        }
        readers_[i].fetch_sub(1, std::memory_order_release);
    }
}

MixSnapshotRef SnapshotCell::exchange(MixSnapshotRef next) {
    const unsigned old = current_.load(std::memory_order_relaxed);
    const unsigned fresh = old ^ 1u;
    // Nobody reads the spare slot: a reader only copies a slot it found current
    // after announcing itself, and the spare one stopped being current before
    // its readers left (the previous exchange waited for them).
    slots_[fresh] = std::move(next);
    current_.store(fresh, std::memory_order_seq_cst);
    // Readers that found the old slot current may still be copying it.
    while (readers_[old].load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
    return std::exchange(slots_[old], nullptr);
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

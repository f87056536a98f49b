// Drives the mixer's playing pass directly, the test standing in for the output
// callback: it drains the ring after every pass, drops frames of old
// generations and stops at the end of play the mixer publishes. The mixer
// renders with two audio workers unless told otherwise.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "mix_fixtures.hpp"
#include "mixer_state.hpp"
#include "quillet/engine/mix_snapshot.hpp"

namespace quillet::engine::test {

struct MixerHarness {
    explicit MixerHarness(const core::Project& project, std::uint32_t device_rate = 48000,
                          std::uint64_t target_fill = 0,
                          std::shared_ptr<au::AuRegistry> registry = nullptr,
                          std::size_t workers = 2) {
        shared = std::make_shared<EngineShared>();
        cell = std::make_shared<SnapshotCell>(
            std::make_shared<const MixSnapshot>(build_mix_snapshot(project)));
        const OutputRingSize size = output_ring_size(device_rate);
        auto [producer, c] = SpscRing<RingFrame>::create(size.capacity);
        consumer = std::move(c);
        MixerStartup startup;
        startup.shared = shared;
        startup.snapshot_cell = cell;
        startup.au_registry = std::move(registry);
        startup.producer = std::move(producer);
        startup.target_fill = target_fill != 0 ? target_fill : size.target_fill;
        startup.device_rate = device_rate;
        startup.audio_workers = workers;
        mixer = std::make_unique<MixerState>(std::move(startup));
    }

    // As publish_snapshot does: the tracks kept keep their chains.
    void publish(const core::Project& project) {
        const MixSnapshotRef current = cell->load();
        retired.retire(cell->exchange(
            std::make_shared<const MixSnapshot>(build_mix_snapshot(project, current.get()))));
    }

    // Moves every queued frame of the current generation into `out`.
    void drain(std::vector<RingFrame>& out) {
        const std::uint64_t g = shared->seek_generation.load();
        for (;;) {
            auto pieces = consumer.read_available(4096);
            if (pieces.size() == 0)
                return;
            for (std::size_t i = 0; i < pieces.size(); ++i)
                if (pieces[i].generation == g)
                    out.push_back(pieces[i]);
            consumer.consume(pieces.size());
        }
    }

    // Runs passes until `frames` frames of the current generation were taken
    // or play ended; returns them.
    std::vector<RingFrame> take(std::size_t frames) {
        std::vector<RingFrame> out;
        for (int guard = 0; guard < 100000 && out.size() < frames; ++guard) {
            const auto outcome = mixer->playing_pass();
            const std::size_t before = out.size();
            drain(out);
            if (outcome == MixerState::PassOutcome::Waiting && out.size() == before)
                break;
        }
        if (out.size() > frames)
            out.resize(frames);
        return out;
    }

    // Until the mixer publishes the end of play (or `limit` frames).
    std::vector<RingFrame> take_to_end(std::size_t limit = 10'000'000) {
        std::vector<RingFrame> out;
        for (int guard = 0; guard < 1000000 && out.size() < limit; ++guard) {
            const auto outcome = mixer->playing_pass();
            drain(out);
            if (outcome == MixerState::PassOutcome::Waiting &&
                shared->end_generation.load() == shared->seek_generation.load())
                break;
        }
        return out;
    }

    void play(std::uint64_t from) { play_from(*shared, from); }

    std::shared_ptr<EngineShared> shared;
    std::shared_ptr<SnapshotCell> cell;
    SpscRing<RingFrame>::Consumer consumer;
    std::unique_ptr<MixerState> mixer;
    RetiredSnapshots retired;
};

// Left and right of the frames as two lists.
inline void split(const std::vector<RingFrame>& frames, std::vector<float>& l,
                  std::vector<float>& r) {
    l.clear();
    r.clear();
    for (const RingFrame& f : frames) {
        l.push_back(f.left);
        r.push_back(f.right);
    }
}

}  // namespace quillet::engine::test

// Once its tracks have their strips, a playing pass of the mixer neither
// allocates nor frees memory, whatever the snapshot changes in their settings.
// This test program counts operator new and delete calls on the thread running
// the passes; the replacements forward to malloc and free and so change nothing
// for the other tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "mixer_harness.hpp"

namespace {
thread_local bool counting = false;
thread_local long allocations = 0;
thread_local long releases = 0;

void* counted_alloc(std::size_t size) {
    if (counting)
        ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void counted_free(void* p) noexcept {
    if (counting && p != nullptr)
        ++releases;
    std::free(p);
}
}  // namespace

void* operator new(std::size_t size) {
    return counted_alloc(size);
}
void* operator new[](std::size_t size) {
    return counted_alloc(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (counting)
        ++allocations;
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (counting)
        ++allocations;
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p) noexcept {
    counted_free(p);
}
void operator delete[](void* p) noexcept {
    counted_free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    counted_free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    counted_free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    counted_free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    counted_free(p);
}

using namespace quillet;
using namespace quillet::engine;
using namespace quillet::engine::test;

TEST(MixerPass, SteadyPassesNeitherAllocateNorFree) {
    constexpr std::uint32_t kRate = 48000;
    auto profile = std::make_shared<settings::NoiseProfile>();
    profile->fft_size = 2048;
    profile->bin_floor.assign(1025, 0.001f);

    core::Project p;
    p.noise_profile = profile;
    for (int i = 0; i < 3; ++i) {
        auto asset = make_asset(kRate, kRate, [i](std::uint64_t f, int c) {
            return fixture_noise(f + 1000 * static_cast<std::uint64_t>(i), c);
        });
        add_track(p, {make_clip(asset, 0, kRate)});
        auto& t = p.tracks.edit(static_cast<std::size_t>(i));
        t.fx.noise_reduction.enabled = i == 0;
        t.fx.gate.enabled = true;
        t.fx.eq.enabled = true;
        t.fx.eq.mid_gain_db = 3.0f;
        t.fx.deesser.enabled = true;
        t.fx.compressor.enabled = true;
        t.fx.delay.enabled = true;
        t.fx.reverb.enabled = true;
        t.volume_automation = {{0, -6.0f}, {20000, 0.0f}};
        t.pan = 0.3f;
    }
    p.master_fx.eq.enabled = true;
    p.master_fx.compressor.enabled = true;
    p.master_fx.limiter.enabled = true;
    p.master_fx.mono_monitor = true;
    p.loop_enabled = true;
    p.loop_range = core::FrameRange{1000, 30000};
    p.mark_changed();

    // A converter to the device rate, the metered track and its spectrum too.
    MixerHarness h(p, 44100);
    h.shared->meter_track_id.store(p.tracks[1].id);
    h.play(1000);
    std::vector<RingFrame> out;
    out.reserve(1 << 20);
    const auto run_passes = [&](int passes) {
        for (int i = 0; i < passes; ++i) {
            counting = true;
            h.mixer->playing_pass();
            counting = false;
            out.clear();
            h.drain(out);
        }
    };
    run_passes(40);  // strips, delay lines and queues come into being

    allocations = releases = 0;
    run_passes(200);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(releases, 0);

    // New settings in a new snapshot reach the strips without allocating.
    p.tracks.edit(0).fx.eq.mid_gain_db = -4.0f;
    p.tracks.edit(2).gain_db = -3.0f;
    p.master_fx.limiter.ceiling_dbtp = -2.0f;
    p.mark_changed();
    h.publish(p);
    allocations = releases = 0;
    run_passes(100);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(releases, 0);
}

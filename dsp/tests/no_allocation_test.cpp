// The channel strip's `process` runs on the mixer thread and must never
// allocate. This test program counts operator new calls while a strip
// processes; the replacement forwards to malloc and free and so changes
// nothing for the other tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "quillet/dsp/channel_strip.hpp"
#include "quillet/dsp/resampler.hpp"
#include "quillet/testing/signals.hpp"
#include "signal_measures.hpp"

namespace {
thread_local bool counting = false;
thread_local long allocations = 0;

void* counted_alloc(std::size_t size) {
    if (counting)
        ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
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
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

TEST(ChannelStrip, ProcessNeverAllocates) {
    quillet::settings::TrackFxConfig c;
    c.noise_reduction.enabled = true;
    c.gate.enabled = true;
    c.eq.enabled = true;
    c.eq.high_pass_hz = 100;
    c.eq.mid_gain_db = 5;
    c.deesser.enabled = true;
    c.compressor.enabled = true;
    c.delay.enabled = true;
    c.reverb.enabled = true;
    const auto noise = quillet::testing::white_noise(48000, 0.01f, 1);
    quillet::dsp::ChannelStrip strip(48000);
    strip.noise_reduction.set_profile(quillet::dsp::test::learn_noise_profile(noise, noise));
    strip.set_params(c, 48000);
    auto l = quillet::testing::white_noise(48000, 0.5f, 2), r = l;

    counting = true;
    allocations = 0;
    for (std::size_t pos = 0; pos + 512 <= l.size(); pos += 512) {
        strip.process(std::span(l).subspan(pos, 512), std::span(r).subspan(pos, 512));
    }
    strip.set_params(c, 48000);  // unchanged settings: comparisons only
    strip.reset_signal_state();
    strip.process(l, r);
    counting = false;
    EXPECT_EQ(allocations, 0);
}

// The mixer converts every block to the device rate on its thread: once the
// output vector has grown to a block's worth, converting allocates nothing,
// whatever the block sizes and across resets (every seek).
TEST(Resampler, SteadyStateProcessNeverAllocates) {
    const auto block = quillet::testing::white_noise(2 * 512, 0.5f, 3);
    for (auto [from, to] : {std::pair{44100u, 48000u}, std::pair{48000u, 47999u}}) {
        quillet::dsp::Resampler r(2, from, to, 512, quillet::dsp::ResamplerMode::Realtime);
        std::vector<float> out;
        for (int i = 0; i < 4; ++i)
            r.process(block, out);
        counting = true;
        allocations = 0;
        for (int i = 0; i < 200; ++i) {
            r.process(std::span(block).first(2 * (100 + (i * 37) % 412)), out);
            if (i % 50 == 0)
                r.reset();
        }
        counting = false;
        EXPECT_EQ(allocations, 0) << from << " -> " << to;
    }
}

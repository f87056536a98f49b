#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "quillet/dsp/channel_strip.hpp"
#include "quillet/testing/signals.hpp"
#include "signal_measures.hpp"

using namespace quillet::dsp;
using namespace quillet::dsp::test;
using quillet::settings::TrackFxConfig;
using quillet::testing::sine;
using quillet::testing::white_noise;

namespace {

constexpr float kRate = 48000.0f;

// Every block on, with settings that make each of them act on the material.
TrackFxConfig all_on() {
    TrackFxConfig c;
    c.noise_reduction.enabled = true;
    c.gate.enabled = true;
    c.gate.threshold_db = -50;
    c.eq.enabled = true;
    c.eq.high_pass_hz = 80;
    c.eq.low_gain_db = 3;
    c.eq.mid_gain_db = -4;
    c.eq.high_gain_db = 2;
    c.eq.low_pass_hz = 16000;
    c.deesser.enabled = true;
    c.compressor.enabled = true;
    c.delay.enabled = true;
    c.reverb.enabled = true;
    return c;
}

struct Stereo {
    std::vector<float> l, r;
};

// Speech-like test material: tones, a sibilant band and background noise,
// with a pause so the gate has something to do.
Stereo material(std::size_t frames, unsigned seed) {
    Stereo s{white_noise(frames, 0.01f, seed), white_noise(frames, 0.01f, seed + 1)};
    const auto low = sine(frames, 220, kRate, 0.4), high = sine(frames, 7000, kRate, 0.2);
    for (std::size_t i = 0; i < frames; ++i) {
        const float voice = (i / 12000) % 3 == 2 ? 0.0f : low[i] + high[i];
        s.l[i] += voice;
        s.r[i] += 0.8f * voice;
    }
    return s;
}

quillet::settings::SharedNoiseProfile profile() {
    static const auto p = [] {
        const auto noise = white_noise(96000, 0.01f, 77);
        return learn_noise_profile(noise, noise);
    }();
    return p;
}

void run_strip(ChannelStrip& strip, Stereo& s, std::size_t block = 512) {
    for (std::size_t pos = 0; pos < s.l.size(); pos += block) {
        const std::size_t m = std::min(block, s.l.size() - pos);
        strip.process(std::span(s.l).subspan(pos, m), std::span(s.r).subspan(pos, m));
    }
}

ChannelStrip make_strip(const TrackFxConfig& c) {
    ChannelStrip strip(kRate);
    strip.noise_reduction.set_profile(profile());
    strip.set_params(c, kRate);
    return strip;
}

}  // namespace

TEST(ChannelStrip, DefaultsPassAudioUnchanged) {
    auto strip = make_strip(TrackFxConfig{});
    const auto in = material(20000, 1);
    auto s = in;
    run_strip(strip, s);
    EXPECT_EQ(s.l, in.l);
    EXPECT_EQ(s.r, in.r);
    EXPECT_EQ(strip.latency_frames(), 0u);
    EXPECT_EQ(strip.compressor.gain_reduction_db(), 0.0f);
    EXPECT_EQ(strip.delay.line_length(), 0u);
    EXPECT_TRUE(strip.reverb.combs_left()[0].buffer.empty());
}

// Each block switched on alone does exactly what the block does by itself,
// so the strip wires it to its own settings and every other block stays out.
// With everything on, the strip equals the blocks run in the fixed order.
TEST(ChannelStrip, EachBlockAloneAndTheWholeChain) {
    const auto full = all_on();
    using Step = std::function<void(Stereo&)>;
    struct Case {
        const char* name;
        std::function<void(TrackFxConfig&)> enable;
        std::function<Step()> reference;  // the block alone, freshly made
        std::size_t latency;
    };
    const auto block_step = [](auto block) {
        return [block](Stereo& s) mutable { block->process(s.l, s.r); };
    };
    const std::vector<Case> cases = {
        {"noise_reduction", [&](auto& c) { c.noise_reduction = full.noise_reduction; },
         [&] {
             auto nr = std::make_shared<NoiseReducer>(2048);
             nr->update(full.noise_reduction);
             nr->set_profile(profile());
             return Step(block_step(nr));
         },
         2048},
        {"gate", [&](auto& c) { c.gate = full.gate; },
         [&] { return Step(block_step(std::make_shared<NoiseGate>(kRate, full.gate))); }, 0},
        {"eq", [&](auto& c) { c.eq = full.eq; },
         [&] {
             auto eq = std::make_shared<ParametricEq>();
             eq->update(full.eq, kRate);
             return Step(block_step(eq));
         },
         0},
        {"deesser", [&](auto& c) { c.deesser = full.deesser; },
         [&] {
             auto d = std::make_shared<DeEsser>();
             d->update(full.deesser, kRate);
             return Step(block_step(d));
         },
         0},
        {"compressor", [&](auto& c) { c.compressor = full.compressor; },
         [&] { return Step(block_step(std::make_shared<Compressor>(kRate, full.compressor))); }, 0},
        {"delay", [&](auto& c) { c.delay = full.delay; },
         [&] {
             auto d = std::make_shared<StereoDelay>(kRate);
             d->update(full.delay, kRate);
             return Step(block_step(d));
         },
         0},
        {"reverb", [&](auto& c) { c.reverb = full.reverb; },
         [&] {
             auto r = std::make_shared<Reverb>(kRate);
             r->update(full.reverb, kRate);
             return Step(block_step(r));
         },
         0},
    };
    const auto in = material(60000, 3);
    std::vector<Step> chain;
    for (const auto& c : cases) {
        TrackFxConfig cfg;
        c.enable(cfg);
        auto strip = make_strip(cfg);
        EXPECT_EQ(strip.latency_frames(), c.latency) << c.name;
        auto got = in, want = in;
        run_strip(strip, got);
        auto step = c.reference();
        for (std::size_t pos = 0; pos < want.l.size(); pos += 512) {
            Stereo part{std::vector<float>(
                            want.l.begin() + static_cast<long>(pos),
                            want.l.begin() + static_cast<long>(std::min(pos + 512, want.l.size()))),
                        std::vector<float>(want.r.begin() + static_cast<long>(pos),
                                           want.r.begin() + static_cast<long>(std::min(
                                                                pos + 512, want.r.size())))};
            step(part);
            std::copy(part.l.begin(), part.l.end(), want.l.begin() + static_cast<long>(pos));
            std::copy(part.r.begin(), part.r.end(), want.r.begin() + static_cast<long>(pos));
        }
        EXPECT_NE(got.l, in.l) << c.name << " did nothing";
        EXPECT_EQ(got.l, want.l) << c.name;
        EXPECT_EQ(got.r, want.r) << c.name;
        chain.push_back(c.reference());
    }

    auto strip = make_strip(full);
    auto got = in, want = in;
    run_strip(strip, got);
    for (std::size_t pos = 0; pos < want.l.size(); pos += 512) {
        const std::size_t m = std::min<std::size_t>(512, want.l.size() - pos);
        Stereo part{std::vector<float>(want.l.begin() + static_cast<long>(pos),
                                       want.l.begin() + static_cast<long>(pos + m)),
                    std::vector<float>(want.r.begin() + static_cast<long>(pos),
                                       want.r.begin() + static_cast<long>(pos + m))};
        // The strip runs the de-esser only while enabled with more than
        // 0.05 dB of reduction; here it is.
        for (auto& step : chain)
            step(part);
        std::copy(part.l.begin(), part.l.end(), want.l.begin() + static_cast<long>(pos));
        std::copy(part.r.begin(), part.r.end(), want.r.begin() + static_cast<long>(pos));
    }
    EXPECT_EQ(got.l, want.l);
    EXPECT_EQ(got.r, want.r);
    EXPECT_EQ(strip.latency_frames(), 2048u);
    EXPECT_LT(strip.compressor.gain_reduction_db(), 0.0f);
}

TEST(ChannelStrip, OnlyTheShorterLengthIsProcessed) {
    auto strip = make_strip(all_on());
    auto in = material(3000, 5);
    auto l = in.l, r = in.r;
    r.resize(1000);
    strip.process(l, r);
    for (std::size_t i = 1000; i < l.size(); ++i)
        ASSERT_EQ(l[i], in.l[i]) << i;
}

// The de-esser is skipped at 0.05 dB of maximum reduction or less, and its
// state stays frozen; a disabled gate keeps its state for when it returns.
TEST(ChannelStrip, SkippedBlocksKeepTheirState) {
    auto c = all_on();
    c.noise_reduction.enabled = false;
    auto strip = make_strip(c);
    auto s = material(24000, 7);
    run_strip(strip, s);
    const float gate_env = strip.gate.envelope_db(), gate_gain = strip.gate.gain();
    const float deess_env = strip.deesser.envelope_db();

    c.gate.enabled = false;
    c.deesser.max_reduction_db = 0.05f;
    strip.set_params(c, kRate);
    auto quiet = material(24000, 8);
    run_strip(strip, quiet);
    EXPECT_EQ(strip.gate.envelope_db(), gate_env);
    EXPECT_EQ(strip.gate.gain(), gate_gain);
    EXPECT_EQ(strip.deesser.envelope_db(), deess_env);
}

// Unchanged settings and a rate within 0.1 Hz recompute nothing; 0.1 Hz or
// more recomputes the gate, EQ, de-esser and compressor.
TEST(ChannelStrip, SetParamsSkipsWhenNothingChanged) {
    const auto c = all_on();
    auto strip = make_strip(c);
    strip.set_params(c, kRate + 0.05f);
    EXPECT_EQ(strip.gate.rate(), kRate);
    EXPECT_EQ(strip.eq.rate(), kRate);
    EXPECT_EQ(strip.deesser.rate(), kRate);
    EXPECT_EQ(strip.compressor.rate(), kRate);
    strip.set_params(c, kRate + 0.1f);
    EXPECT_EQ(strip.gate.rate(), kRate + 0.1f);
    EXPECT_EQ(strip.eq.rate(), kRate + 0.1f);
    EXPECT_EQ(strip.deesser.rate(), kRate + 0.1f);
    EXPECT_EQ(strip.compressor.rate(), kRate + 0.1f);
    // Rates below 8000 Hz count as 8000.
    ChannelStrip low(100.0f);
    low.set_params(c, 100.0f);
    EXPECT_EQ(low.gate.rate(), 8000.0f);
    EXPECT_EQ(low.eq.rate(), 8000.0f);
    EXPECT_EQ(low.delay.line_length(), 16800u);
}

// What playback asks of a strip after a seek: nothing of the audio before it
// may be heard. A used strip, once reset, behaves exactly like a new one with
// the same settings; the gate starts closed.
TEST(ChannelStrip, SignalStateResetForgetsThePast) {
    auto c = all_on();
    c.gate.enabled = false;
    auto used = make_strip(c);
    auto before = material(48000, 11);
    run_strip(used, before);
    used.reset_signal_state();
    EXPECT_EQ(used.compressor.gain_reduction_db(), 0.0f);
    EXPECT_EQ(used.compressor.envelope_db(), -120.0f);

    auto fresh = make_strip(c);
    const auto in = material(48000, 12);
    auto a = in, b = in;
    run_strip(used, a);
    run_strip(fresh, b);
    EXPECT_EQ(a.l, b.l);
    EXPECT_EQ(a.r, b.r);

    // Settings and coefficients stay; the enabled gate restarts closed.
    auto with_gate = make_strip(all_on());
    auto s = material(20000, 13);
    run_strip(with_gate, s);
    const float attack = with_gate.gate.attack_coef();
    with_gate.reset_signal_state();
    EXPECT_FALSE(with_gate.gate.is_open());
    EXPECT_EQ(with_gate.gate.gain(), with_gate.gate.range_gain());
    EXPECT_EQ(with_gate.gate.attack_coef(), attack);
    EXPECT_EQ(with_gate.eq.bands()[0].b0, fresh.eq.bands()[0].b0);
    EXPECT_EQ(with_gate.delay.line_length(), 100800u);
}

// Bad samples pass as bad samples (or silence) and leave nothing behind: the
// output afterwards is finite and settles back onto that of clean input.
TEST(ChannelStrip, RecoversFromNonFiniteInput) {
    for (bool noise_reduction : {false, true}) {
        auto c = all_on();
        c.noise_reduction.enabled = noise_reduction;
        auto bad_strip = make_strip(c), clean_strip = make_strip(c);
        auto bad = material(5 * 48000, 21), clean = bad;
        for (std::size_t i = 10000; i < 10010; ++i) {
            bad.l[i] = i % 2 ? NAN : INFINITY;
            bad.r[i] = i % 3 ? -INFINITY : NAN;
            clean.l[i] = clean.r[i] = 0.0f;
        }
        run_strip(bad_strip, bad);
        run_strip(clean_strip, clean);
        for (std::size_t i = 10010 + 2048; i < bad.l.size(); ++i) {
            ASSERT_TRUE(std::isfinite(bad.l[i]) && std::isfinite(bad.r[i])) << i;
        }
        const auto last = [](const std::vector<float>& v) {
            return std::span(v).subspan(v.size() - 48000);
        };
        EXPECT_NEAR(db(rms(last(bad.l)) / rms(last(clean.l))), 0.0, 0.05) << noise_reduction;
        EXPECT_NEAR(db(rms(last(bad.r)) / rms(last(clean.r))), 0.0, 0.05) << noise_reduction;
    }
}

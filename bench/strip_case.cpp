// quillet-bench strip: one stereo track at 48 kHz in 512-frame blocks through
// the channel strip with every block enabled, and through each block alone.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "bench_case.hpp"
#include "quillet/dsp/channel_strip.hpp"
#include "quillet/dsp/fft.hpp"

namespace {

using namespace quillet;
constexpr float kRate = 48000.0f;
constexpr std::size_t kBlock = 512;

settings::TrackFxConfig all_on() {
    settings::TrackFxConfig c;
    c.noise_reduction.enabled = true;
    c.gate.enabled = true;
    c.gate.threshold_db = -60.0f;
    c.eq.enabled = true;
    c.eq.high_pass_hz = 80.0f;
    c.eq.low_gain_db = 3.0f;
    c.eq.mid_gain_db = -4.0f;
    c.eq.high_gain_db = 2.0f;
    c.eq.low_pass_hz = 16000.0f;
    c.deesser.enabled = true;
    c.compressor.enabled = true;
    c.delay.enabled = true;
    c.reverb.enabled = true;
    return c;
}

// Test material: a tone over white noise, speech-like level.
std::vector<float> material(std::size_t frames, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-0.02f, 0.02f);
    std::vector<float> v(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        v[i] =
            0.3f * std::sin(2.0f * 3.14159265f * 440.0f * static_cast<float>(i) / kRate) + d(rng);
    }
    return v;
}

// The profile of the noise alone, learned the way the project learns it:
// 2048-point Hann frames at hop 1024, lower 75th percentile per bin.
settings::SharedNoiseProfile learn_profile(const std::vector<float>& noise) {
    const std::size_t n = 2048;
    auto plan = dsp::FftPlan::get(dsp::FftKind::ComplexForward, n);
    dsp::FftBuffer<dsp::Complex> buf(n);
    std::vector<std::vector<float>> mags(n / 2 + 1);
    for (std::size_t off = 0;; off += 1024) {
        for (std::size_t j = 0; j < n; ++j) {
            const double w =
                0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * static_cast<double>(j) / n));
            const float x = off + j < noise.size() ? noise[off + j] : 0.0f;
            buf[j] = dsp::Complex(static_cast<float>(w * x), 0.0f);
        }
        plan.execute(buf.data());
        for (std::size_t b = 0; b <= n / 2; ++b)
            mags[b].push_back(std::abs(buf[b]));
        if (off + n >= noise.size())
            break;
    }
    auto p = std::make_shared<settings::NoiseProfile>();
    p->fft_size = n;
    p->sample_rate = 48000;
    for (auto& m : mags) {
        std::sort(m.begin(), m.end());
        p->bin_floor.push_back(m[3 * (m.size() - 1) / 4]);
    }
    return p;
}

int run(const std::vector<std::string>& args) {
    const double seconds = args.empty() ? 20.0 : std::stod(args[0]);
    const auto frames = static_cast<std::size_t>(seconds * kRate) / kBlock * kBlock;
    const auto left_in = material(frames, 1), right_in = material(frames, 2);
    std::vector<float> noise(48000);
    {
        std::mt19937 rng(9);
        std::uniform_real_distribution<float> d(-0.02f, 0.02f);
        for (auto& s : noise)
            s = d(rng);
    }
    const auto profile = learn_profile(noise);
    std::vector<float> l(kBlock), r(kBlock);

    // The strip is built and warmed up outside the timing (its buffers are
    // made once; page faults are not what is measured), then runs the whole
    // material in blocks.
    const auto time_config = [&](const settings::TrackFxConfig& cfg) {
        dsp::ChannelStrip strip(kRate);
        strip.noise_reduction.set_profile(profile);
        strip.set_params(cfg, kRate);
        const auto pass = [&] {
            for (std::size_t pos = 0; pos < frames; pos += kBlock) {
                std::copy_n(left_in.begin() + static_cast<std::ptrdiff_t>(pos), kBlock, l.begin());
                std::copy_n(right_in.begin() + static_cast<std::ptrdiff_t>(pos), kBlock, r.begin());
                strip.process(l, r);
            }
        };
        pass();
        const double s = bench::best_seconds(3, pass);
        return static_cast<double>(frames) / kRate / s;
    };

    const auto full = all_on();
    struct Alone {
        const char* name;
        void (*enable)(settings::TrackFxConfig&, const settings::TrackFxConfig&);
    };
    const Alone blocks[] = {
        {"noise_reduction", [](auto& c, const auto& f) { c.noise_reduction = f.noise_reduction; }},
        {"gate", [](auto& c, const auto& f) { c.gate = f.gate; }},
        {"eq", [](auto& c, const auto& f) { c.eq = f.eq; }},
        {"deesser", [](auto& c, const auto& f) { c.deesser = f.deesser; }},
        {"compressor", [](auto& c, const auto& f) { c.compressor = f.compressor; }},
        {"delay", [](auto& c, const auto& f) { c.delay = f.delay; }},
        {"reverb", [](auto& c, const auto& f) { c.reverb = f.reverb; }},
    };
    // Baselines: what a direct port spends on its two costliest habits, per
    // second of audio: four 2048-point transforms per 512 frames (left and
    // right apart, forward and inverse) instead of two, and five scalar
    // log10/pow calls per frame (gate, de-esser, compressor) inside the
    // detectors' recursions instead of batched conversions.
    {
        const auto plan_f = dsp::FftPlan::get(dsp::FftKind::ComplexForward, 2048);
        const auto plan_i = dsp::FftPlan::get(dsp::FftKind::ComplexInverse, 2048);
        dsp::FftBuffer<dsp::Complex> a(2048), b(2048);
        for (std::size_t i = 0; i < 2048; ++i)
            a[i] = b[i] = dsp::Complex(left_in[i], 0.0f);
        const double s = bench::best_seconds(3, [&] {
            for (std::size_t pos = 0; pos < frames; pos += kBlock) {
                plan_f.execute(a.data());
                plan_f.execute(b.data());
                plan_i.execute(a.data());
                plan_i.execute(b.data());
                const float k = 1.0f / 2048.0f;
                a[0] *= k;
                b[0] *= k;
            }
        });
        bench::print_figure("baseline_four_transforms", static_cast<double>(frames) / kRate / s,
                            "x_realtime");
        float env = -120.0f, sink = 0.0f;
        const double t = bench::best_seconds(3, [&] {
            for (std::size_t i = 0; i < frames; ++i) {
                const float x = std::fabs(left_in[i]) + 1e-3f;
                for (int k = 0; k < 3; ++k)
                    env = 0.9f * env + 0.1f * 20.0f * std::log10(x + 1e-4f * k);
                sink += std::pow(10.0f, env * 0.05f) + std::pow(10.0f, -env * 0.01f);
            }
        });
        bench::print_figure("baseline_scalar_log_pow", static_cast<double>(frames) / kRate / t,
                            "x_realtime");
        if (sink == 12345.0f)
            fmt::print("\n");  // keeps the loop
    }
    for (const auto& b : blocks) {
        settings::TrackFxConfig c;
        b.enable(c, full);
        bench::print_figure(b.name, time_config(c), "x_realtime");
    }
    const double strip = time_config(full);
    bench::print_figure("full_strip", strip, "x_realtime");
    bench::print_result(strip, "x_realtime");
    return 0;
}

}  // namespace

QUILLET_BENCH_CASE("strip", "channel strip, 48 kHz stereo, 512-frame blocks: x real time", run);

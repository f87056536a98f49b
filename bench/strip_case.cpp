// quillet-bench strip: one stereo track at 48 kHz in 512-frame blocks through
// the channel strip with every block enabled, and through each block alone.
#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "bench_case.hpp"
#include "quillet/dsp/channel_strip.hpp"
#include "quillet/dsp/fft.hpp"
#include "strip_project.hpp"

namespace {

using namespace quillet;
constexpr float kRate = static_cast<float>(bench::kStripRate);
constexpr std::size_t kBlock = bench::kStripBlock;

int run(const std::vector<std::string>& args) {
    const double seconds = args.empty() ? 20.0 : std::stod(args[0]);
    const auto frames = static_cast<std::size_t>(seconds * kRate) / kBlock * kBlock;
    // The strip of the live-mix cases' tracks: their material (a noise floor,
    // then a tone over it), every block on, and the noise profile the project
    // learned from the floor.
    const core::Project project = bench::make_strip_project(1, frames);
    const core::Track& track = project.tracks.front();
    const std::span<const float> samples = track.clips.front().asset->samples();
    std::vector<float> left_in(frames), right_in(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        left_in[i] = samples[2 * i];
        right_in[i] = samples[2 * i + 1];
    }
    const settings::SharedNoiseProfile profile = project.noise_profile;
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

    const settings::TrackFxConfig full = track.fx;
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

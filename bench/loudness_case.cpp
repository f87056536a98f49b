// loudness: ten minutes of stereo 48 kHz programme material through
// analyze_loudness against libebur128's gated loudness with sample peak, and
// through the master bus (limiter on, 6 dB of drive) against libebur128's
// true-peak pass over the same buffer. One thread each.
#include <ebur128.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bench_case.hpp"
#include "quillet/dsp/loudness.hpp"
#include "quillet/dsp/master_bus.hpp"

namespace {

using namespace quillet;

// Used both as the sample rate handed to libebur128 and the master bus and as the unit of time in
// make_programme, where one section is kRate * 7 frames, or 7 seconds.
constexpr std::uint32_t kRate = 48000;

// Music-like material: a few tones over noise, with the level moving between
// quiet and loud sections every few seconds (so gating has work to do and the
// limiter both acts and releases).
void make_programme(std::size_t frames, std::vector<float>& left, std::vector<float>& right) {
    left.resize(frames);
    right.resize(frames);
    // A fixed xorshift32 seed, so every run gets the same noise; the seed must be nonzero, because
    // xorshift stays at zero forever once it reaches it.
    std::uint32_t seed = 0x9e3779b9u;
    auto noise = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        // Maps the 32-bit state onto [-1, 1): a state of 0 gives -1, and a state of 2^31 gives 0.
        return static_cast<float>(seed) * (2.0f / 4294967296.0f) - 1.0f;
    };
    // Phase step per sample for the 110, 1250 and 7300 Hz tones.
    const double w1 = 2.0 * M_PI * 110.0 / kRate, w2 = 2.0 * M_PI * 1250.0 / kRate,
                 w3 = 2.0 * M_PI * 7300.0 / kRate;
    for (std::size_t i = 0; i < frames; ++i) {
        // Sections cycle quiet, loud, louder at levels 0.05, 0.5 and 0.75. For example, frame
        // 400,000 falls in section 1, so its level is 0.5.
        const std::size_t section = i / (kRate * 7);
        const float level = section % 3 == 0 ? 0.05f : (section % 3 == 1 ? 0.5f : 0.75f);
        const double t = static_cast<double>(i);
        // Tone amplitudes sum to at most 0.95. At level 0.75 the left channel stays within (0.95 +
        // 0.3) × 0.75 = 0.9375, and the right within (0.76 + 0.35) × 0.75 ≈ 0.83.
        const float tones = static_cast<float>(0.5 * std::sin(w1 * t) + 0.3 * std::sin(w2 * t) +
                                               0.15 * std::sin(w3 * t));
        left[i] = level * (tones + 0.3f * noise());
        right[i] = level * (0.8f * tones + 0.35f * noise());
    }
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

int run_loudness(const std::vector<std::string>& args) {
    // The optional argument is in minutes: 10 minutes gives 10 × 60 × 48,000 = 28,800,000 frames.
    const double minutes = args.empty() ? 10.0 : std::stod(args[0]);
    const auto frames = static_cast<std::size_t>(minutes * 60.0 * kRate);
    std::vector<float> left, right;
    make_programme(frames, left, right);
    // libebur128 takes interleaved frames, while analyze_loudness takes separate channels. Both
    // layouts are built before any timing, so neither side pays for conversion.
    std::vector<float> interleaved(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        interleaved[2 * i] = left[i];
        interleaved[2 * i + 1] = right[i];
    }
    constexpr int kRepeats = 3;

    // Loudness: each side gets the buffer in its own layout, prepared beforehand.
    dsp::LoudnessReport ours{};
    const double t_ours =
        bench::best_seconds(kRepeats, [&] { ours = dsp::analyze_loudness(left, right, kRate); });
    double oracle_lufs = 0.0, oracle_peak = 0.0;
    const double t_ebur = bench::best_seconds(kRepeats, [&] {
        // The state is created and destroyed inside the timed lambda, so each repeat starts fresh
        // and t_ebur includes setup and teardown.
        ebur128_state* st = ebur128_init(2, kRate, EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK);
        ebur128_add_frames_float(st, interleaved.data(), frames);
        ebur128_loudness_global(st, &oracle_lufs);
        double pl = 0.0, pr = 0.0;
        ebur128_sample_peak(st, 0, &pl);
        ebur128_sample_peak(st, 1, &pr);
        oracle_peak = std::max(pl, pr);
        ebur128_destroy(&st);
    });

    // Master bus in the mixer's 512-frame blocks; the copy of the input is
    // made outside the timed span.
    settings::MasterBusConfig cfg;
    cfg.limiter.enabled = true;
    cfg.limiter.input_drive_db = 6.0f;
    std::vector<float> bus_l, bus_r;
    double t_bus = 1e300;
    float limiter_gr = 0.0f, bus_tp = -120.0f;
    // Timed by hand rather than with best_seconds, so that copying the input and building the bus
    // stay outside the measured span.
    for (int rep = 0; rep < kRepeats; ++rep) {
        bus_l = left;
        bus_r = right;
        dsp::MasterBus bus(static_cast<float>(kRate));
        bus.update(cfg, static_cast<float>(kRate));
        float min_gr = 0.0f, max_tp = -120.0f;
        const auto t0 = std::chrono::steady_clock::now();
        // With 10 minutes, 28,800,000 is exactly 56,250 blocks of 512. For other lengths, the last
        // block is shortened to frames - at.
        for (std::size_t at = 0; at < frames; at += 512) {
            const std::size_t n = std::min<std::size_t>(512, frames - at);
            std::span<float> l(bus_l.data() + at, n), r(bus_r.data() + at, n);
            bus.eq.process(l, r);
            bus.compressor.process(l, r);
            bus.limiter.process(l, r);
            // Keeps the lowest per-block gain-reduction reading, starting from 0, and the highest
            // output true peak, starting from -120.
            min_gr = std::min(min_gr, bus.limiter.gain_reduction_db());
            max_tp = std::max(max_tp, bus.limiter.output_true_peak_db());
        }
        t_bus = std::min(t_bus, seconds_since(t0));
        // Only the readings from the final repeat are reported.
        limiter_gr = min_gr;
        bus_tp = max_tp;
    }
    double oracle_tp = 0.0;
    const double t_tp = bench::best_seconds(kRepeats, [&] {
        // True peak is measured on the unprocessed input, giving a timing baseline and the input
        // figure printed beside the limiter's output peak.
        ebur128_state* st = ebur128_init(2, kRate, EBUR128_MODE_TRUE_PEAK);
        ebur128_add_frames_float(st, interleaved.data(), frames);
        double tl = 0.0, tr = 0.0;
        ebur128_true_peak(st, 0, &tl);
        ebur128_true_peak(st, 1, &tr);
        oracle_tp = std::max(tl, tr);
        ebur128_destroy(&st);
    });

    bench::print_figure("minutes", minutes, "min");
    bench::print_figure("analyze_loudness", t_ours, "s");
    bench::print_figure("libebur128_integrated_and_peak", t_ebur, "s");
    bench::print_figure("loudness_ratio", t_ours / t_ebur, "x (goal <= 0.5)");
    bench::print_figure("integrated_ours", ours.integrated_lufs, "LUFS");
    bench::print_figure("integrated_libebur128", oracle_lufs, "LUFS");
    bench::print_figure("peak_ours", ours.peak_dbfs, "dBFS");
    // Converts the linear peak to dBFS; a silent buffer would give negative infinity here.
    bench::print_figure("peak_libebur128", 20.0 * std::log10(oracle_peak), "dBFS");
    bench::print_figure("master_bus", t_bus, "s");
    bench::print_figure("libebur128_true_peak", t_tp, "s");
    bench::print_figure("master_bus_ratio", t_bus / t_tp, "x (goal <= 1.0)");
    bench::print_figure("input_true_peak_libebur128", 20.0 * std::log10(oracle_tp), "dBTP");
    bench::print_figure("limiter_max_reduction", limiter_gr, "dB");
    bench::print_figure("limiter_output_true_peak", bus_tp, "dBTP");
    // Doubling the loudness ratio puts both goals at 1.0. For example, a loudness ratio of 0.4
    // becomes 0.8, and with a bus ratio of 0.9 the result is 0.9.
    bench::print_result(std::max(t_ours / t_ebur * 2.0, t_bus / t_tp),
                        "x of goal (worse of loudness ratio / 0.5 and master bus ratio / 1.0)");
    return 0;
}

QUILLET_BENCH_CASE("loudness",
                   "analyze_loudness and the master bus vs libebur128 on 10 minutes of stereo",
                   run_loudness);

}  // namespace

// quillet-bench resample realtime|offline: ten minutes of stereo from 44.1 to
// 48 kHz through our Resampler in that mode and through libsoxr at its HQ
// setting, both on one thread, fed the same blocks of the same signal. The
// result is our time over libsoxr's.
#include <soxr.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "bench_case.hpp"
#include "quillet/dsp/resampler.hpp"

namespace {

using quillet::bench::best_seconds;
using quillet::bench::print_figure;
using quillet::bench::print_result;
using quillet::dsp::Resampler;
using quillet::dsp::ResamplerMode;

// Input rate; the signal's frequencies and frame count are in terms of it.
constexpr std::uint32_t kFrom = 44100;
constexpr std::uint32_t kTo = 48000;
// Ten minutes of input, so 600 × 44100 = 26,460,000 frames.
constexpr double kSeconds = 600.0;

// Interleaved stereo: two sines per channel plus uniform noise of ±0.05 from a fixed seed, so
// every run and both resamplers get identical input.
std::vector<float> program_signal(std::size_t frames) {
    std::vector<float> v(frames * 2);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    // Radians per sample for one hertz at 44.1 kHz.
    constexpr double k = 2.0 * std::numbers::pi / kFrom;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i);
        v[2 * i] =
            static_cast<float>(0.3 * std::sin(k * 220.0 * t) + 0.1 * std::sin(k * 3520.0 * t)) +
            noise(rng);
        v[2 * i + 1] =
            static_cast<float>(0.3 * std::sin(k * 330.0 * t) + 0.1 * std::sin(k * 15000.0 * t)) +
            noise(rng);
    }
    return v;
}

int run(const std::vector<std::string>& args) {
    // Exactly one argument naming the mode; anything else prints usage and returns 2.
    if (args.size() != 1 || (args[0] != "realtime" && args[0] != "offline")) {
        fmt::print("usage: quillet-bench resample realtime|offline\n");
        return 2;
    }
    const bool realtime = args[0] == "realtime";
    // The mixer converts 512-frame blocks; an import hands over decoded
    // packets of a few thousand frames.
    const std::size_t block = realtime ? 512 : 4096;
    const ResamplerMode mode = realtime ? ResamplerMode::Realtime : ResamplerMode::Offline;
    const std::size_t frames = static_cast<std::size_t>(kSeconds * kFrom);
    const std::vector<float> in = program_signal(frames);

    std::size_t ours_frames = 0;
    const double ours = best_seconds(3, [&] {
        // Built inside the timed lambda, so its setup is counted in each repeat.
        Resampler r(2, kFrom, kTo, realtime ? 512 : 1024, mode);
        std::vector<float> out;
        std::size_t produced = 0;
        // pos counts floats, two per frame; the last block may be shorter.
        for (std::size_t pos = 0; pos < in.size(); pos += block * 2) {
            const std::size_t n = std::min(block * 2, in.size() - pos);
            r.process(std::span<const float>(in.data() + pos, n), out);
            // out is refilled by each call, so its frames are added before the next call.
            produced += out.size() / 2;
        }
        // The frames still held are drained once at the end and counted with the rest.
        r.flush(out);
        ours_frames = produced + out.size() / 2;
    });

    std::size_t soxr_frames = 0;
    const double baseline = best_seconds(3, [&] {
        // Interleaved float in and out, HQ quality, one thread, matching the one-thread run of our
        // resampler.
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, 0);
        const soxr_runtime_spec_t rt = soxr_runtime_spec(1);
        soxr_error_t err = nullptr;
        soxr_t s = soxr_create(kFrom, kTo, 2, &err, &io, &q, &rt);
        // Room for block * 2 + 2048 frames per call, above the roughly 1.09 output frames per
        // input frame.
        std::vector<float> out(block * 4 + 4096);
        std::size_t produced = 0;
        for (std::size_t pos = 0; pos < in.size(); pos += block * 2) {
            // soxr counts in frames, so the float count is halved.
            const std::size_t n = std::min(block * 2, in.size() - pos) / 2;
            std::size_t used = 0, done = 0;
            soxr_process(s, in.data() + pos, n, &used, out.data(), out.size() / 2, &done);
            produced += done;
        }
        std::size_t done = 0;
        // Input-less calls drain soxr's remaining output until one produces no frames.
        do {
            soxr_process(s, nullptr, 0, nullptr, out.data(), out.size() / 2, &done);
            produced += done;
        } while (done > 0);
        soxr_delete(s);
        soxr_frames = produced;
    });

    print_figure("ours", ours, "s");
    print_figure("ours_realtime_factor", kSeconds / ours, "x");
    print_figure("ours_frames", static_cast<double>(ours_frames), "frames");
    print_figure("soxr_hq", baseline, "s");
    print_figure("soxr_frames", static_cast<double>(soxr_frames), "frames");
    // Above 1 our resampler is slower, e.g. 3 s against 2 s gives 1.5.
    print_result(ours / baseline, "ratio");
    return 0;
}

}  // namespace

QUILLET_BENCH_CASE("resample", "44.1 -> 48 kHz, 10 min stereo, realtime|offline vs libsoxr HQ",
                   run);

// quillet-bench stretch: time stretch of a ten-minute stereo selection at
// 48 kHz (a tempo change runs on the interface thread). Prints how many times
// faster than real time it runs; the result is the slower of a lengthening
// (0.8) and a shortening (1.25) stretch.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "bench_case.hpp"
#include "quillet/dsp/time_pitch.hpp"

namespace {

using quillet::bench::best_seconds;
using quillet::bench::print_figure;
using quillet::bench::print_result;

constexpr std::uint32_t kRate = 48000;
constexpr double kSeconds = 600.0;

int run(const std::vector<std::string>&) {
    const std::size_t n = static_cast<std::size_t>(kSeconds * kRate);
    std::vector<float> left(n), right(n);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    constexpr double k = 2.0 * std::numbers::pi / kRate;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i);
        // A chord whose notes change every half second, over a little noise.
        const double step = std::floor(t / (kRate / 2));
        const double f0 = 110.0 * std::pow(2.0, std::fmod(step * 5.0, 24.0) / 12.0);
        left[i] = static_cast<float>(0.3 * std::sin(k * f0 * t) + 0.1 * std::sin(k * 3 * f0 * t)) +
                  noise(rng);
        right[i] = static_cast<float>(0.3 * std::sin(k * 1.5 * f0 * t)) + noise(rng);
    }
    double slowest = 1e300;
    for (float factor : {0.8f, 1.25f}) {
        std::size_t frames = 0;
        const double s = best_seconds(2, [&] {
            frames = quillet::dsp::time_stretch(left, right, kRate, factor).left.size();
        });
        const double x = kSeconds / s;
        print_figure(factor < 1 ? "stretch_0.8_seconds" : "stretch_1.25_seconds", s, "s");
        print_figure(factor < 1 ? "stretch_0.8_realtime" : "stretch_1.25_realtime", x, "x");
        print_figure("output_frames", static_cast<double>(frames), "frames");
        slowest = std::min(slowest, x);
    }
    print_result(slowest, "x realtime");
    return 0;
}

}  // namespace

QUILLET_BENCH_CASE("stretch", "time stretch of 10 min stereo at 48 kHz, x real time", run);

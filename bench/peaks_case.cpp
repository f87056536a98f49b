// peaks: building the peak pyramid of a 60-minute stereo 48 kHz asset, against a
// plain vectorised sum over the same mapped samples, both on 2 threads.
#include <atomic>
#include <cmath>
#include <vector>

#include "bench_case.hpp"
#include "quillet/base/worker_pool.hpp"
#include "quillet/core/asset.hpp"
#include "quillet/core/peak_pyramid.hpp"

namespace {

using namespace quillet;

// The baseline: a plain sum of the samples, vectorised as the pyramid's
// level-0 pass is (sixteen float lanes, cloned for AVX2), so that it runs at
// the speed of memory and not at the speed of converting floats to doubles.
__attribute__((target_clones("avx2", "default"))) double plain_sum(const float* data,
                                                                   std::size_t n) {
    // Sixteen float partial sums: lane l adds every sixteenth sample starting at l, and the lanes
    // are folded into the double total only at the end.
    constexpr std::size_t kLanes = 16;
    float lanes[kLanes] = {};
    // The largest multiple of 16 not above n; for n = 37, whole is 32 and the five tail samples
    // are added one by one in double below.
    const std::size_t whole = n - n % kLanes;
    for (std::size_t i = 0; i < whole; i += kLanes) {
#pragma omp simd
        for (std::size_t l = 0; l < kLanes; ++l)
            lanes[l] += data[i + l];
    }
    double s = 0;
    for (std::size_t i = whole; i < n; ++i)
        s += data[i];
    for (float l : lanes)
        s += l;
    return s;
}

int run_peaks(const std::vector<std::string>& args) {
    const double minutes = args.empty() ? 60.0 : std::stod(args[0]);
    constexpr std::uint32_t kRate = 48000;
    // For the default 60 minutes: 60 * 60 * 48000 = 172,800,000 frames.
    const auto frames = static_cast<std::uint64_t>(minutes * 60.0 * kRate);

    auto writer = core::SampleFileWriter::create();
    if (!writer) {
        fmt::print(stderr, "{}\n", writer.error().display());
        return 1;
    }
    // Room for 65536 interleaved stereo frames; the last chunk may be shorter, so only its n * 2
    // floats are written.
    std::vector<float> block(2 * 65536);
    for (std::uint64_t first = 0; first < frames; first += 65536) {
        const std::uint64_t n = std::min<std::uint64_t>(65536, frames - first);
        for (std::uint64_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(first + i) / kRate;
            block[2 * i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 440 * t));
            block[2 * i + 1] = static_cast<float>(0.25 * std::sin(2 * M_PI * 660 * t));
        }
        if (!writer->write(std::span<const float>(block.data(), n * 2)))
            return 1;
    }
    auto file = std::move(*writer).finish();
    if (!file)
        return 1;
    auto asset =
        core::Asset::from_temp_file("bench", std::nullopt, kRate, 2, frames, std::move(*file));
    if (!asset)
        return 1;
    const auto samples = (*asset)->samples();
    const double gigabytes = static_cast<double>(samples.size_bytes()) / 1e9;

    constexpr int kThreads = 2;
    // sink and levels take in each pass's result and are printed as the checksum, so neither
    // pass's work goes unused.
    double sink = 0;
    const double t_sum = bench::best_seconds(3, [&] {
        base::run_with_thread_limit(kThreads, [&] {
            std::atomic<double> total{0};
            base::parallel_for_chunks(
                samples.size() / 32768 + 1, 1, [&](std::size_t b, std::size_t e) {
                    const std::size_t from = b * 32768;
                    const std::size_t to = std::min(samples.size(), e * 32768);
                    total += plain_sum(samples.data() + from, to - from);
                });
            sink += total.load();
        });
    });
    std::size_t levels = 0;
    const double t_pyramid = bench::best_seconds(3, [&] {
        base::run_with_thread_limit(
            kThreads, [&] { levels += core::build_peak_pyramid(samples, 2).levels.size(); });
    });
    bench::print_figure("asset_gigabytes", gigabytes, "GB");
    bench::print_figure("threads", kThreads, "");
    bench::print_figure("plain_sum_speed", gigabytes / t_sum, "GB/s");
    bench::print_figure("pyramid_speed", gigabytes / t_pyramid, "GB/s");
    bench::print_figure("checksum", sink + static_cast<double>(levels), "");
    // Pyramid speed over plain-sum speed; below 1 when the pyramid is slower.
    bench::print_result(t_sum / t_pyramid, "ratio (pyramid / plain sum speed)");
    return 0;
}

QUILLET_BENCH_CASE("peaks", "peak pyramid of a 60-minute stereo asset vs a plain sum (2 threads)",
                   run_peaks);

}  // namespace

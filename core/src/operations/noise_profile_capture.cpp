// Learning the background-noise spectrum of the selection for the noise
// reducers: the lower 75th percentile of each bin's magnitude over
// half-overlapping Hann-windowed 2048-point frames of the plain mix.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "mix/analysis_mix.hpp"
#include "quillet/core/project.hpp"
#include "quillet/dsp/fft.hpp"

namespace quillet::core {
namespace {

constexpr std::size_t kProfileFftSize = 2048;
constexpr std::size_t kProfileHop = kProfileFftSize / 2;
constexpr std::size_t kProfileBins = kProfileFftSize / 2 + 1;
constexpr std::uint64_t kMaxCaptureSeconds = 15;
constexpr std::uint64_t kMinCaptureFrames = 1024;

}  // namespace

CoreResult<settings::SharedNoiseProfile> Project::capture_noise_profile() {
    if (!selection || !selection->valid())
        return tl::unexpected(CoreError::invalid_edit("Hãy bôi đen một vùng nhiễu trước!")
                                  .with_cause(CoreErrorCause::NoNoiseSelection));
    const std::uint64_t start = selection->start;
    const std::size_t o = static_cast<std::size_t>(
        std::min(selection->end - start, kMaxCaptureSeconds * sample_rate));
    if (o < kMinCaptureFrames)
        return tl::unexpected(CoreError::invalid_edit("Vùng chọn quá ngắn (cần tối thiểu ~25ms)")
                                  .with_cause(CoreErrorCause::SelectionTooShort));

    // The mix becomes the mono signal in place: left holds (left + right) / 2.
    std::vector<float> left(o), right(o);
    {
        const std::vector<const Track*> in_mix = plain_mix_tracks(tracks, selection->track_id);
        std::vector<float> scratch_left(in_mix.size() > 1 ? o : 0);
        std::vector<float> scratch_right(scratch_left.size());
        render_plain_mix(in_mix, start, left, right, scratch_left, scratch_right);
    }
    std::vector<float>& mono = left;
    for (std::size_t k = 0; k < o; ++k)
        mono[k] = (left[k] + right[k]) * 0.5f;
    right = {};

    std::vector<float> window(kProfileFftSize);
    for (std::size_t j = 0; j < kProfileFftSize; ++j) {
        window[j] = static_cast<float>(
            0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * static_cast<double>(j) /
                                  static_cast<double>(kProfileFftSize))));
    }
    // Frames at 0, 1024, 2048, ... up to the first one that reaches the end.
    const std::size_t frames =
        o <= kProfileFftSize ? 1 : 1 + (o - kProfileFftSize + kProfileHop - 1) / kProfileHop;
    // Bin-major, so each bin's values are contiguous for the percentile.
    std::vector<float> magnitudes(kProfileBins * frames);
    const dsp::FftPlan plan = dsp::FftPlan::get(dsp::FftKind::ComplexForward, kProfileFftSize);
    dsp::FftBuffer<dsp::Complex> spectrum(kProfileFftSize);
    for (std::size_t f = 0; f < frames; ++f) {
        const std::size_t off = f * kProfileHop;
        const std::size_t have = std::min(kProfileFftSize, o - off);
        for (std::size_t j = 0; j < have; ++j)
            spectrum[j] = dsp::Complex(window[j] * mono[off + j], 0.0f);
        for (std::size_t j = have; j < kProfileFftSize; ++j)
            spectrum[j] = dsp::Complex(0.0f, 0.0f);
        plan.execute(spectrum.data());
        for (std::size_t b = 0; b < kProfileBins; ++b)
            magnitudes[b * frames + f] = std::abs(spectrum[b]);
    }

    auto profile = std::make_shared<settings::NoiseProfile>();
    profile->fft_size = kProfileFftSize;
    profile->sample_rate = sample_rate;
    profile->bin_floor.resize(kProfileBins);
    const std::size_t rank = 3 * (frames - 1) / 4;
    for (std::size_t b = 0; b < kProfileBins; ++b) {
        const auto first = magnitudes.begin() + static_cast<std::ptrdiff_t>(b * frames);
        const auto nth = first + static_cast<std::ptrdiff_t>(rank);
        // NaN (from a damaged sample file) ranks above every number, so the
        // order stays a strict weak ordering.
        std::nth_element(
            first, nth, first + static_cast<std::ptrdiff_t>(frames),
            [](float x, float y) { return x < y || (std::isnan(y) && !std::isnan(x)); });
        profile->bin_floor[b] = *nth;
    }
    noise_profile = std::move(profile);
    mark_changed();
    return noise_profile;
}

}  // namespace quillet::core

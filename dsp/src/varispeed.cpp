// Varispeed: the audio is treated as if it had been recorded at speed × rate
// and is converted back to the rate, so its duration shrinks by the speed and
// its pitch rises by it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "large_buffer.hpp"
#include "quillet/dsp/resampler.hpp"
#include "quillet/dsp/time_pitch.hpp"
#include "time_pitch_common.hpp"

namespace quillet::dsp {

StereoSamples varispeed(std::span<const float> left, std::span<const float> right,
                        std::uint32_t sample_rate, float speed) {
    const std::size_t n = std::min(left.size(), right.size());
    if (n == 0)
        return {};
    const double s = detail::clamp_time_factor(speed);
    if (detail::is_unity_factor(s))
        return detail::copy_frames(left, right, n);
    const std::uint32_t rate = std::max<std::uint32_t>(sample_rate, 8000);
    const double from_exact = std::round(s * static_cast<double>(rate));
    const std::uint32_t from = static_cast<std::uint32_t>(std::clamp(from_exact, 8000.0, 768000.0));

    constexpr std::size_t kChunk = 1024;
    Resampler resampler(2, from, rate, kChunk, ResamplerMode::Offline);
    std::vector<float> collected;
    detail::reserve_large(
        collected, 2 * (static_cast<std::size_t>(static_cast<double>(n) * rate / from) + 16));
    std::vector<float> piece(2 * kChunk);
    std::vector<float> out;
    for (std::size_t pos = 0; pos < n; pos += kChunk) {
        const std::size_t frames = std::min(kChunk, n - pos);
        for (std::size_t i = 0; i < frames; ++i) {
            piece[2 * i] = left[pos + i];
            piece[2 * i + 1] = right[pos + i];
        }
        resampler.process(std::span<const float>(piece.data(), 2 * frames), out);
        collected.insert(collected.end(), out.begin(), out.end());
    }
    resampler.flush(out);
    collected.insert(collected.end(), out.begin(), out.end());

    StereoSamples result;
    if (collected.size() < 2)
        return result;
    const std::size_t m = collected.size() / 2;
    result.left = detail::zeroed_large(m);
    result.right = detail::zeroed_large(m);
    for (std::size_t i = 0; i < m; ++i) {
        result.left[i] = collected[2 * i];
        result.right[i] = collected[2 * i + 1];
    }
    return result;
}

}  // namespace quillet::dsp

#include "quillet/dsp/resampler.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "sinc_converter.hpp"
#include "sinc_filter.hpp"

namespace quillet::dsp {

namespace {

constexpr std::uint32_t kMinResamplerRate = 8000;

std::size_t taps_for(ResamplerMode mode) {
    return mode == ResamplerMode::Realtime ? 128 : 256;
}

// Frames of one conversion's output beyond which the chunk is made smaller:
// only reachable for very slow sources (exact rates), where a chunk of the
// caller's size would make the output scratch enormous.
constexpr double kMaxChunkOutput = 1 << 17;

}  // namespace

Resampler::Resampler(std::size_t channels, std::uint32_t from_rate, std::uint32_t to_rate,
                     std::size_t chunk_frames, ResamplerMode mode)
    : channels_(std::max<std::size_t>(channels, 1)),
      from_rate_(std::max(from_rate, kMinResamplerRate)),
      to_rate_(std::max(to_rate, kMinResamplerRate)) {
    build(chunk_frames, mode);
}

Resampler::Resampler(ExactRates, std::size_t channels, std::uint32_t from_rate,
                     std::uint32_t to_rate, std::size_t chunk_frames, ResamplerMode mode)
    : channels_(std::max<std::size_t>(channels, 1)),
      from_rate_(std::max<std::uint32_t>(from_rate, 1)),
      to_rate_(std::max<std::uint32_t>(to_rate, 1)) {
    build(chunk_frames, mode);
}

Resampler Resampler::with_exact_rates(std::size_t channels, std::uint32_t from_rate,
                                      std::uint32_t to_rate, std::size_t chunk_frames,
                                      ResamplerMode mode) {
    return Resampler(ExactRates{}, channels, from_rate, to_rate, chunk_frames, mode);
}

Resampler::Resampler(Resampler&&) noexcept = default;
Resampler& Resampler::operator=(Resampler&&) noexcept = default;
Resampler::~Resampler() = default;

void Resampler::build(std::size_t chunk_frames, ResamplerMode mode) {
    chunk_ = std::max<std::size_t>(chunk_frames, 1);
    if (from_rate_ == to_rate_)
        return;
    const double ratio = static_cast<double>(to_rate_) / static_cast<double>(from_rate_);
    // Every chunk must produce at least one frame, or flushing a strongly
    // downsampling stream could stall before its end; and one chunk's output
    // must stay a reasonable buffer. Neither changes the samples produced.
    chunk_ = std::max<std::size_t>(chunk_, static_cast<std::size_t>(std::ceil(1.0 / ratio)));
    if (static_cast<double>(chunk_) * ratio > kMaxChunkOutput) {
        chunk_ = std::max<std::size_t>(1, static_cast<std::size_t>(kMaxChunkOutput / ratio));
    }
    const std::size_t taps = taps_for(mode);
    float cutoff = detail::sinc_cutoff(taps);
    // Converting down, the filter must also remove what lies above the lower
    // Nyquist frequency.
    if (ratio < 1.0)
        cutoff *= static_cast<float>(ratio);
    converter_ = std::make_unique<detail::SincConverter>(channels_, from_rate_, to_rate_, chunk_,
                                                         taps, cutoff);
    pending_.assign(channels_ * chunk_, 0.0f);
    scratch_.assign(channels_ * converter_->max_output_frames(), 0.0f);
    zero_chunk_.assign(channels_ * chunk_, 0.0f);
    trim_frames_ = converter_->delay_frames();
}

std::size_t Resampler::delay_frames() const {
    return converter_ ? converter_->delay_frames() : 0;
}

std::size_t Resampler::convert(const float* chunk, std::size_t valid_frames) {
    return converter_->convert(chunk, valid_frames, scratch_.data(),
                               converter_->max_output_frames());
}

void Resampler::emit(std::size_t written, std::vector<float>& out, std::uint64_t limit) {
    const std::size_t d = std::min(trim_frames_, written);
    trim_frames_ -= d;
    const std::uint64_t n = std::min<std::uint64_t>(written - d, limit);
    if (n == 0)
        return;
    const float* first = scratch_.data() + d * channels_;
    out.insert(out.end(), first, first + n * channels_);
    frames_out_ += n;
}

void Resampler::process(std::span<const float> input, std::vector<float>& out) {
    out.clear();
    if (input.size() < channels_)
        return;
    std::size_t n = input.size() / channels_;
    const float* p = input.data();
    if (!converter_) {
        out.assign(p, p + n * channels_);
        frames_in_ += n;
        frames_out_ += n;
        return;
    }
    frames_in_ += n;
    // At most this many conversions, each writing at most max_out frames: a
    // bound that stays the same for the same block size, so a caller's vector
    // stops growing after its first block.
    const std::size_t conversions = (pending_frames_ + n) / chunk_;
    out.reserve(conversions * converter_->max_output_frames() * channels_);
    constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

    if (pending_frames_ > 0) {
        const std::size_t take = std::min(n, chunk_ - pending_frames_);
        std::copy(p, p + take * channels_, pending_.data() + pending_frames_ * channels_);
        pending_frames_ += take;
        p += take * channels_;
        n -= take;
        if (pending_frames_ < chunk_)
            return;
        emit(convert(pending_.data(), chunk_), out, kNoLimit);
        pending_frames_ = 0;
    }
    // Whole chunks are converted straight from the caller's slice.
    while (n >= chunk_) {
        emit(convert(p, chunk_), out, kNoLimit);
        p += chunk_ * channels_;
        n -= chunk_;
    }
    std::copy(p, p + n * channels_, pending_.data());
    pending_frames_ = n;
}

std::uint64_t Resampler::flush_target() const {
    // round(frames_in · to / from), halves away from zero, in exact integers.
    const unsigned __int128 num =
        static_cast<unsigned __int128>(frames_in_) * to_rate_ * 2 + from_rate_;
    const unsigned __int128 q = num / (static_cast<unsigned __int128>(from_rate_) * 2);
    return q > std::numeric_limits<std::uint64_t>::max() ? std::numeric_limits<std::uint64_t>::max()
                                                         : static_cast<std::uint64_t>(q);
}

void Resampler::flush(std::vector<float>& out) {
    out.clear();
    if (converter_ && frames_in_ > 0) {
        const std::uint64_t target = flush_target();
        if (pending_frames_ > 0) {
            // The rest of the chunk is treated as silence.
            const std::size_t written = convert(pending_.data(), pending_frames_);
            emit(written, out, target > frames_out_ ? target - frames_out_ : 0);
        }
        // Silence carries the filter's tail out. A conversion may write nothing
        // only while the filter window still reaches back past the chunk (a
        // chunk shorter than half the filter); beyond that, nothing more will
        // ever come and the loop must not spin.
        const std::size_t idle_limit = converter_->taps() / chunk_ + 2;
        std::size_t idle = 0;
        while (frames_out_ < target) {
            const std::size_t written = convert(zero_chunk_.data(), 0);
            if (written == 0) {
                if (++idle > idle_limit)
                    break;
                continue;
            }
            idle = 0;
            emit(written, out, target - frames_out_);
        }
    }
    reset();
}

void Resampler::reset() noexcept {
    pending_frames_ = 0;
    frames_in_ = 0;
    frames_out_ = 0;
    if (converter_) {
        converter_->reset();
        trim_frames_ = converter_->delay_frames();
    } else {
        trim_frames_ = 0;
    }
}

}  // namespace quillet::dsp

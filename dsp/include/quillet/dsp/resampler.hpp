// Sample-rate conversion of interleaved 32-bit float streams.
//
// A Resampler converts one stream between two fixed rates: input of any
// length goes in, whole output frames come out, the converter's start-up delay
// is removed from the front, and `flush` ends the stream with exactly
// round(frames in · to / from) frames in total, however the input was split
// between calls. Equal rates pass the samples through untouched.
//
// One thread at a time; the mixer and recorder threads call `process` in
// steady state without allocating (the caller's output vector keeps its
// capacity between calls).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace quillet::dsp {

namespace detail {
class SincConverter;
}

enum class ResamplerMode : std::uint8_t {
    // 128-tap filter, half the cost: the mixer and recorder threads.
    Realtime = 0,
    // 256-tap filter, closer to the Nyquist frequency: whole files.
    Offline = 1,
};

class Resampler {
  public:
    // Rates below 8000 Hz are raised to 8000 (every stream of the program runs
    // at least that fast), a channel count of 0 counts as 1, and the chunk is
    // the number of input frames converted at a time.
    Resampler(std::size_t channels, std::uint32_t from_rate, std::uint32_t to_rate,
              std::size_t chunk_frames, ResamplerMode mode);

    // The same, but the rates are taken as they are (0 counts as 1). Audio
    // files may be slower than 8000 Hz: raising their rate would make them play
    // too fast.
    static Resampler with_exact_rates(std::size_t channels, std::uint32_t from_rate,
                                      std::uint32_t to_rate, std::size_t chunk_frames,
                                      ResamplerMode mode);

    Resampler(Resampler&&) noexcept;
    Resampler& operator=(Resampler&&) noexcept;
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;
    ~Resampler();

    // Clears `out`, takes the whole frames of `input` (a trailing partial frame
    // is ignored) and appends every output frame that became ready.
    void process(std::span<const float> input, std::vector<float>& out);
    // Clears `out`, appends the rest of the stream and starts a new one.
    void flush(std::vector<float>& out);
    // Drops the stream without output and starts a new one.
    void reset() noexcept;

    std::size_t channels() const { return channels_; }
    std::uint32_t from_rate() const { return from_rate_; }
    std::uint32_t to_rate() const { return to_rate_; }
    bool is_passthrough() const { return !converter_; }
    // Output frames the converter lags behind its input; they are dropped from
    // the front of every stream.
    std::size_t delay_frames() const;
    std::uint64_t frames_in() const { return frames_in_; }
    std::uint64_t frames_out() const { return frames_out_; }

  private:
    struct ExactRates {};
    Resampler(ExactRates, std::size_t channels, std::uint32_t from_rate, std::uint32_t to_rate,
              std::size_t chunk_frames, ResamplerMode mode);
    void build(std::size_t chunk_frames, ResamplerMode mode);
    std::size_t convert(const float* chunk, std::size_t valid_frames);
    // Appends scratch frames after trimming the delay, at most `limit` frames.
    void emit(std::size_t written, std::vector<float>& out, std::uint64_t limit);
    std::uint64_t flush_target() const;

    std::size_t channels_ = 1;
    std::uint32_t from_rate_ = 8000;
    std::uint32_t to_rate_ = 8000;
    std::unique_ptr<detail::SincConverter> converter_;
    std::size_t chunk_ = 0;
    std::vector<float> pending_;  // whole frames, fewer than one chunk between calls
    std::size_t pending_frames_ = 0;
    std::vector<float> scratch_;
    std::vector<float> zero_chunk_;
    std::size_t trim_frames_ = 0;
    std::uint64_t frames_in_ = 0;
    std::uint64_t frames_out_ = 0;
};

}  // namespace quillet::dsp

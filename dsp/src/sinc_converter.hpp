// The band-limited sinc converter behind Resampler: it takes one fixed chunk of
// interleaved input per conversion and writes every output frame whose filter
// window the input so far covers.
//
// Output frame k (counted from the start of the stream, before the delay is
// trimmed) is the filter evaluated at input position (k - delay) · from / to,
// where delay = floor(to · taps / (2 · from)). So once the first `delay`
// frames are dropped, output frame j sits exactly at input time j / ratio: the
// conversion keeps sample alignment, with no fraction of a frame left over.
//
// Positions are kept as an integer frame and a phase numerator over the
// reduced ratio, so they never drift. When the reduced ratio has at most
// kMaxBankPhases phases, the coefficients of every phase are computed once
// (a polyphase bank); otherwise each output interpolates its coefficients from
// the 128-times oversampled table. Both read the same table the same way, so
// they give the same filter.
//
// Outputs of a chunk are computed phase by phase: every `up` outputs the
// position has moved by exactly `down` input frames and the phase repeats, so
// one bank row serves all outputs of its phase while it is in the first-level
// cache, instead of the whole bank streaming through for every few outputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vector_kernels.hpp"

namespace quillet::dsp::detail {

class SincConverter {
  public:
    static constexpr std::uint64_t kMaxBankPhases = 4096;

    // Rates must be positive; taps even and at least 2; chunk at least 1.
    SincConverter(std::size_t channels, std::uint32_t from_rate, std::uint32_t to_rate,
                  std::size_t chunk_frames, std::size_t taps, float cutoff);

    // Converts one chunk: the first `valid_frames` frames of `input`
    // (interleaved) followed by silence up to the chunk length. Writes at most
    // `out_capacity_frames` interleaved frames to `out` and returns how many.
    std::size_t convert(const float* input, std::size_t valid_frames, float* out,
                        std::size_t out_capacity_frames) noexcept;

    // Back to the start of a stream: silent history, first position.
    void reset() noexcept;

    std::size_t chunk_frames() const { return chunk_; }
    std::size_t taps() const { return taps_; }
    std::size_t delay_frames() const { return delay_; }
    // An upper bound of the frames one conversion writes.
    std::size_t max_output_frames() const { return max_out_; }
    bool uses_phase_bank() const { return !bank_.empty(); }

  private:
    void load_chunk(const float* input, std::size_t valid_frames) noexcept;
    void advance() noexcept;
    const float* table_coefficients(std::uint64_t phase) noexcept;
    const float* bank_row(std::uint64_t phase) const noexcept {
        return bank_.data() + phase * taps_;
    }

    // Chosen once here, so the first conversion on a real-time thread does not
    // run the one-time processor check.
    const VectorKernels& kernels_;
    std::size_t channels_;
    std::size_t chunk_;
    std::size_t taps_;
    std::uint64_t up_;    // to / gcd
    std::uint64_t down_;  // from / gcd
    std::int64_t step_frames_;
    std::uint64_t step_phase_;
    std::size_t delay_;
    std::size_t max_out_;
    std::int64_t start_frame_;
    std::uint64_t start_phase_;

    // Position of the next output: input frame relative to the current chunk's
    // first frame, and phase numerator over up_.
    std::int64_t frame_ = 0;
    std::uint64_t phase_ = 0;

    // Per channel: taps frames of history, then the current chunk.
    std::vector<float> history_;
    std::size_t stride_;

    std::vector<float> bank_;          // up_ × taps, when up_ <= kMaxBankPhases
    std::vector<float> table_;         // (128 + 3) × taps, otherwise
    std::vector<float> coefficients_;  // one interpolated phase
};

}  // namespace quillet::dsp::detail

/*
 * Implements the chunked sinc converter. The constructor reduces the rate ratio, derives the start
 * position, and builds either a per-phase coefficient bank or an oversampled table; reset rewinds
 * to that position. Each convert call places one chunk after taps frames of per-channel history
 * and writes every output whose window fits. It then re-bases the position by one chunk and shifts
 * the last taps frames to the front as the next call's history.
 */
#include "sinc_converter.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "invariant.hpp"
#include "sinc_filter.hpp"
#include "vector_kernels.hpp"

namespace quillet::dsp::detail {

namespace {

// Division rounded toward minus infinity, where C++ truncates toward zero: floor_div(-7, 2) gives
// -4, while -7 / 2 gives -3.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

}  // namespace

SincConverter::SincConverter(std::size_t channels, std::uint32_t from_rate, std::uint32_t to_rate,
                             std::size_t chunk_frames, std::size_t taps, float cutoff)
    : kernels_(vector_kernels()), channels_(channels), chunk_(chunk_frames), taps_(taps) {
    if (channels == 0 || from_rate == 0 || to_rate == 0 || chunk_frames == 0 || taps < 2 ||
        taps % 2 != 0 || !(cutoff > 0.0f)) {
        invariant_failed("valid sample rates and sinc parameters");
    }
    // For example, 44100 → 48000 gives gcd 300, up 160 and down 147, so each output moves 0 whole
    // frames and 147/160 of a frame.
    const std::uint64_t g = std::gcd(from_rate, to_rate);
    up_ = to_rate / g;
    down_ = from_rate / g;
    step_frames_ = static_cast<std::int64_t>(down_ / up_);
    step_phase_ = down_ % up_;

    // floor(ratio · taps / 2), exactly.
    delay_ = static_cast<std::size_t>(up_ * taps / (2 * down_));
    const double ratio = static_cast<double>(to_rate) / static_cast<double>(from_rate);
    // A margin over chunk·ratio; convert fails an invariant rather than write past this bound.
    max_out_ = static_cast<std::size_t>(static_cast<double>(chunk_) * ratio * 1.05 + 10.0);

    // The first output sits `delay` output frames before input frame 0.
    const std::int64_t num = -static_cast<std::int64_t>(delay_ * down_);
    // Continuing the example: num = -139·147 = -20433, which floors over 160 to frame -128 with
    // phase -20433 + 20480 = 47.
    start_frame_ = floor_div(num, static_cast<std::int64_t>(up_));
    start_phase_ = static_cast<std::uint64_t>(num - start_frame_ * static_cast<std::int64_t>(up_));

    const SincTable table = make_sinc_table(taps_, cutoff);
    if (up_ <= kMaxBankPhases) {
        bank_.resize(up_ * taps_);
        std::vector<double> phase(taps_);
        for (std::uint64_t p = 0; p < up_; ++p) {
            interpolate_phase(table, static_cast<double>(p) / static_cast<double>(up_),
                              phase.data());
            std::transform(phase.begin(), phase.end(), bank_.begin() + p * taps_,
                           [](double v) { return static_cast<float>(v); });
        }
    } else {
        table_.resize(table.coefficients.size());
        std::transform(table.coefficients.begin(), table.coefficients.end(), table_.begin(),
                       [](double v) { return static_cast<float>(v); });
        coefficients_.assign(taps_, 0.0f);
    }
    stride_ = taps_ + chunk_;
    history_.assign(channels_ * stride_, 0.0f);
    reset();
}

void SincConverter::reset() noexcept {
    std::fill(history_.begin(), history_.end(), 0.0f);
    frame_ = start_frame_;
    phase_ = start_phase_;
}

void SincConverter::load_chunk(const float* input, std::size_t valid_frames) noexcept {
    const std::size_t valid = std::min(valid_frames, chunk_);
    if (channels_ == 2) {
        float* l = history_.data() + taps_;
        float* r = l + stride_;
        for (std::size_t i = 0; i < valid; ++i) {
            l[i] = input[2 * i];
            r[i] = input[2 * i + 1];
        }
    } else {
        for (std::size_t c = 0; c < channels_; ++c) {
            float* dst = history_.data() + c * stride_ + taps_;
            for (std::size_t i = 0; i < valid; ++i)
                dst[i] = input[i * channels_ + c];
        }
    }
    for (std::size_t c = 0; c < channels_; ++c) {
        float* dst = history_.data() + c * stride_ + taps_;
        std::fill(dst + valid, dst + chunk_, 0.0f);
    }
}

void SincConverter::advance() noexcept {
    frame_ += step_frames_;
    phase_ += step_phase_;
    // step_phase_ < up_, so one subtraction brings the phase back below up_.
    if (phase_ >= up_) {
        phase_ -= up_;
        ++frame_;
    }
}

const float* SincConverter::table_coefficients(std::uint64_t phase) noexcept {
    // u places the phase among the table's kSincOversampling rows; the Lagrange weights of its
    // fraction blend four neighbouring rows.
    const double u = static_cast<double>(phase) * static_cast<double>(kSincOversampling) /
                     static_cast<double>(up_);
    double fl = std::floor(u);
    if (fl >= static_cast<double>(kSincOversampling))
        fl = kSincOversampling - 1;
    const std::size_t i0 = static_cast<std::size_t>(fl);
    double wd[4];
    lagrange4_weights(u - fl, wd);
    const float w[4] = {static_cast<float>(wd[0]), static_cast<float>(wd[1]),
                        static_cast<float>(wd[2]), static_cast<float>(wd[3])};
    // Row i0 - 1 is stored at index i0.
    kernels_.blend4(table_.data() + i0 * taps_, taps_, w, coefficients_.data(), taps_);
    return coefficients_.data();
}

std::size_t SincConverter::convert(const float* input, std::size_t valid_frames, float* out,
                                   std::size_t out_capacity_frames) noexcept {
    load_chunk(input, valid_frames);
    const VectorKernels& k = kernels_;
    const std::int64_t half = static_cast<std::int64_t>(taps_ / 2);
    // An output needs input up to its frame + taps/2; the chunk holds frames
    // 0 .. chunk - 1.
    const std::int64_t last = static_cast<std::int64_t>(chunk_) - 1 - half;
    const std::int64_t group_frames = static_cast<std::int64_t>(down_);
    const float* hist = history_.data();
    // The phase walk leaves frame_ and phase_ past the last phase it tried, so the next chunk's
    // position is rebuilt below from these saved values and the output count.
    const std::int64_t first_frame = frame_;
    const std::uint64_t first_phase = phase_;
    std::size_t written = 0;
    // Output j0 + m·up sits group_frames·m frames after output j0, at its phase.
    for (std::uint64_t j0 = 0; j0 < up_ && frame_ <= last; ++j0) {
        const float* h = bank_.empty() ? table_coefficients(phase_) : bank_row(phase_);
        std::uint64_t j = j0;
        for (std::int64_t f = frame_; f <= last; f += group_frames, j += up_) {
            if (j >= out_capacity_frames)
                invariant_failed("sinc resample chunk");
            // The window spans frames f - half + 1 .. f + half of the chunk, and the chunk starts
            // at offset taps in the row, so with taps = 2·half it begins at f + half + 1.
            const float* x = hist + static_cast<std::size_t>(f + half + 1);
            float* o = out + j * channels_;
            if (channels_ == 2) {
                k.dot2(x, x + stride_, h, taps_, &o[0], &o[1]);
            } else {
                for (std::size_t c = 0; c < channels_; ++c)
                    o[c] = k.dot(x + c * stride_, h, taps_);
            }
            ++written;
        }
        advance();
    }
    // The next chunk continues at output `written`.
    const std::uint64_t num = first_phase + static_cast<std::uint64_t>(written) * down_;
    // Output `written` lies num / up frames after first_frame; subtracting chunk_ measures it from
    // the next chunk's first frame.
    frame_ = first_frame + static_cast<std::int64_t>(num / up_) - static_cast<std::int64_t>(chunk_);
    phase_ = num % up_;
    for (std::size_t c = 0; c < channels_; ++c) {
        float* ch = history_.data() + c * stride_;
        // The final taps frames of each row, ending at the chunk's end, become the history for the
        // next call.
        std::memmove(ch, ch + chunk_, taps_ * sizeof(float));
    }
    return written;
}

}  // namespace quillet::dsp::detail

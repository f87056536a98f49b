// The band-limited interpolation filter of the sample-rate converter: a sinc
// with a cutoff set by its length, shaped by a squared four-term
// Blackman-Harris window, sampled 128 times per input sample and read between
// table points by cubic (four-point Lagrange) interpolation.
#pragma once

#include <cstddef>
#include <vector>

namespace quillet::dsp::detail {

// Table points per input sample.
inline constexpr std::size_t kSincOversampling = 128;

// Cutoff as a fraction of the Nyquist frequency for a filter of `taps` taps,
// computed in single precision (before any scaling for downsampling).
float sinc_cutoff(std::size_t taps) noexcept;

// The continuous (not yet normalised) filter at offset t input samples from its
// centre: window(t) · sinc(cutoff · t), zero for |t| >= taps / 2.
double sinc_kernel(double t, std::size_t taps, float cutoff) noexcept;

// Weights of the four-point Lagrange interpolation at mu in [0, 1) between the
// points -1, 0, 1, 2.
void lagrange4_weights(double mu, double w[4]) noexcept;

// The filter as a table of phases. Row j (for j in -1 .. 129, stored at index
// j + 1) holds the coefficients for a fractional input position of j / 128:
// coefficient k weighs the input sample at floor(position) - taps/2 + 1 + k.
// The table is normalised so that the mean gain at DC over the 128 phases is 1.
struct SincTable {
    std::size_t taps = 0;
    std::size_t rows = 0;              // kSincOversampling + 3
    std::vector<double> coefficients;  // rows × taps
    const double* row(long j) const { return coefficients.data() + (j + 1) * taps; }
};

SincTable make_sinc_table(std::size_t taps, float cutoff);

// The coefficients at fractional position `frac` in [0, 1), interpolated from
// the table exactly as the converter does it.
void interpolate_phase(const SincTable& table, double frac, double* out) noexcept;

}  // namespace quillet::dsp::detail

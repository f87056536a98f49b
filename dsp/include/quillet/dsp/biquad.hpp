// One stereo second-order filter section and its coefficient design.
#pragma once

#include <span>

namespace quillet::dsp {

enum class BiquadType { LowPass, HighPass, LowShelf, HighShelf, Peak };

// Coefficients are normalised by a0:
//   y[n] = b0·x[n] + b1·x[n-1] + b2·x[n-2] - a1·y[n-1] - a2·y[n-2],
// run in transposed direct form II with one pair of state words per channel.
// A disabled section passes its input unchanged.
struct Biquad {
    float b0 = 1.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float z1_left = 0.0f;
    float z2_left = 0.0f;
    float z1_right = 0.0f;
    float z2_right = 0.0f;
    bool enabled = false;

    // b0 = 1, the rest 0, disabled; the state words stay.
    void set_pass_through() noexcept;
    void clear_state() noexcept;

    // Filters both channels in place over the shorter length, whether or not
    // the section is enabled (callers skip disabled sections). State words
    // below 1e-24, and NaN ones, are set to 0 after every sample; infinite
    // ones at the latest at the end of the call.
    void process(std::span<float> left, std::span<float> right) noexcept;
};

// Runs the sections in series (the first's output feeds the second, and so
// on) on both channels in place over the shorter length, whether or not each
// is enabled. The result equals running them one after another over the whole
// block; going frame by frame lets the sections' recursions overlap in the
// processor, which is about twice as fast.
void process_cascade(std::span<Biquad* const> sections, std::span<float> left,
                     std::span<float> right) noexcept;

// Writes the section's coefficients and `enabled` from the Audio EQ Cookbook
// formulas (shelves in their Q form); the state words are left alone. A rate
// of 0 or below, or a shelf or peak gain below 0.01 dB in magnitude, gives a
// pass-through. The frequency is clamped to 10 Hz .. 0.495 × rate, Q raised to
// at least 0.1; the gain is ignored by the low- and high-pass.
void design_biquad(Biquad& section, BiquadType type, float rate, float freq_hz, float q,
                   float gain_db = 0.0f) noexcept;

}  // namespace quillet::dsp

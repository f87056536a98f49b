// Offline loudness of a finished stereo buffer: gated integrated loudness
// (K-weighting, 400 ms blocks every 100 ms, absolute gate -70 LUFS, relative
// gate -10 LU) and sample peak.
//
// The K-weighting is designed for the buffer's own rate from the analogue
// prototype (a +4 dB high shelf near 1.68 kHz and a 38 Hz high-pass) with the
// audio-cookbook shelf, not taken from the fixed 48 kHz table; that shelf reads
// a steady tone slightly lower (about 0.26 dB at 1 kHz) than the table does.
#pragma once

#include <cstdint>
#include <span>

namespace quillet::dsp {

struct LoudnessReport {
    float integrated_lufs = -120.0f;  // -120 for silence
    float peak_dbfs = -120.0f;        // sample peak of both channels; -120 for silence
};

// Measures the first min(left, right) frames. A rate below 8000 Hz counts as
// 8000. Runs on the caller's thread; memory use does not grow with the length.
LoudnessReport analyze_loudness(std::span<const float> left, std::span<const float> right,
                                std::uint32_t sample_rate);

}  // namespace quillet::dsp

// The master meters the mixer measures while the transport plays: short-term
// and integrated loudness (K-weighting, 100 ms blocks, 400 ms momentary windows,
// absolute and relative gates over a histogram), held and highest true peak,
// phase correlation and the stereo scope. The spectrum comes from the mixer's
// SpectrumAnalyzer; this record only publishes its levels and lets them fall
// while stopped.
//
// Mixer thread only, nothing allocates after construction. The output peak and
// RMS meters are the output callback's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "quillet/dsp/spectrum_analyzer.hpp"
#include "quillet/dsp/true_peak_detector.hpp"
#include "quillet/engine/engine_shared.hpp"

namespace quillet::engine {

// What the mixer reads off its blocks, published with the meters.
struct MeterReadings {
    // The metered track's compressor; 0 when it was not rendered in the block.
    float track_gr = 0.0f;
    float master_comp_gr = 0.0f;
    float limiter_gr = 0.0f;
    float latency_ms = 0.0f;
};

// One K-weighting stage: 32-bit coefficients (a0 = 1) and a state pair per channel.
struct KWeightingStage {
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1_l = 0.0f, s2_l = 0.0f, s1_r = 0.0f, s2_r = 0.0f;

    static KWeightingStage shelf(float rate) noexcept;
    static KWeightingStage high_pass(float rate) noexcept;
    void clear() noexcept { s1_l = s2_l = s1_r = s2_r = 0.0f; }
};

class LiveMeters {
  public:
    static constexpr std::size_t kShortTermBlocks = 30;
    static constexpr std::size_t kHistogramBins = 160;

    LiveMeters() noexcept;

    // Once per block, before any track is rendered: the analyser's band table
    // and the loudness filters follow a rate that moved by more than 1 Hz (the
    // loudness history starts over then); the correlation takes the rate as is.
    void follow_rate(dsp::SpectrumAnalyzer& analyzer, float rate) noexcept;
    // One master block after the soft clip and before the mono fold. A sample
    // that is not finite is measured as silence, so one bad sample cannot stick
    // a meter at NaN.
    void measure(std::span<const float> left, std::span<const float> right) noexcept;
    // Relaxed stores of every published field.
    void publish(const dsp::SpectrumAnalyzer& analyzer, const MeterReadings& readings,
                 EngineShared& shared) const noexcept;
    // Loudness and true peak start over (the meter reset counter moved).
    void reset() noexcept;
    // One step of the fall while stopped; publishes what changed and returns
    // true once everything it moves has come to rest.
    bool decay_stopped(dsp::SpectrumAnalyzer& analyzer, EngineShared& shared) noexcept;

    float rate() const noexcept { return rate_; }
    std::size_t block_frames() const noexcept { return block_frames_; }
    float short_term_lufs() const noexcept { return short_term_lufs_; }
    float integrated_lufs() const noexcept { return integrated_lufs_; }
    float true_peak_hold() const noexcept { return true_peak_hold_; }
    float true_peak_max() const noexcept { return true_peak_max_; }
    float correlation() const noexcept { return correlation_; }
    const std::array<std::uint32_t, kScopePointCount>& scope() const noexcept { return scope_; }
    const KWeightingStage& shelf_stage() const noexcept { return shelf_; }
    const KWeightingStage& high_pass_stage() const noexcept { return high_pass_; }

  private:
    struct Bin {
        std::uint64_t count = 0;
        double energy = 0.0;
    };

    void design(float rate) noexcept;
    void clear_loudness() noexcept;
    void finish_loudness_block() noexcept;

    float rate_ = 48000.0f;
    KWeightingStage shelf_;
    KWeightingStage high_pass_;
    std::size_t block_frames_ = 4800;
    double block_sum_ = 0.0;
    std::size_t block_count_ = 0;
    // Ring of the newest block powers, at most kShortTermBlocks of them.
    std::array<double, 32> short_term_blocks_{};
    std::size_t short_term_first_ = 0;
    std::size_t short_term_size_ = 0;
    std::array<Bin, kHistogramBins> histogram_{};
    float short_term_lufs_ = kLoudnessFloor;
    float integrated_lufs_ = kLoudnessFloor;
    dsp::TruePeakDetector detector_;
    float true_peak_hold_ = 0.0f;
    float true_peak_max_ = 0.0f;
    float corr_rate_ = 48000.0f;
    double corr_lr_ = 0.0;
    double corr_ll_ = 0.0;
    double corr_rr_ = 0.0;
    float correlation_ = 0.0f;
    std::array<std::uint32_t, kScopePointCount> scope_{};
};

// dB of a linear true peak as the meters show it: 20·log10 above 1e-6, else
// -120, then clamped to -70..+12.
float true_peak_display_db(float linear) noexcept;

}  // namespace quillet::engine

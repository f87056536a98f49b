// A track's channel-strip settings: plain values, copied wholesale into undo
// snapshots, mix snapshots and offline renders. Default construction gives the
// new-track defaults, which are also what a project reader uses for a missing
// optional record. The DSP blocks clamp the values to their own ranges.
#pragma once

#include <cstdint>
#include <vector>

#include "quillet/settings/au_plugin_slot.hpp"

namespace quillet::settings {

struct NoiseReductionConfig {
    bool enabled = false;
    float reduction_db = 12.0f;
    float sensitivity = 2.0f;
    std::uint64_t freq_smoothing_bins = 2;
    bool operator==(const NoiseReductionConfig&) const = default;
};

struct NoiseGateConfig {
    bool enabled = false;
    float threshold_db = -42.0f;
    float range_db = -36.0f;
    float attack_ms = 4.0f;
    float hold_ms = 90.0f;
    float release_ms = 160.0f;
    bool operator==(const NoiseGateConfig&) const = default;
};

// Also the master bus EQ.
struct ParametricEqConfig {
    bool enabled = false;
    float high_pass_hz = 20.0f;
    float low_freq_hz = 120.0f;
    float low_gain_db = 0.0f;
    float mid_freq_hz = 1000.0f;
    float mid_gain_db = 0.0f;
    float mid_q = 1.0f;
    float high_freq_hz = 8000.0f;
    float high_gain_db = 0.0f;
    float low_pass_hz = 20000.0f;
    bool operator==(const ParametricEqConfig&) const = default;
};

struct DeEsserConfig {
    bool enabled = false;
    float freq_hz = 6500.0f;
    float threshold_db = -24.0f;
    float max_reduction_db = 9.0f;
    bool operator==(const DeEsserConfig&) const = default;
};

// Also the master bus glue compressor.
struct CompressorConfig {
    bool enabled = false;
    float threshold_db = -18.0f;
    float ratio = 4.0f;
    float attack_ms = 10.0f;
    float release_ms = 120.0f;
    float knee_db = 6.0f;
    float makeup_gain_db = 0.0f;
    bool operator==(const CompressorConfig&) const = default;
};

struct DelayConfig {
    bool enabled = false;
    float delay_ms = 320.0f;
    float feedback = 0.35f;
    float mix = 0.22f;
    bool ping_pong = true;
    float tone_hz = 6500.0f;
    bool operator==(const DelayConfig&) const = default;
};

struct ReverbConfig {
    bool enabled = false;
    float room_size = 0.58f;
    float damping = 0.45f;
    float pre_delay_ms = 18.0f;
    float width = 0.85f;
    float mix = 0.22f;
    bool operator==(const ReverbConfig&) const = default;
};

// Processing order: noise reduction, gate, EQ, de-esser, compressor, delay,
// reverb, then the plug-in inserts.
struct TrackFxConfig {
    NoiseReductionConfig noise_reduction;
    NoiseGateConfig gate;
    ParametricEqConfig eq;
    DeEsserConfig deesser;
    CompressorConfig compressor;
    DelayConfig delay;
    ReverbConfig reverb;
    std::vector<AuPluginSlot> au_plugins;

    static TrackFxConfig defaults() { return {}; }
    bool operator==(const TrackFxConfig&) const = default;
};

}  // namespace quillet::settings

// The knob groups of the channel-strip and master sections, kept as data: for
// every knob its field, label, range, default (what a double-click restores),
// mapping, size, read-out and accent class. A group is drawn as one row of
// equal columns, one knob centred in each.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "quillet/gui/ui.hpp"
#include "quillet/settings/master_bus_config.hpp"
#include "quillet/settings/track_fx_config.hpp"
#include "quillet/ui/fx_panel/fx_section.hpp"
#include "quillet/ui/theme/theme.hpp"

namespace quillet::ui {

enum class KnobMap : std::uint8_t { Linear, Logarithmic, Bipolar };

// How a knob writes its value.
enum class KnobReadout : std::uint8_t {
    Frequency,    // 1000 and more "{:.1f}k" in kHz, below "{:.0f}"
    HighPassHz,   // the frequency text, "OFF" at or below 21 Hz
    LowPassHz,    // the frequency text, "OFF" at or above 19900 Hz
    SignedDb,     // "{:+.1f}dB"
    Db1,          // "{:.1f}dB"
    Db0,          // "{:.0f}dB"
    ReductionDb,  // "-{:.0f}dB"
    Ratio,        // "{:.1f}:1"
    Ms1,          // "{:.1f}ms"
    Ms0,          // "{:.0f}ms"
    Percent,      // "{:.0f}%" of the value × 100
    Times,        // "{:.2f}x"
    Bins,         // "{} bin" of the stored whole number
    DbTruePeak,   // "{:.1f}dBTP"
};

// Accent class A takes the section's accent colour, M the muted one.
enum class KnobAccent : std::uint8_t { A, M };

struct KnobShape {
    std::string_view label;
    float min = 0.0f;
    float max = 1.0f;
    float default_value = 0.0f;
    KnobMap map = KnobMap::Linear;
    float diameter = 28.0f;
    KnobReadout readout = KnobReadout::Db1;
    KnobAccent accent = KnobAccent::A;
};

// One knob of a group bound to its field of record type R.
template <class R>
struct KnobRow {
    float R::*field;
    KnobShape shape;
};

// The groups, in the order of their columns.
namespace fx_knobs {

using settings::CompressorConfig;
using settings::DeEsserConfig;
using settings::DelayConfig;
using settings::NoiseGateConfig;
using settings::NoiseReductionConfig;
using settings::ParametricEqConfig;
using settings::ReverbConfig;
using settings::TruePeakLimiterConfig;
using L = KnobMap;
using O = KnobReadout;
using K = KnobAccent;

// ---- track sections ----
inline constexpr std::array<KnobRow<ParametricEqConfig>, 5> kEq{{
    {&ParametricEqConfig::high_pass_hz,
     {"HPF", 20, 500, 20, L::Logarithmic, 28, O::HighPassHz, K::M}},
    {&ParametricEqConfig::low_gain_db, {"LOW", -18, 18, 0, L::Bipolar, 28, O::SignedDb, K::A}},
    {&ParametricEqConfig::mid_gain_db, {"MID", -18, 18, 0, L::Bipolar, 28, O::SignedDb, K::A}},
    {&ParametricEqConfig::high_gain_db, {"HIGH", -18, 18, 0, L::Bipolar, 28, O::SignedDb, K::A}},
    {&ParametricEqConfig::low_pass_hz,
     {"LPF", 2000, 20000, 20000, L::Logarithmic, 28, O::LowPassHz, K::M}},
}};
inline constexpr std::array<KnobRow<CompressorConfig>, 3> kCompressor{{
    {&CompressorConfig::threshold_db, {"THRESH", -60, 0, -18, L::Linear, 32, O::Db1, K::A}},
    {&CompressorConfig::ratio, {"RATIO", 1, 20, 4, L::Logarithmic, 32, O::Ratio, K::A}},
    {&CompressorConfig::makeup_gain_db, {"MAKEUP", -6, 24, 0, L::Bipolar, 32, O::SignedDb, K::A}},
}};
inline constexpr std::array<KnobRow<CompressorConfig>, 3> kCompressorTiming{{
    {&CompressorConfig::attack_ms, {"ATTACK", 0.5f, 100, 10, L::Logarithmic, 28, O::Ms1, K::M}},
    {&CompressorConfig::release_ms, {"RELEASE", 10, 1000, 120, L::Logarithmic, 28, O::Ms0, K::M}},
    {&CompressorConfig::knee_db, {"KNEE", 0, 12, 6, L::Linear, 28, O::Db1, K::M}},
}};
inline constexpr std::array<KnobRow<NoiseGateConfig>, 3> kGate{{
    {&NoiseGateConfig::threshold_db, {"THRESH", -70, -10, -42, L::Linear, 30, O::Db0, K::A}},
    {&NoiseGateConfig::range_db, {"RANGE", -80, 0, -36, L::Linear, 30, O::Db0, K::A}},
    {&NoiseGateConfig::hold_ms, {"HOLD", 5, 500, 90, L::Logarithmic, 30, O::Ms0, K::M}},
}};
inline constexpr std::array<KnobRow<DeEsserConfig>, 3> kDeEsser{{
    {&DeEsserConfig::freq_hz, {"FREQ", 3500, 10000, 6500, L::Logarithmic, 30, O::Frequency, K::A}},
    {&DeEsserConfig::threshold_db, {"THRESH", -48, -6, -24, L::Linear, 30, O::Db0, K::A}},
    {&DeEsserConfig::max_reduction_db, {"MAX GR", 0, 24, 9, L::Linear, 30, O::ReductionDb, K::A}},
}};
// SMOOTH turns a float copy of the whole number `freq_smoothing_bins`: it has
// no float field and is drawn apart (`noise_reduction_knobs`).
inline constexpr std::array<KnobRow<NoiseReductionConfig>, 2> kNoiseReduction{{
    {&NoiseReductionConfig::reduction_db,
     {"REDUCE", 0, 48, 12, L::Linear, 30, O::ReductionDb, K::A}},
    {&NoiseReductionConfig::sensitivity, {"SENS", 0.5f, 6, 2, L::Linear, 30, O::Times, K::A}},
}};
inline constexpr KnobShape kSmoothing{"SMOOTH", 0, 6, 2, L::Linear, 30, O::Bins, K::M};
inline constexpr std::array<KnobRow<DelayConfig>, 4> kDelay{{
    {&DelayConfig::delay_ms, {"TIME", 10, 1500, 320, L::Logarithmic, 28, O::Ms0, K::A}},
    {&DelayConfig::feedback, {"FDBK", 0, 0.88f, 0.35f, L::Linear, 28, O::Percent, K::A}},
    {&DelayConfig::tone_hz, {"TONE", 800, 18000, 6500, L::Logarithmic, 28, O::Frequency, K::M}},
    {&DelayConfig::mix, {"MIX", 0, 1, 0.22f, L::Linear, 28, O::Percent, K::A}},
}};
inline constexpr std::array<KnobRow<ReverbConfig>, 5> kReverb{{
    {&ReverbConfig::room_size, {"SIZE", 0.1f, 0.96f, 0.58f, L::Linear, 26, O::Percent, K::A}},
    {&ReverbConfig::damping, {"DAMP", 0, 1, 0.45f, L::Linear, 26, O::Percent, K::M}},
    {&ReverbConfig::pre_delay_ms, {"PRE-D", 0, 80, 18, L::Linear, 26, O::Ms0, K::M}},
    {&ReverbConfig::width, {"WIDTH", 0, 1, 0.85f, L::Linear, 26, O::Percent, K::M}},
    {&ReverbConfig::mix, {"MIX", 0, 1, 0.22f, L::Linear, 26, O::Percent, K::A}},
}};

// ---- master sections ----
inline constexpr std::array<KnobRow<TruePeakLimiterConfig>, 3> kLimiter{{
    {&TruePeakLimiterConfig::input_drive_db, {"DRIVE", 0, 24, 0, L::Linear, 32, O::SignedDb, K::A}},
    {&TruePeakLimiterConfig::ceiling_dbtp,
     {"CEIL", -6, -0.1f, -1, L::Linear, 32, O::DbTruePeak, K::A}},
    {&TruePeakLimiterConfig::release_ms,
     {"RELEASE", 10, 500, 80, L::Logarithmic, 32, O::Ms0, K::M}},
}};
inline constexpr std::array<KnobRow<ParametricEqConfig>, 5> kMasterEq{{
    {&ParametricEqConfig::high_pass_hz,
     {"HPF", 20, 250, 20, L::Logarithmic, 26, O::HighPassHz, K::M}},
    {&ParametricEqConfig::low_gain_db, {"LOW", -12, 12, 0, L::Bipolar, 26, O::SignedDb, K::A}},
    {&ParametricEqConfig::mid_gain_db, {"MID", -12, 12, 0, L::Bipolar, 26, O::SignedDb, K::A}},
    {&ParametricEqConfig::high_gain_db, {"HIGH", -12, 12, 0, L::Bipolar, 26, O::SignedDb, K::A}},
    {&ParametricEqConfig::low_pass_hz,
     {"LPF", 4000, 20000, 20000, L::Logarithmic, 26, O::LowPassHz, K::M}},
}};
inline constexpr std::array<KnobRow<CompressorConfig>, 4> kGlueComp{{
    {&CompressorConfig::threshold_db, {"THRESH", -40, 0, -14, L::Linear, 28, O::Db1, K::A}},
    {&CompressorConfig::ratio, {"RATIO", 1, 10, 2, L::Logarithmic, 28, O::Ratio, K::A}},
    {&CompressorConfig::attack_ms, {"ATK", 1, 100, 25, L::Logarithmic, 28, O::Ms0, K::M}},
    {&CompressorConfig::makeup_gain_db, {"MAKEUP", -6, 12, 0, L::Bipolar, 28, O::SignedDb, K::M}},
}};

}  // namespace fx_knobs

// ---- rules ----

// The frequency text: "{:.1f}k" of value / 1000 from 1000 Hz up, else "{:.0f}".
std::string frequency_text(float hz);
// A knob's read-out of `value` (for Bins, the stored whole number).
std::string knob_readout(KnobReadout readout, float value);
// SMOOTH's float copy back into whole bins: rounded, halves away from zero,
// never below 0.
std::uint64_t smoothing_bins(float value);

// ---- drawing ----

// One knob of a group: its shape and the value it turns.
struct KnobSlot {
    const KnobShape* shape;
    float* value;
};

// One row of equal columns, a knob centred in each. Sets `changed` when a
// knob changed its value; returns true then.
bool knob_columns(gui::Ui& ui, const ThemePalette& palette, std::span<const KnobSlot> knobs,
                  KnobColours colours, bool& changed);

template <class R, std::size_t N>
bool knob_group(gui::Ui& ui, const ThemePalette& palette, const std::array<KnobRow<R>, N>& rows,
                R& record, KnobColours colours, bool& changed) {
    std::array<KnobSlot, N> slots;
    for (std::size_t i = 0; i < N; ++i)
        slots[i] = {&rows[i].shape, &(record.*(rows[i].field))};
    return knob_columns(ui, palette, slots, colours, changed);
}

// REDUCE, SENS and SMOOTH: SMOOTH turns a float copy of the whole number,
// written back rounded when it changed.
bool noise_reduction_knobs(gui::Ui& ui, const ThemePalette& palette,
                           settings::NoiseReductionConfig& config, KnobColours colours,
                           bool& changed);

}  // namespace quillet::ui

/*
 * Gives each effect, plugin slot, bus and noise profile record its JSON key table. The generic
 * record reader and writer walk these tables: keys are written in table order, a required key must
 * be present on reading, and a missing optional key keeps the record's default. Records nest
 * through their fields, so a TrackFxConfig or MasterBusConfig member is read and written through
 * the table of that member's own type.
 */
#include "project_file/settings_json.hpp"

namespace quillet::core::json {

using namespace settings;

// Each table is a function-local static constexpr array, so the returned span points at storage
// that lasts for the whole program, and no call allocates.
std::span<const FieldSpec<NoiseReductionConfig>> RecordTraits<NoiseReductionConfig>::fields() {
    using T = NoiseReductionConfig;
    static constexpr FieldSpec<T> kFields[] = {
        required_field<&T::enabled>("enabled"),
        required_field<&T::reduction_db>("reduction_db"),
        required_field<&T::sensitivity>("sensitivity"),
        required_field<&T::freq_smoothing_bins>("freq_smoothing_bins"),
    };
    return kFields;
}

// Placing two keys on each source line is layout only; the writer still follows the array order,
// row by row.
std::span<const FieldSpec<NoiseGateConfig>> RecordTraits<NoiseGateConfig>::fields() {
    using T = NoiseGateConfig;
    static constexpr FieldSpec<T> kFields[] = {
        required_field<&T::enabled>("enabled"),   required_field<&T::threshold_db>("threshold_db"),
        required_field<&T::range_db>("range_db"), required_field<&T::attack_ms>("attack_ms"),
        required_field<&T::hold_ms>("hold_ms"),   required_field<&T::release_ms>("release_ms"),
    };
    return kFields;
}

std::span<const FieldSpec<ParametricEqConfig>> RecordTraits<ParametricEqConfig>::fields() {
    using T = ParametricEqConfig;
    static constexpr FieldSpec<T> kFields[] = {
        required_field<&T::enabled>("enabled"),
        required_field<&T::high_pass_hz>("high_pass_hz"),
        required_field<&T::low_freq_hz>("low_freq_hz"),
        required_field<&T::low_gain_db>("low_gain_db"),
        required_field<&T::mid_freq_hz>("mid_freq_hz"),
        required_field<&T::mid_gain_db>("mid_gain_db"),
        required_field<&T::mid_q>("mid_q"),
        required_field<&T::high_freq_hz>("high_freq_hz"),
        required_field<&T::high_gain_db>("high_gain_db"),
        required_field<&T::low_pass_hz>("low_pass_hz"),
    };
    return kFields;
}

std::span<const FieldSpec<DeEsserConfig>> RecordTraits<DeEsserConfig>::fields() {
    using T = DeEsserConfig;
    static constexpr FieldSpec<T> kFields[] = {
        required_field<&T::enabled>("enabled"),
        required_field<&T::freq_hz>("freq_hz"),
        required_field<&T::threshold_db>("threshold_db"),
        required_field<&T::max_reduction_db>("max_reduction_db"),
    };
    return kFields;
}

std::span<const FieldSpec<CompressorConfig>> RecordTraits<CompressorConfig>::fields() {
    using T = CompressorConfig;
    static constexpr FieldSpec<T> kFields[] = {
        required_field<&T::enabled>("enabled"),
        required_field<&T::threshold_db>("threshold_db"),
        required_field<&T::ratio>("ratio"),
        required_field<&T::attack_ms>("attack_ms"),
        required_field<&T::release_ms>("release_ms"),
        required_field<&T::knee_db>("knee_db"),
        required_field<&T::makeup_gain_db>("makeup_gain_db"),
    };
    return kFields;
}

// Every key is required inside the record, although TrackFxConfig may leave out the whole delay
// object. The same holds for the reverb table below.
std::span<const FieldSpec<DelayConfig>> RecordTraits<DelayConfig>::fields() {
    using T = DelayConfig;
    static constexpr FieldSpec<T> kFields[] = {
        required_field<&T::enabled>("enabled"),     required_field<&T::delay_ms>("delay_ms"),
        required_field<&T::feedback>("feedback"),   required_field<&T::mix>("mix"),
        required_field<&T::ping_pong>("ping_pong"), required_field<&T::tone_hz>("tone_hz"),
    };
    return kFields;
}

std::span<const FieldSpec<ReverbConfig>> RecordTraits<ReverbConfig>::fields() {
    using T = ReverbConfig;
    static constexpr FieldSpec<T> kFields[] = {
        required_field<&T::enabled>("enabled"), required_field<&T::room_size>("room_size"),
        required_field<&T::damping>("damping"), required_field<&T::pre_delay_ms>("pre_delay_ms"),
        required_field<&T::width>("width"),     required_field<&T::mix>("mix"),
    };
    return kFields;
}

// state_plist_b64 and state_revision may be missing, and the slot then keeps the defaults of those
// two members. The seven other keys are required.
std::span<const FieldSpec<AuPluginSlot>> RecordTraits<AuPluginSlot>::fields() {
    using T = AuPluginSlot;
    static constexpr FieldSpec<T> kFields[] = {
        required_field<&T::id>("id"),
        required_field<&T::component_type>("component_type"),
        required_field<&T::component_subtype>("component_subtype"),
        required_field<&T::component_manufacturer>("component_manufacturer"),
        required_field<&T::name>("name"),
        required_field<&T::manufacturer_name>("manufacturer_name"),
        required_field<&T::enabled>("enabled"),
        optional_field<&T::state_plist_b64>("state_plist_b64"),
        optional_field<&T::state_revision>("state_revision"),
    };
    return kFields;
}

// The five processors from noise_reduction to compressor are required. delay, reverb and
// au_plugins may be missing, and then they keep their new-track defaults.
std::span<const FieldSpec<TrackFxConfig>> RecordTraits<TrackFxConfig>::fields() {
    using T = TrackFxConfig;
    static constexpr FieldSpec<T> kFields[] = {
        required_field<&T::noise_reduction>("noise_reduction"),
        required_field<&T::gate>("gate"),
        required_field<&T::eq>("eq"),
        required_field<&T::deesser>("deesser"),
        required_field<&T::compressor>("compressor"),
        optional_field<&T::delay>("delay"),
        optional_field<&T::reverb>("reverb"),
        optional_field<&T::au_plugins>("au_plugins"),
    };
    return kFields;
}

// Every limiter key is required, so a limiter object without auto_release fails to read, even
// though MasterBusConfig may omit the whole limiter.
std::span<const FieldSpec<TruePeakLimiterConfig>> RecordTraits<TruePeakLimiterConfig>::fields() {
    using T = TruePeakLimiterConfig;
    static constexpr FieldSpec<T> kFields[] = {
        required_field<&T::enabled>("enabled"),
        required_field<&T::input_drive_db>("input_drive_db"),
        required_field<&T::ceiling_dbtp>("ceiling_dbtp"),
        required_field<&T::release_ms>("release_ms"),
        required_field<&T::auto_release>("auto_release"),
    };
    return kFields;
}

// Every key is optional, so {} reads as a default MasterBusConfig. Because master_fx is also
// optional in the manifest, a manifest with no master bus settings still reads.
std::span<const FieldSpec<MasterBusConfig>> RecordTraits<MasterBusConfig>::fields() {
    using T = MasterBusConfig;
    static constexpr FieldSpec<T> kFields[] = {
        optional_field<&T::eq>("eq"),
        optional_field<&T::compressor>("compressor"),
        optional_field<&T::limiter>("limiter"),
        optional_field<&T::au_plugins>("au_plugins"),
        optional_field<&T::mono_monitor>("mono_monitor"),
    };
    return kFields;
}

// All three keys are required here, while the manifest's noise_profile field is optional and, when
// missing, leaves no profile.
std::span<const FieldSpec<NoiseProfile>> RecordTraits<NoiseProfile>::fields() {
    using T = NoiseProfile;
    static constexpr FieldSpec<T> kFields[] = {
        required_field<&T::fft_size>("fft_size"),
        required_field<&T::sample_rate>("sample_rate"),
        required_field<&T::bin_floor>("bin_floor"),
    };
    return kFields;
}

}  // namespace quillet::core::json

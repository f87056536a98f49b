// The effect and bus settings records as JSON: their keys, writer order and
// which keys a reader may miss (a missing optional key keeps the record's
// default, which is the new-track or new-project value).
#pragma once

#include "project_file/json_record.hpp"
#include "quillet/settings/au_plugin_slot.hpp"
#include "quillet/settings/master_bus_config.hpp"
#include "quillet/settings/noise_profile.hpp"
#include "quillet/settings/track_fx_config.hpp"

// Declares the table of a record; the table itself is defined next to the others.
#define QUILLET_JSON_RECORD(Type, Name, ArrayOnly)        \
    template <>                                           \
    struct RecordTraits<Type> {                           \
        static constexpr std::string_view name = Name;    \
        static constexpr bool array_only = ArrayOnly;     \
        static std::span<const FieldSpec<Type>> fields(); \
    }

namespace quillet::core::json {

QUILLET_JSON_RECORD(settings::NoiseReductionConfig, "NoiseReductionConfig", false);
QUILLET_JSON_RECORD(settings::NoiseGateConfig, "NoiseGateConfig", false);
QUILLET_JSON_RECORD(settings::ParametricEqConfig, "ParametricEqConfig", false);
QUILLET_JSON_RECORD(settings::DeEsserConfig, "DeEsserConfig", false);
QUILLET_JSON_RECORD(settings::CompressorConfig, "CompressorConfig", false);
QUILLET_JSON_RECORD(settings::DelayConfig, "DelayConfig", false);
QUILLET_JSON_RECORD(settings::ReverbConfig, "ReverbConfig", false);
QUILLET_JSON_RECORD(settings::AuPluginSlot, "AuPluginSlot", false);
QUILLET_JSON_RECORD(settings::TrackFxConfig, "TrackFxConfig", false);
QUILLET_JSON_RECORD(settings::TruePeakLimiterConfig, "TruePeakLimiterConfig", false);
QUILLET_JSON_RECORD(settings::MasterBusConfig, "MasterBusConfig", false);
QUILLET_JSON_RECORD(settings::NoiseProfile, "NoiseProfile", false);

}  // namespace quillet::core::json

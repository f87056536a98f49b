// An offline effect rendered into the audio of the selection (or of the whole
// project without one), with its settings.
#pragma once

#include <cstdint>
#include <variant>

#include "quillet/settings/noise_profile.hpp"
#include "quillet/settings/track_fx_config.hpp"

namespace quillet::ui {

enum class FadeCurve : std::uint8_t { Linear = 0, EqualPower = 1, SCurve = 2 };

struct Effect {
    struct Amplify {
        float amount_db = 0.0f;
    };
    struct PeakNormalize {
        float target_db = -1.0f;
    };
    struct LoudnessNormalize {
        float target_lufs = -14.0f;
        float ceiling_db = -1.0f;
    };
    struct FadeIn {
        FadeCurve curve = FadeCurve::EqualPower;
    };
    struct FadeOut {
        FadeCurve curve = FadeCurve::EqualPower;
    };
    struct Reverse {};
    struct Silence {};
    struct Invert {};
    struct RemoveDcOffset {};
    struct ParametricEq {
        settings::ParametricEqConfig config;
    };
    struct Compressor {
        settings::CompressorConfig config;
    };
    struct NoiseReduction {
        settings::NoiseProfile profile;
        settings::NoiseReductionConfig config;
    };
    struct StereoDelay {
        settings::DelayConfig config;
    };
    struct StereoReverb {
        settings::ReverbConfig config;
    };

    std::variant<Amplify, PeakNormalize, LoudnessNormalize, FadeIn, FadeOut, Reverse, Silence,
                 Invert, RemoveDcOffset, ParametricEq, Compressor, NoiseReduction, StereoDelay,
                 StereoReverb>
        kind;
};

}  // namespace quillet::ui

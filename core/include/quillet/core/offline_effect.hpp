// Destructive effects rendered into the audio of the selection, or of the whole
// project without one: for every affected track the clips over the range are
// rendered (gains and fades included), transformed, written as a new sample
// file and put back as one clip of exactly the range's length.
//
// All or nothing: every affected track's file is written first; only then are
// the undo entry pushed and the clips rebuilt. A failure leaves the project and
// both history stacks as they were.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "quillet/core/asset.hpp"
#include "quillet/core/core_error.hpp"
#include "quillet/settings/noise_profile.hpp"
#include "quillet/settings/track_fx_config.hpp"

namespace quillet::core {

class Project;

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
    // The channel strip's blocks, applied as if enabled.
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

// The frames an offline effect works on: the valid selection and its track
// scope, else [0, project end) over every track; none without audio.
struct OfflineEffectRange {
    std::optional<std::uint64_t> scope;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t length() const { return end - start; }
};
std::optional<OfflineEffectRange> offline_effect_range(const Project& project);

// Frames of padding the transform needs behind the range (the noise reducer's
// delay); 0 for every other effect.
std::size_t effect_padding(const Effect& effect);
// A noise profile the reducer can use: its transform size (a power of two of
// at least 256) with fft_size / 2 + 1 floors.
bool noise_profile_fits(const settings::NoiseProfile& profile);

// Transforms one track's rendered range in place. `left` and `right` hold the
// range's n frames followed by `effect_padding(effect)` zeros; the result is in
// frames [padding, padding + n).
void transform_range(const Effect& effect, std::span<float> left, std::span<float> right,
                     std::uint32_t sample_rate);

// Writes a new sample file from a transformed range; the test seam of the
// asset step (a full disk is hard to arrange).
using EffectAssetWriter =
    std::function<CoreResult<AssetRef>(std::string name, std::uint32_t sample_rate,
                                       std::span<const float> left, std::span<const float> right)>;

// Renders `effect` into the range: one undo entry, the affected tracks' clips
// rebuilt around one new clip "{track} (FX)" each, the revision raised and the
// project marked unsaved (also when no track had audio in a selection). Fails
// with "no frames" without audio to work on (nothing changes then), and with
// the first failure of a track's render or file (nothing changes either).
CoreResult<void> apply_offline_effect(Project& project, const Effect& effect,
                                      const EffectAssetWriter& write_asset = {});

}  // namespace quillet::core

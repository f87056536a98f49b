// Offline effects: render, transform and rebuild, one track at a time on the
// worker pool (as many side by side as free memory allows), the project
// changed only once every new sample file exists.
#include "quillet/core/offline_effect.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>
#include <new>
#include <numbers>
#include <vector>

#include "assets/large_float_buffer.hpp"
#include "operations/operation_stretch.hpp"
#include "operations/stretch_jobs.hpp"
#include "operations/stretch_replacement.hpp"
#include "quillet/core/clip_render.hpp"
#include "quillet/core/project.hpp"
#include "quillet/dsp/compressor.hpp"
#include "quillet/dsp/delay.hpp"
#include "quillet/dsp/loudness.hpp"
#include "quillet/dsp/noise_reduction.hpp"
#include "quillet/dsp/parametric_eq.hpp"
#include "quillet/dsp/reverb.hpp"

namespace quillet::core {
namespace {

// Merges lambdas into one visitor, so std::visit calls the lambda whose parameter matches the
// active alternative.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Lets Overloaded{...} take its base types from the lambdas it is given.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// 10^(dB / 20), and 0 at or below -120 dB.
float db_gain(float db) {
    // e.g. -6 dB gives about 0.501, and 0 dB gives 1.
    return db <= -120.0f ? 0.0f : std::pow(10.0f, db / 20.0f);
}

void scale(std::span<float> samples, float g) {
    for (float& s : samples)
        s *= g;
}

// Maps x in [0, 1] to a gain. EqualPower is a quarter sine (0.5 gives about 0.707). SCurve is
// smoothstep (0.5 gives 0.5, flat at both ends).
float fade_gain(FadeCurve curve, float x) {
    switch (curve) {
        case FadeCurve::Linear:
            return x;
        case FadeCurve::EqualPower:
            return std::sin(x * std::numbers::pi_v<float> / 2.0f);
        case FadeCurve::SCurve:
            return x * x * (3.0f - 2.0f * x);
    }
    // Reached only for a curve value outside the three enumerators; it falls back to linear.
    return x;
}

template <class Position>
void fade(std::span<float> left, std::span<float> right, FadeCurve curve, Position position) {
    const std::size_t n = std::min(left.size(), right.size());
    // Dividing by n - 1 lets the last sample reach x = 1, e.g. n = 5 gives 0, 0.25, ..., 1. The
    // floor of 2 keeps a single sample from dividing by zero (n = 1 gives x = 0).
    const float last = static_cast<float>(std::max<std::size_t>(n, 2) - 1);
    for (std::size_t i = 0; i < n; ++i) {
        const float g = fade_gain(curve, position(static_cast<float>(i) / last));
        left[i] *= g;
        right[i] *= g;
    }
}

void remove_dc(std::span<float> samples) {
    if (samples.empty())
        return;
    // In double: a float sum stops growing long before a long range ends.
    double sum = 0.0;
    for (float s : samples)
        sum += s;
    // Each channel loses its own mean, so a constant offset becomes 0.
    const auto mean = static_cast<float>(sum / static_cast<double>(samples.size()));
    for (float& s : samples)
        s -= mean;
}

void normalize_loudness(std::span<float> left, std::span<float> right, std::uint32_t rate,
                        const Effect::LoudnessNormalize& e) {
    const dsp::LoudnessReport measured = dsp::analyze_loudness(left, right, rate);
    // Silent or near-silent audio is left as it is rather than raised by up to 48 dB.
    if (measured.integrated_lufs <= -90.0f)
        return;
    // e.g. target -16 with measured -23 gives +7 dB.
    const float gain_db = std::clamp(e.target_lufs - measured.integrated_lufs, -48.0f, 48.0f);
    const float g = std::pow(10.0f, gain_db / 20.0f);
    // The ceiling is clamped to [-6, -0.05] dBFS. The soft knee starts at 88% of it, and w is the
    // span left between knee and ceiling.
    const float c = std::pow(10.0f, std::clamp(e.ceiling_db, -6.0f, -0.05f) / 20.0f);
    const float k = 0.88f * c;
    const float w = std::max(c - k, 0.0001f);
    auto shape = [&](float x) {
        float y = x * g;
        const float a = std::fabs(y);
        // Above the knee, tanh bends the level toward k + w, which equals c, so peaks approach the
        // ceiling without a hard corner. The clamp below bounds the result at c.
        if (a > k)
            y = std::copysign(k + w * std::tanh((a - k) / w), y);
        return std::clamp(y, -c, c);
    };
    for (float& s : left)
        s = shape(s);
    for (float& s : right)
        s = shape(s);
}

void reduce_noise(std::span<float> left, std::span<float> right, const Effect::NoiseReduction& e) {
    // Sized from the profile's own FFT size. apply_offline_effect rejects profiles that fail
    // noise_profile_fits before this runs.
    dsp::NoiseReducer reducer(static_cast<std::size_t>(e.profile.fft_size));
    settings::NoiseReductionConfig config = e.config;
    // The stored enabled flag is overridden here and in every effect below, so an applied effect
    // always runs.
    config.enabled = true;
    reducer.update(config);
    reducer.set_profile(std::make_shared<const settings::NoiseProfile>(e.profile));
    // Inactive (a reduction of 0.05 dB or less) it leaves the audio as it is.
    reducer.process(left, right);
}

}  // namespace

// None when there is no valid selection and the project holds no audio frame.
std::optional<OfflineEffectRange> offline_effect_range(const Project& project) {
    const auto stretch = operation_stretch(project);
    if (!stretch)
        return std::nullopt;
    return OfflineEffectRange{stretch->scope, stretch->start, stretch->end};
}

bool noise_profile_fits(const settings::NoiseProfile& profile) {
    const std::uint64_t n = profile.fft_size;
    // Accepts power-of-two sizes from 256 to 2^20 with one floor value per bin up to Nyquist, e.g.
    // 2048 needs 1025 values. The test n & (n - 1) == 0 checks for a power of two.
    return n >= 256 && n <= (std::uint64_t{1} << 20) && (n & (n - 1)) == 0 &&
           profile.bin_floor.size() == n / 2 + 1;
}

// Extra frames allotted after the range, so the output can be read back shifted by the effect's
// latency. Only noise reduction with a fitting profile has any.
std::size_t effect_padding(const Effect& effect) {
    const auto* nr = std::get_if<Effect::NoiseReduction>(&effect.kind);
    if (nr == nullptr || !noise_profile_fits(nr->profile))
        return 0;
    // The delay of the reducer as configured: 0 when it does nothing.
    dsp::NoiseReducer reducer(static_cast<std::size_t>(nr->profile.fft_size));
    settings::NoiseReductionConfig config = nr->config;
    config.enabled = true;
    reducer.update(config);
    reducer.set_profile(std::make_shared<const settings::NoiseProfile>(nr->profile));
    // Built with the same config as reduce_noise, so the padding matches the delay the render will
    // have.
    return reducer.latency_frames();
}

void transform_range(const Effect& effect, std::span<float> left, std::span<float> right,
                     std::uint32_t sample_rate) {
    // Both channels are cut to the shorter length, so every effect below sees spans of equal size.
    const std::size_t frames = std::min(left.size(), right.size());
    left = left.first(frames);
    right = right.first(frames);
    const auto rate = static_cast<float>(sample_rate);
    std::visit(Overloaded{
                   [&](const Effect::Amplify& e) {
                       const float g = db_gain(e.amount_db);
                       scale(left, g);
                       scale(right, g);
                   },
                   [&](const Effect::PeakNormalize& e) {
                       float peak = 0.0f;
                       for (std::size_t i = 0; i < frames; ++i)
                           peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
                       // Near-silent input is skipped, where dividing by the peak would raise
                       // noise enormously.
                       if (peak <= 0.000001f)
                           return;
                       // e.g. peak 0.5 with target -6 dB gives g of about 1.0 (0.501 / 0.5), so
                       // the loudest sample lands at the target.
                       const float g = db_gain(e.target_db) / peak;
                       scale(left, g);
                       scale(right, g);
                   },
                   [&](const Effect::LoudnessNormalize& e) {
                       normalize_loudness(left, right, sample_rate, e);
                   },
                   [&](const Effect::FadeIn& e) {
                       fade(left, right, e.curve, [](float x) { return std::min(x, 1.0f); });
                   },
                   [&](const Effect::FadeOut& e) {
                       fade(left, right, e.curve,
                            [](float x) { return std::clamp(1.0f - x, 0.0f, 1.0f); });
                   },
                   [&](const Effect::Reverse&) {
                       std::reverse(left.begin(), left.end());
                       std::reverse(right.begin(), right.end());
                   },
                   [&](const Effect::Silence&) {
                       std::fill(left.begin(), left.end(), 0.0f);
                       std::fill(right.begin(), right.end(), 0.0f);
                   },
                   [&](const Effect::Invert&) {
                       scale(left, -1.0f);
                       scale(right, -1.0f);
                   },
                   [&](const Effect::RemoveDcOffset&) {
                       remove_dc(left);
                       remove_dc(right);
                   },
                   [&](const Effect::ParametricEq& e) {
                       dsp::ParametricEq eq;
                       settings::ParametricEqConfig config = e.config;
                       config.enabled = true;
                       eq.update(config, rate);
                       eq.process(left, right);
                   },
                   [&](const Effect::Compressor& e) {
                       settings::CompressorConfig config = e.config;
                       config.enabled = true;
                       // A rate of at least 1 keeps the compressor from being built with a zero
                       // rate, and it starts from a reset signal state.
                       dsp::Compressor compressor(std::max(rate, 1.0f), config);
                       compressor.reset_signal_state();
                       compressor.process(left, right);
                   },
                   [&](const Effect::NoiseReduction& e) { reduce_noise(left, right, e); },
                   [&](const Effect::StereoDelay& e) {
                       // Rates below 8000 Hz are raised to 8000 only for setting up the delay and
                       // reverb; the samples are not resampled.
                       const float r = std::max(rate, 8000.0f);
                       settings::DelayConfig config = e.config;
                       config.enabled = true;
                       dsp::StereoDelay delay(r);
                       delay.update(config, r);
                       // The delay starts at its time, with no glide towards it.
                       delay.reset_signal_state();
                       delay.process(left, right);
                   },
                   [&](const Effect::StereoReverb& e) {
                       const float r = std::max(rate, 8000.0f);
                       settings::ReverbConfig config = e.config;
                       config.enabled = true;
                       dsp::Reverb reverb(r);
                       reverb.update(config, r);
                       reverb.process(left, right);
                   },
               },
               effect.kind);
}

CoreResult<void> apply_offline_effect(Project& project, const Effect& effect,
                                      const EffectAssetWriter& write_asset) {
    // Fails before any rendering when the project has no stretch to work on.
    const auto range = offline_effect_range(project);
    if (!range)
        return tl::unexpected(CoreError::no_frames().with_cause(CoreErrorCause::NoAudioInRange));
    // A profile that does not fit is rejected here, so effect_padding and reduce_noise only ever
    // see fitting profiles on this path.
    if (const auto* nr = std::get_if<Effect::NoiseReduction>(&effect.kind);
        nr != nullptr && !noise_profile_fits(nr->profile)) {
        return tl::unexpected(CoreError::invalid_edit("noise profile does not fit")
                                  .with_cause(CoreErrorCause::NoiseProfileMismatch));
    }
    const std::uint64_t a = range->start;
    const std::uint64_t b = range->end;
    const auto n = static_cast<std::size_t>(range->length());
    const std::size_t pad = effect_padding(effect);
    const std::uint32_t rate = project.sample_rate;

    std::vector<std::size_t> affected;
    for (std::size_t i = 0; i < project.tracks.size(); ++i) {
        const Track& t = project.tracks[i];
        // Only tracks in scope that have a clip overlapping [a, b) are rendered; the others keep
        // their clips.
        if ((!range->scope || t.id == *range->scope) && has_clip_in(t, a, b))
            affected.push_back(i);
    }

    // Every new sample file first.
    std::vector<std::optional<CoreResult<AssetRef>>> assets(affected.size());
    // The per-job memory figure passed to run_per_track: two channels of n + pad floats.
    const std::uint64_t bytes_per_track = 2 * (std::uint64_t{n} + pad) * sizeof(float);
    run_per_track(affected.size(), bytes_per_track, [&](std::size_t k) {
        const Track& track = project.tracks[affected[k]];
        try {
            LargeFloatBuffer left(n + pad);
            LargeFloatBuffer right(n + pad);
            // Only the first n frames receive clip audio. The pad frames after them give a delayed
            // effect room to output the whole range.
            render_clips(track.clips, a, left.span().first(n), right.span().first(n));
            transform_range(effect, left.span(), right.span(), rate);
            std::string name = fmt::format("{} (FX)", track.name);
            // Skipping pad frames cancels the reducer's latency, e.g. pad 1024 keeps frames 1024
            // to 1024 + n of the processed buffer.
            const auto l = left.span().subspan(pad, n);
            const auto r = right.span().subspan(pad, n);
            // Falls back to Asset::from_stereo_samples when no writer is given.
            assets[k] = write_asset ? write_asset(std::move(name), rate, l, r)
                                    : Asset::from_stereo_samples(std::move(name), rate, l, r);
        } catch (const std::bad_alloc&) {
            assets[k] = tl::unexpected(CoreError::io_errno(ENOMEM));
        }
    });
    // Any failed track returns before push_undo, so a failure changes neither the project nor its
    // undo history. Dereferencing the optional relies on run_per_track having run every job.
    for (const auto& asset : assets) {
        if (!*asset)
            return tl::unexpected(asset->error());
    }

    // One undo entry covers all affected tracks.
    project.push_undo();
    for (std::size_t k = 0; k < affected.size(); ++k)
        replace_stretch_clips(project.tracks.edit(affected[k]).clips, a, b, std::move(**assets[k]));
    project.mark_changed();
    return {};
}

}  // namespace quillet::core

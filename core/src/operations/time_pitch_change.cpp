// Tempo, pitch and speed changes of a stretch of the project.
//
// Each track in scope with clips in the stretch is rendered, transformed and
// written to a new sample file; tracks are independent, so several run at
// once (as many as free memory allows, since a ten-minute stereo stretch
// needs a few hundred megabytes of working buffers). The project is changed
// only after every file exists.
#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>
#include <new>

#include "assets/large_float_buffer.hpp"
#include "operations/operation_stretch.hpp"
#include "operations/stretch_jobs.hpp"
#include "operations/stretch_replacement.hpp"
#include "quillet/core/clip_render.hpp"
#include "quillet/core/project.hpp"
#include "quillet/dsp/time_pitch.hpp"

namespace quillet::core {
namespace {

std::string change_label(TimePitchMode mode, float value) {
    switch (mode) {
        case TimePitchMode::Tempo:
            return fmt::format("Tempo {:.2f}x", value);
        case TimePitchMode::Pitch:
            return fmt::format("Pitch {:+.1f}st", value);
        case TimePitchMode::Speed:
            return fmt::format("Speed {:.2f}x", value);
    }
    return {};
}

// Below this many semitones a pitch change leaves the audio as it is.
constexpr float kNoPitchChange = 0.01f;

struct ChangePlan {
    TimePitchMode mode;
    float value;
    // 2^(semitones / 12), for a pitch change.
    double pitch_ratio = 1.0;
    bool keeps_audio = false;
};

ChangePlan make_plan(TimePitchMode mode, float value) {
    ChangePlan plan{mode, value};
    if (mode == TimePitchMode::Pitch) {
        plan.keeps_audio = std::fabs(value) < kNoPitchChange;
        plan.pitch_ratio = std::exp2(std::clamp(static_cast<double>(value), -12.0, 12.0) / 12.0);
    }
    return plan;
}

// Working memory of one track: the rendered pair plus the largest result the
// transform builds from it (and its own accumulators, about the same size).
std::uint64_t working_bytes(const ChangePlan& plan, std::uint64_t frames) {
    double growth = 1.0;
    if (plan.mode == TimePitchMode::Pitch) {
        growth = plan.keeps_audio ? 0.0 : std::max(plan.pitch_ratio, 1.0) + 1.0;
    } else {
        const double f = std::isnan(plan.value) ? 1.0 : std::clamp<double>(plan.value, 0.25, 4.0);
        growth = 1.0 / f;
    }
    const double bytes = static_cast<double>(frames) * 2.0 * sizeof(float) * (1.0 + growth);
    return static_cast<std::uint64_t>(bytes);
}

// A track's clips over the stretch, left and right.
struct RenderedStretch {
    LargeFloatBuffer left;
    LargeFloatBuffer right;
    std::size_t frames = 0;

    std::span<const float> l() const { return left.span(); }
    std::span<const float> r() const { return right.span(); }
};

RenderedStretch render_stretch(const Track& track, std::uint64_t a, std::size_t frames) {
    RenderedStretch out{LargeFloatBuffer(frames), LargeFloatBuffer(frames), frames};
    render_clips(track.clips, a, out.left.span(), out.right.span());
    return out;
}

// The changed audio of one track; consumes the rendered stretch as early as it
// can, so at most two generations of buffers exist at a time.
dsp::StereoSamples transform(RenderedStretch in, const ChangePlan& plan,
                             std::uint32_t sample_rate) {
    switch (plan.mode) {
        case TimePitchMode::Tempo:
            return dsp::time_stretch(in.l(), in.r(), sample_rate, plan.value);
        case TimePitchMode::Speed:
            return dsp::varispeed(in.l(), in.r(), sample_rate, plan.value);
        case TimePitchMode::Pitch:
            break;
    }
    const std::size_t frames = in.frames;
    dsp::StereoSamples stretched =
        dsp::time_stretch(in.l(), in.r(), sample_rate, static_cast<float>(1.0 / plan.pitch_ratio));
    in = {};
    dsp::StereoSamples out = dsp::varispeed(stretched.left, stretched.right, sample_rate,
                                            static_cast<float>(plan.pitch_ratio));
    stretched = {};
    // Exactly the original length: cut, or pad with silence.
    out.left.resize(frames, 0.0f);
    out.right.resize(frames, 0.0f);
    return out;
}

CoreResult<AssetRef> changed_track_asset(const Track& track, std::uint64_t a, std::size_t frames,
                                         const ChangePlan& plan, const std::string& label,
                                         std::uint32_t sample_rate) {
    const std::string name = fmt::format("{} ({})", track.name, label);
    RenderedStretch in = render_stretch(track, a, frames);
    if (plan.keeps_audio)
        return Asset::from_stereo_samples(name, sample_rate, in.l(), in.r());
    const dsp::StereoSamples out = transform(std::move(in), plan, sample_rate);
    if (std::min(out.left.size(), out.right.size()) == 0)
        return AssetRef{};
    return Asset::from_stereo_samples(name, sample_rate, out.left, out.right);
}

}  // namespace

CoreResult<double> Project::apply_time_pitch(TimePitchMode mode, float value) {
    const auto stretch = operation_stretch(*this);
    if (!stretch)
        return tl::unexpected(CoreError::no_frames().with_cause(CoreErrorCause::NoAudioInRange));
    const std::uint64_t a = stretch->start;
    const std::uint64_t b = stretch->end;
    const std::uint64_t h = stretch->length();
    const ChangePlan plan = make_plan(mode, value);
    const std::string label = change_label(mode, value);

    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const Track& t = tracks[i];
        if ((!stretch->scope || t.id == *stretch->scope) && has_clip_in(t, a, b))
            candidates.push_back(i);
    }
    if (candidates.empty())
        return tl::unexpected(CoreError::no_frames().with_cause(CoreErrorCause::NoAudioInRange));

    // Every new sample file first; a null asset marks a track whose result
    // came out empty, which then stays as it is.
    std::vector<std::optional<CoreResult<AssetRef>>> assets(candidates.size());
    run_per_track(candidates.size(), working_bytes(plan, h), [&](std::size_t k) {
        try {
            assets[k] = changed_track_asset(tracks[candidates[k]], a, static_cast<std::size_t>(h),
                                            plan, label, sample_rate);
        } catch (const std::bad_alloc&) {
            assets[k] = tl::unexpected(CoreError::io_errno(ENOMEM));
        }
    });
    std::uint64_t last_length = 0;
    bool any = false;
    for (const auto& asset : assets) {
        if (!*asset)
            return tl::unexpected(asset->error());
        if (**asset) {
            any = true;
            last_length = (**asset)->frames();
        }
    }
    if (!any)
        return tl::unexpected(CoreError::no_frames().with_cause(CoreErrorCause::NoAudioInRange));

    push_undo();
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        if (AssetRef& asset = **assets[k])
            replace_stretch_clips(tracks.edit(candidates[k]).clips, a, b, std::move(asset));
    }
    if (selection)
        *selection = Selection{stretch->scope, a, base::sat_add(a, last_length)};
    mark_changed();
    return static_cast<double>(last_length) /
           static_cast<double>(std::max<std::uint32_t>(sample_rate, 1));
}

}  // namespace quillet::core

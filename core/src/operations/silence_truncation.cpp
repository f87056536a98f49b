// Silence preview and truncation of a stretch of the project.
//
// Neither step holds a whole stretch in memory. The analysis marks its 10 ms
// windows block by block (analysis_mix.cpp), and each rebuilt track streams
// its kept ranges, joined by crossfades, straight into its new sample file,
// keeping only the last join's worth of output open for the next crossfade.
// Only kept audio is rendered, and the rebuilt tracks are written in parallel.
#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <new>

#include "mix/analysis_mix.hpp"
#include "operations/operation_stretch.hpp"
#include "operations/silence_windows.hpp"
#include "operations/stretch_replacement.hpp"
#include "quillet/base/worker_pool.hpp"
#include "quillet/core/clip_render.hpp"
#include "quillet/core/project.hpp"
#include "quillet/core/temp_file.hpp"

namespace quillet::core {
namespace {

struct KeepPlan {
    OperationStretch stretch;
    std::vector<FrameRange> keep;
    std::uint64_t kept = 0;
};

std::optional<KeepPlan> plan_keep_ranges(const Project& project, const SilenceSettings& settings) {
    const auto stretch = operation_stretch(project);
    if (!stretch)
        return std::nullopt;
    const SilenceWindowing w = SilenceWindowing::make(project.sample_rate, settings);
    const std::vector<std::uint8_t> silent = mark_stretch_windows(project, *stretch, w);
    KeepPlan plan{*stretch, keep_ranges_from_windows(silent, stretch->length(), w), 0};
    plan.kept = kept_frames(plan.keep);
    return plan;
}

SilenceReport make_report(const KeepPlan& plan, std::uint32_t sample_rate) {
    return silence_report(plan.stretch.length(), plan.keep, sample_rate);
}

// The length of a crossfaded join: 8 ms, at least 16 frames.
std::uint64_t join_frames(std::uint32_t sample_rate) {
    const double x = std::round(static_cast<double>(sample_rate) * 0.008);
    return std::max<std::uint64_t>(base::saturating_cast<std::uint64_t>(x), 16);
}

// Builds a track's trimmed audio (its kept ranges in order, each later one
// crossfaded into the output so far) and writes it to a new sample file. The
// last `join` frames of output stay in the staging buffers, because the next
// crossfade may still change them; everything older goes to the file.
class TrimmedTrackWriter {
  public:
    TrimmedTrackWriter(const Track& track, std::uint64_t stretch_start, std::uint64_t join,
                       SampleFileWriter file)
        : clips_(track.clips),
          stretch_start_(stretch_start),
          join_(static_cast<std::size_t>(join)),
          file_(std::move(file)),
          left_(kBlockFrames + join_),
          right_(kBlockFrames + join_),
          fade_left_(join_),
          fade_right_(join_),
          interleaved_(2 * (kBlockFrames + join_)) {}

    CoreResult<void> add_range(FrameRange range) {
        std::uint64_t from = range.start;
        if (total_ > 0) {
            const std::size_t fade = static_cast<std::size_t>(
                std::min<std::uint64_t>({join_, total_, range.end - range.start}));
            const std::span<float> fl = std::span(fade_left_).first(fade);
            const std::span<float> fr = std::span(fade_right_).first(fade);
            render_clips(clips_, stretch_start_ + from, fl, fr);
            // Staging always holds at least min(join, total) frames, so the
            // overlap lies inside it.
            float* ol = left_.data() + (pending_ - fade);
            float* orr = right_.data() + (pending_ - fade);
            for (std::size_t i = 0; i < fade; ++i) {
                const float w = static_cast<float>(i) / static_cast<float>(fade);
                ol[i] = (1.0f - w) * ol[i] + w * fl[i];
                orr[i] = (1.0f - w) * orr[i] + w * fr[i];
            }
            from += fade;
        }
        while (from < range.end) {
            const std::size_t count =
                static_cast<std::size_t>(std::min<std::uint64_t>(kBlockFrames, range.end - from));
            if (auto r = make_room(count); !r)
                return r;
            render_clips(clips_, stretch_start_ + from, std::span(left_).subspan(pending_, count),
                         std::span(right_).subspan(pending_, count));
            pending_ += count;
            total_ += count;
            from += count;
        }
        return {};
    }

    CoreResult<TempFile> finish() && {
        if (auto r = write_out(pending_); !r)
            return tl::unexpected(r.error());
        return std::move(file_).finish();
    }

    std::uint64_t frames() const { return total_; }

  private:
    static constexpr std::size_t kBlockFrames = 65536;

    CoreResult<void> make_room(std::size_t count) {
        if (pending_ + count <= left_.size())
            return {};
        return write_out(pending_ - std::min(join_, pending_));
    }

    // Writes the oldest `count` staged frames and keeps the rest at the front.
    CoreResult<void> write_out(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            interleaved_[2 * i] = left_[i];
            interleaved_[2 * i + 1] = right_[i];
        }
        if (auto r = file_.write(std::span(interleaved_).first(2 * count)); !r)
            return r;
        std::copy(left_.begin() + count, left_.begin() + pending_, left_.begin());
        std::copy(right_.begin() + count, right_.begin() + pending_, right_.begin());
        pending_ -= count;
        return {};
    }

    const std::vector<Clip>& clips_;
    std::uint64_t stretch_start_;
    std::size_t join_;
    SampleFileWriter file_;
    std::vector<float> left_, right_;
    std::vector<float> fade_left_, fade_right_;
    std::vector<float> interleaved_;
    std::size_t pending_ = 0;
    std::uint64_t total_ = 0;
};

CoreResult<AssetRef> write_trimmed_track(const Track& track, const KeepPlan& plan,
                                         std::uint32_t sample_rate) {
    auto file = SampleFileWriter::create();
    if (!file)
        return tl::unexpected(file.error());
    TrimmedTrackWriter writer(track, plan.stretch.start, join_frames(sample_rate),
                              std::move(*file));
    for (const FrameRange& range : plan.keep) {
        if (auto r = writer.add_range(range); !r)
            return tl::unexpected(r.error());
    }
    const std::uint64_t frames = writer.frames();
    auto done = std::move(writer).finish();
    if (!done)
        return tl::unexpected(done.error());
    return Asset::from_stereo_temp_file(fmt::format("{} (Trimmed)", track.name), std::nullopt,
                                        sample_rate, frames, std::move(*done));
}

}  // namespace

SilenceReport Project::preview_silence(const SilenceSettings& settings) const {
    const auto plan = plan_keep_ranges(*this, settings);
    if (!plan)
        return {};
    return make_report(*plan, sample_rate);
}

CoreResult<SilenceReport> Project::truncate_silence(const SilenceSettings& settings) {
    const auto plan = plan_keep_ranges(*this, settings);
    if (!plan)
        return tl::unexpected(CoreError::no_frames().with_cause(CoreErrorCause::NoAudioInRange));
    const std::uint64_t a = plan->stretch.start;
    const std::uint64_t b = plan->stretch.end;
    const std::uint64_t h = b - a;
    if (plan->kept == h)
        return make_report(*plan, sample_rate);

    // Every new sample file first: nothing in the project changes until all
    // of them exist.
    std::vector<std::size_t> rebuilt;
    const TrackScope scope = plan->stretch.scope;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if ((!scope || tracks[i].id == *scope) && has_clip_in(tracks[i], a, b))
            rebuilt.push_back(i);
    }
    std::vector<std::optional<CoreResult<AssetRef>>> assets(rebuilt.size());
    base::parallel_for_chunks(rebuilt.size(), 1, [&](std::size_t k0, std::size_t k1) {
        for (std::size_t k = k0; k < k1; ++k) {
            try {
                assets[k] = write_trimmed_track(tracks[rebuilt[k]], *plan, sample_rate);
            } catch (const std::bad_alloc&) {
                assets[k] = tl::unexpected(CoreError::io_errno(ENOMEM));
            }
        }
    });
    for (const auto& asset : assets) {
        if (!*asset)
            return tl::unexpected(asset->error());
    }

    push_undo();
    const std::uint64_t removed = h - plan->kept;
    std::size_t next = 0;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (next < rebuilt.size() && rebuilt[next] == i) {
            replace_stretch_clips(tracks.edit(i).clips, a, b, std::move(**assets[next]));
            ++next;
            continue;
        }
        if (scope)
            continue;
        // A track with nothing in the stretch only closes the gap behind it.
        const auto& clips = tracks[i].clips;
        if (std::none_of(clips.begin(), clips.end(),
                         [&](const Clip& c) { return c.timeline_start >= b; }))
            continue;
        for (Clip& c : tracks.edit(i).clips) {
            if (c.timeline_start >= b)
                c.timeline_start = base::sat_sub(c.timeline_start, removed);
        }
    }
    if (selection)
        selection->end = base::sat_add(selection->start, plan->kept);
    mark_changed();
    return make_report(*plan, sample_rate);
}

}  // namespace quillet::core

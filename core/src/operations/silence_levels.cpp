/*
 * Caches the per-window levels of the operation stretch so that reports for different silence
 * settings need no new render. measure stores the levels together with the project's identity,
 * revision, rate and stretch; fits tells whether that cache still matches a project; report
 * thresholds the stored levels with the given settings. A cache taken with no stretch holds no
 * levels and reports nothing.
 */
#include "quillet/core/silence_levels.hpp"

#include "mix/analysis_mix.hpp"
#include "operations/operation_stretch.hpp"
#include "operations/silence_windows.hpp"
#include "quillet/core/project.hpp"

namespace quillet::core {

SilenceLevels SilenceLevels::measure(const Project& project) {
    SilenceLevels levels;
    levels.identity_ = project.identity();
    levels.revision_ = project.revision;
    levels.sample_rate_ = project.sample_rate;
    const auto stretch = operation_stretch(project);
    if (!stretch)
        return levels;
    levels.has_stretch_ = true;
    levels.scope_ = stretch->scope;
    levels.start_ = stretch->start;
    levels.end_ = stretch->end;
    // The window length follows from the rate alone.
    const std::uint64_t window = SilenceWindowing::make(project.sample_rate, {}).window;
    levels.level_db_ = measure_stretch_levels(project, *stretch, window);
    return levels;
}

bool SilenceLevels::fits(const Project& project) const {
    if (project.identity() != identity_ || project.revision != revision_ ||
        project.sample_rate != sample_rate_) {
        return false;
    }
    const auto stretch = operation_stretch(project);
    if (!stretch)
        return !has_stretch_;
    // A cache taken without a stretch fits only a project that still has none, and one taken with
    // a stretch never fits a project without one.
    return has_stretch_ && stretch->scope == scope_ && stretch->start == start_ &&
           stretch->end == end_;
}

SilenceReport SilenceLevels::report(const SilenceSettings& settings) const {
    if (!has_stretch_)
        return {};
    // The window length depends only on the rate, so it equals the one used at measure time and
    // level_db_[k] still belongs to window k.
    const SilenceWindowing w = SilenceWindowing::make(sample_rate_, settings);
    std::vector<std::uint8_t> silent(level_db_.size());
    for (std::size_t k = 0; k < silent.size(); ++k)
        silent[k] = level_db_[k] < w.threshold_db ? 1 : 0;
    const std::uint64_t frames = end_ - start_;
    const std::vector<FrameRange> keep = keep_ranges_from_windows(silent, frames, w);
    return silence_report(frames, keep, sample_rate_);
}

}  // namespace quillet::core

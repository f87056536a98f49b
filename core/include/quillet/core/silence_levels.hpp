// The silence preview of a dialog whose sliders move: the 10 ms window levels
// of the analysis mix over the operation's stretch are measured once, and each
// report for other settings is derived from them with the arithmetic of
// `Project::preview_silence`, so it equals that preview exactly.
//
// The levels belong to one state of the project (its identity, revision,
// stretch and rate); `fits` tells whether they still do.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "quillet/core/silence.hpp"

namespace quillet::core {

class Project;

class SilenceLevels {
  public:
    static SilenceLevels measure(const Project& project);

    bool fits(const Project& project) const;
    // What `project.preview_silence(settings)` gives for the measured state.
    SilenceReport report(const SilenceSettings& settings) const;

  private:
    std::uint64_t identity_ = 0;
    std::uint64_t revision_ = 0;
    std::uint32_t sample_rate_ = 0;
    // The stretch measured; none without audio (every report is all zeros).
    std::optional<std::uint64_t> scope_;
    std::uint64_t start_ = 0;
    std::uint64_t end_ = 0;
    bool has_stretch_ = false;
    std::vector<double> level_db_;
};

}  // namespace quillet::core

// The division of the project into named stretches between markers, one file
// each in an export by markers.
#include <fmt/format.h>

#include <string_view>

#include "quillet/base/utf8.hpp"
#include "quillet/core/project.hpp"

namespace quillet::core {

std::vector<ExportSegment> Project::marker_segments(bool include_intro) const {
    std::vector<ExportSegment> segments;
    const std::uint64_t project_end = tracks_end_frame(tracks);
    if (project_end == 0 || markers.empty())
        return segments;
    std::vector<Marker> sorted = markers;
    sort_markers_by_frame(sorted);

    if (include_intro && sorted.front().frame != 0) {
        segments.push_back({"Intro", 0, std::min(sorted.front().frame, project_end)});
    }
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const std::uint64_t start = sorted[i].frame;
        if (start >= project_end)
            break;
        const std::uint64_t end =
            i + 1 < sorted.size() ? std::min(sorted[i + 1].frame, project_end) : project_end;
        if (start >= end)
            continue;
        // Marker names are typed by users in any script: Unicode white space
        // (the ideographic space included) goes at both ends.
        const std::string_view name = base::trim_unicode_white_space(sorted[i].name);
        segments.push_back(
            {name.empty() ? fmt::format("Segment_{}", i + 1) : std::string(name), start, end});
    }
    return segments;
}

}  // namespace quillet::core

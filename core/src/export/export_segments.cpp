// The division of the project into named stretches between markers, one file
// each in an export by markers.
#include <fmt/format.h>

#include <string_view>

#include "quillet/core/project.hpp"

namespace quillet::core {
namespace {

bool is_white_space(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0d) || cp == 0x20 || cp == 0x85 || cp == 0xa0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200a) || cp == 0x2028 || cp == 0x2029 || cp == 0x202f ||
           cp == 0x205f || cp == 0x3000;
}

// Decodes the code point of the UTF-8 sequence text[at, at + len). Malformed
// input decodes to something that is not white space, so it is kept.
char32_t decode(std::string_view text, std::size_t at, std::size_t len) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    if (len == 1)
        return byte(0);
    char32_t cp = byte(0) & (0x7f >> len);
    for (std::size_t i = 1; i < len; ++i)
        cp = (cp << 6) | (byte(i) & 0x3f);
    return cp;
}

std::size_t sequence_length(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if ((lead & 0xe0) == 0xc0)
        return 2;
    if ((lead & 0xf0) == 0xe0)
        return 3;
    if ((lead & 0xf8) == 0xf0)
        return 4;
    return 1;
}

// Marker names are typed by users in any script: trims Unicode white space
// (the ideographic space included) at both ends.
std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t len = sequence_length(static_cast<unsigned char>(text[begin]));
        if (begin + len > text.size() || !is_white_space(decode(text, begin, len)))
            break;
        begin += len;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t lead = end - 1;
        while (lead > begin && (static_cast<unsigned char>(text[lead]) & 0xc0) == 0x80)
            --lead;
        const std::size_t len = end - lead;
        if (sequence_length(static_cast<unsigned char>(text[lead])) != len ||
            !is_white_space(decode(text, lead, len))) {
            break;
        }
        end = lead;
    }
    return text.substr(begin, end - begin);
}

}  // namespace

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
        const std::string_view name = trim_white_space(sorted[i].name);
        segments.push_back(
            {name.empty() ? fmt::format("Segment_{}", i + 1) : std::string(name), start, end});
    }
    return segments;
}

}  // namespace quillet::core

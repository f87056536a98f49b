// The one action the timeline panel hands back to the frame instead of carrying
// it out while it draws; a later request of the same frame replaces an earlier
// one.
#pragma once

#include <cstdint>

namespace quillet::ui {

struct TimelineRequest {
    enum class Kind : std::uint8_t {
        Seek,
        SelectTrack,
        NewTrack,
        ImportAudio,
        LoadDemoSession,
        StartRecording,
        EditMarker,
    };
    Kind kind;
    std::uint64_t value = 0;
    friend bool operator==(const TimelineRequest&, const TimelineRequest&) = default;
};

}  // namespace quillet::ui

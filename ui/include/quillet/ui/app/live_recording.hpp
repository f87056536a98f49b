// A recording in progress as the interface sees it: where it goes, how far it
// got, and the recorder's sink whose live summaries the timeline draws.
#pragma once

#include <cstdint>
#include <memory>

#include "quillet/core/recording_sink.hpp"

namespace quillet::ui {

// A recording in progress, as the timeline draws it.
struct LiveRecording {
    std::uint64_t track_id = 0;
    std::uint64_t start_frame = 0;
    // Frames written so far (one acquire load of the sink's counter).
    std::uint64_t frames_written = 0;
    // The recorder's sink; its live summaries are read under its read lock.
    std::shared_ptr<const core::SharedRecordingSink> sink;
};

}  // namespace quillet::ui

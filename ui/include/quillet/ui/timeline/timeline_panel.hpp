// The timeline panel: the header strip with the track list title and its three
// buttons (the ruler beside it), the scrolling track rows drawn by the canvas,
// the footer, and the empty state of a project without tracks. Besides drawing
// it follows the playhead, turns pinch, wheel and middle-button input into
// zooming and scrolling, and carries out the track edits the rows asked for.
// What needs the whole application record comes back as one `TimelineRequest`.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "quillet/core/project.hpp"
#include "quillet/core/recording_sink.hpp"
#include "quillet/gui/ui.hpp"
#include "quillet/ui/app/live_recording.hpp"
#include "quillet/ui/app/preferences.hpp"
#include "quillet/ui/theme/theme.hpp"
#include "quillet/ui/timeline/spectrogram_cache.hpp"
#include "quillet/ui/timeline/timeline_request.hpp"
#include "quillet/ui/timeline/timeline_view.hpp"
#include "quillet/ui/timeline/track_header.hpp"

namespace quillet::ui {

// What the panel reads of the engine once per frame, and the frame's clock.
struct TimelineTransport {
    // While recording: the recording's start plus the frames written; else the
    // engine's position; 0 without an engine.
    std::uint64_t playhead_frame = 0;
    bool playing = false;
    std::optional<LiveRecording> recording;
    // The frame's one monotonic clock reading (the snap glow plays on it).
    std::chrono::steady_clock::time_point now;
};

// What the rows need to paint spectrograms: the application's tile cache and
// display settings. Without a cache, spectrogram lanes show a flat placeholder.
struct TimelineSpectrograms {
    SpectrogramTileCache* cache = nullptr;
    dsp::SpectrogramSettings settings;
};

// Draws the panel into `ui`'s whole region and returns the frame's request.
// The keymap preset gives the keys the empty state's hint names.
std::optional<TimelineRequest> show_timeline_panel(gui::Ui& ui, const ThemePalette& palette,
                                                   Language language, KeymapPreset keymap,
                                                   core::Project& project,
                                                   const TimelineTransport& transport,
                                                   TimelineView& view,
                                                   const TimelineSpectrograms& spectrograms = {});

// The scrolling body: one row per track (header and lane), then the add-track
// row. Rows outside the visible rectangle are skipped unless they own the drag
// in progress.
void draw_timeline_canvas(gui::Ui& ui, const ThemePalette& palette, Language language,
                          core::Project& project, TimelineView& view, std::uint32_t sample_rate,
                          const TimelineTransport& transport, TimelineSlots& slots,
                          const TimelineSpectrograms& spectrograms = {});

// The empty state's hint line in Linux key form: "key: label" pairs joined by
// "  ·  ", naming the preset's keys (a preset without mark keys has no range
// pair).
std::string empty_timeline_hint(Language language, KeymapPreset keymap);

// The three buttons of the empty state; a click writes its request.
void empty_timeline_placeholder(gui::Ui& ui, const ThemePalette& palette, Language language,
                                std::optional<TimelineRequest>& request);

}  // namespace quillet::ui

// The controls in the header strip of every track row: the name field with the
// delete and move buttons, the row of chips (record arm, mute, solo, effects,
// automation, view mode) and the gain slider with the pan knob.
//
// The routines change the track's own fields in place or leave a request in a
// slot the panel owns; the panel carries the slots out after the canvas has
// drawn (`apply_timeline_slots`), so no track disappears while its row draws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillet/core/project.hpp"
#include "quillet/core/track.hpp"
#include "quillet/gui/ui.hpp"
#include "quillet/ui/app/preferences.hpp"
#include "quillet/ui/theme/theme.hpp"
#include "quillet/ui/timeline/timeline_request.hpp"
#include "quillet/ui/timeline/timeline_view.hpp"

namespace quillet::ui {

// What the canvas and the headers ask the panel to do after drawing; empty at
// the start of every frame.
struct TimelineSlots {
    std::optional<std::uint64_t> arm;
    std::optional<std::uint64_t> remove;
    std::optional<std::size_t> move_up;
    std::optional<std::size_t> move_down;
    // Razor split: (track id, frame).
    std::optional<std::pair<std::uint64_t, std::uint64_t>> split;
    // The project changed in a way the mix must hear.
    bool changed = false;
    std::optional<TimelineRequest> request;
    // A track's name field holds the keyboard focus: its rename goes on.
    bool name_focused = false;
};

// Carries out the slots in order: arm (toggles this track, disarms the others;
// no undo), delete (undo entry, selection scoped to it cleared, the selected
// track moves to the first remaining one), move up, move down (undo entries,
// only when the move is possible), the razor split, then one revision step
// for the changed flag.
void apply_timeline_slots(core::Project& project, TimelineView& view, const TimelineSlots& slots);

// The end of the panel's frame for the headers' undo entries: a pointer
// gesture goes on while the primary button is held, a rename while a name
// field keeps the focus.
void end_header_gestures(core::Project& project, TimelineView& view, const TimelineSlots& slots,
                         bool pointer_held);

// The fields of a track the header controls edit; the canvas copies them out
// of the track, lets the controls change the copy, and writes back only what
// changed, so a track shared with the undo history is not copied every frame.
struct TrackHeaderFields {
    std::string name;
    bool muted = false;
    bool solo = false;
    core::ViewMode view_mode = core::ViewMode::Waveform;
    bool show_automation = false;
    float gain_db = 0.0f;
    float pan = 0.0f;

    static TrackHeaderFields of(const core::Track& track);
    void store_into(core::Track& track) const;
    bool differs_from(const core::Track& track) const;
    // Mute, solo, gain or pan differ: the changes a header's pointer gesture
    // makes with an undo entry (arm, view mode and the automation chip make
    // none).
    bool pointer_edit_differs_from(const core::Track& track) const;
    // Back to the track's mute, solo, gain and pan.
    void keep_pointer_fields_of(const core::Track& track);
};

// Writes the header's fields back into the track at `index` when they differ,
// after the undo entry of the gesture that changed them: a rename under the
// name field's gesture, mute, solo, gain and pan under the pointer's. The rest
// of a pointer gesture that an Undo ended changes nothing.
void store_header_fields(core::Project& project, TimelineView& view, std::size_t index,
                         TrackHeaderFields fields);

// Width of a header chip from its label's characters (not bytes): 0 or 1 →
// 21, 2 → 25, 3 → 29, 4 or more → 34.
float header_chip_width(std::string_view label);

// The caption of the chip that shows a track's volume automation, the same in
// every language; texts that point the user to the chip name it so.
inline constexpr std::string_view kAutomationChipCaption = "ENV";

// A small framed button; true when clicked.
bool header_chip(gui::Ui& ui, const ThemePalette& palette, std::string_view label, bool active,
                 gui::Color active_colour, std::string_view tooltip);

// Any channel-strip module or plug-in slot of the track is enabled.
bool track_effects_active(const settings::TrackFxConfig& fx);

struct FxChipState {
    std::string label;
    std::string tooltip;
    bool active = false;
    gui::Color colour;
};
FxChipState fx_chip_state(const settings::TrackFxConfig& fx, bool selected,
                          const ThemePalette& palette, Language language);

// "C" within ±0.03, else "L{}" or "R{}" in whole percent.
std::string pan_text(float pan);
// "{:+.1}".
std::string gain_text(float gain_db);

// True while the name field holds the keyboard focus.
bool track_header_menu(gui::Ui& ui, std::string& name, const ThemePalette& palette,
                       std::optional<std::uint64_t>& selected_track, std::uint64_t track_id,
                       Language language, std::optional<std::uint64_t>& delete_slot,
                       std::size_t index, std::size_t count,
                       std::optional<std::size_t>& move_down_slot,
                       std::optional<std::size_t>& move_up_slot);

void track_header_controls(gui::Ui& ui, const ThemePalette& palette, bool& muted, bool& solo,
                           bool armed, core::ViewMode& view_mode, const settings::TrackFxConfig& fx,
                           const std::vector<core::AutomationPoint>& automation,
                           bool& show_automation, Language language,
                           std::optional<std::uint64_t>& arm_slot, std::uint64_t track_id,
                           bool& changed, bool is_selected,
                           std::optional<std::uint64_t>& selected_track,
                           std::optional<TimelineRequest>& request);

void track_gain_pan(gui::Ui& ui, float& gain_db, float& pan, const ThemePalette& palette,
                    gui::Color track_colour, Language language, bool& changed);

}  // namespace quillet::ui

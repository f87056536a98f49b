// Index:
//   [SECTION] Slots carried out after the canvas
//   [SECTION] Rules
//   [SECTION] Header chip
//   [SECTION] Name row
//   [SECTION] Chip row
//   [SECTION] Gain and pan
#include "quillet/ui/timeline/track_header.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "quillet/base/utf8.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/ui/timeline/timeline_texts.hpp"
#include "quillet/ui/widgets/icons.hpp"
#include "quillet/ui/widgets/widgets.hpp"

namespace quillet::ui {

// [SECTION] Slots carried out after the canvas ---------------------------------

void apply_timeline_slots(core::Project& project, TimelineView& view, const TimelineSlots& slots) {
    // slots.arm holds the id of the track whose R chip was clicked this frame.
    if (slots.arm) {
        // At most one track is armed; the armed track's own chip disarms it.
        for (std::size_t i = 0; i < project.tracks.size(); ++i) {
            const core::Track& t = project.tracks[i];
            // The clicked track toggles and every other track is cleared, so a click on an unarmed
            // track moves the arm to it. Tracks whose flag already matches are never passed to
            // edit().
            const bool armed = t.id == *slots.arm ? !t.armed : false;
            if (t.armed != armed)
                project.tracks.edit(i).armed = armed;
        }
    }
    // Nothing happens when the id is no longer present. The undo snapshot is taken before erasing.
    // A selection tied to the removed track is dropped, and if that track was selected, selection
    // passes to the first remaining track, or to none.
    if (slots.remove) {
        if (auto index = project.tracks.index_of(*slots.remove)) {
            project.push_undo();
            project.tracks.erase(*index);
            if (project.selection && project.selection->track_id == *slots.remove)
                project.selection.reset();
            project.mark_changed();
            if (view.selected_track == *slots.remove) {
                view.selected_track = project.tracks.empty()
                                          ? std::nullopt
                                          : std::optional<std::uint64_t>(project.tracks.front().id);
            }
        }
    }
    // Swaps two tracks by copying both and erasing the higher index first, so the lower index
    // stays valid, then reinserting at the lower index in swapped order. E.g. a 2 and b 1: indices
    // 2 and 1 are erased, then the old track 2 goes in at 1 and the old track 1 at 2.
    auto swap_tracks = [&](std::size_t a, std::size_t b) {
        project.push_undo();
        core::Track first = project.tracks[a];
        core::Track second = project.tracks[b];
        project.tracks.erase(b > a ? b : a);
        project.tracks.erase(b > a ? a : b);
        const std::size_t lo = std::min(a, b);
        project.tracks.insert(lo, a < b ? std::move(second) : std::move(first));
        project.tracks.insert(lo + 1, a < b ? std::move(first) : std::move(second));
        project.mark_changed();
    };
    if (slots.move_up) {
        const std::size_t i = *slots.move_up;
        // Index 0 cannot move up, and indices at or past the end are ignored, as they can be after
        // a removal earlier in this function.
        if (i > 0 && i < project.tracks.size())
            swap_tracks(i, i - 1);
    }
    if (slots.move_down) {
        const std::size_t i = *slots.move_down;
        if (i + 1 < project.tracks.size())
            swap_tracks(i, i + 1);
    }
    if (slots.split)
        project.split_at(slots.split->second, slots.split->first);
    // Set by header controls that edited a track; the project is marked changed once, here.
    if (slots.changed)
        project.mark_changed();
}

void end_header_gestures(core::Project& project, TimelineView& view, const TimelineSlots& slots,
                         bool pointer_held) {
    // Closes the per-frame undo gestures: header_undo gets whether the primary button is held, and
    // rename_undo whether the name field had focus this frame.
    view.header_undo.frame_end(project, pointer_held);
    view.rename_undo.frame_end(project, slots.name_focused);
}

// [SECTION] Rules ----------------------------------------------------------------

TrackHeaderFields TrackHeaderFields::of(const core::Track& t) {
    // Copies the seven header-editable fields out of a track; store_into writes the same seven
    // back.
    return {t.name, t.muted, t.solo, t.view_mode, t.show_automation, t.gain_db, t.pan};
}

void TrackHeaderFields::store_into(core::Track& t) const {
    t.name = name;
    t.muted = muted;
    t.solo = solo;
    t.view_mode = view_mode;
    t.show_automation = show_automation;
    t.gain_db = gain_db;
    t.pan = pan;
}

// Compares only the fields edited by clicks and drags (mute, solo, gain and pan); name, view mode
// and the automation toggle are left out.
bool TrackHeaderFields::pointer_edit_differs_from(const core::Track& t) const {
    return muted != t.muted || solo != t.solo || gain_db != t.gain_db || pan != t.pan;
}

// Replaces this frame's mute, solo, gain and pan edits with the track's current values.
void TrackHeaderFields::keep_pointer_fields_of(const core::Track& t) {
    muted = t.muted;
    solo = t.solo;
    gain_db = t.gain_db;
    pan = t.pan;
}

// Writes one frame's header edits into a track. When header_undo reports ended, pointer edits are
// dropped and the track's values kept. Name changes and pointer edits record into separate undo
// gestures before the write. Fields equal to the track leave both the track and the undo state
// untouched.
void store_header_fields(core::Project& project, TimelineView& view, std::size_t index,
                         TrackHeaderFields fields) {
    // A reference into project.tracks, read only before edit() is called on the same index.
    const core::Track& track = project.tracks[index];
    if (view.header_undo.ended())
        fields.keep_pointer_fields_of(track);
    if (!fields.differs_from(track))
        return;
    // The project still holds the state from before the change.
    if (fields.name != track.name)
        view.rename_undo.record(project);
    if (fields.pointer_edit_differs_from(track))
        view.header_undo.record(project);
    fields.store_into(project.tracks.edit(index));
}

bool TrackHeaderFields::differs_from(const core::Track& t) const {
    // Gain and pan compare as bits: a slider may write a NaN-free value equal
    // to the old one, which is no change.
    return name != t.name || muted != t.muted || solo != t.solo || view_mode != t.view_mode ||
           show_automation != t.show_automation || gain_db != t.gain_db || pan != t.pan;
}

// Width grows with the label's count of code points, not bytes: FX·3 has four code points and gets
// 34 px.
float header_chip_width(std::string_view label) {
    switch (base::count_code_points(label)) {
        case 0:
        case 1:
            return 21.0f;
        case 2:
            return 25.0f;
        case 3:
            return 29.0f;
        default:
            return 34.0f;
    }
}

// True when any built-in effect or any AU slot is enabled; a list of AU slots that are all
// disabled counts as inactive.
bool track_effects_active(const settings::TrackFxConfig& fx) {
    if (fx.noise_reduction.enabled || fx.gate.enabled || fx.eq.enabled || fx.deesser.enabled ||
        fx.compressor.enabled || fx.delay.enabled || fx.reverb.enabled)
        return true;
    return std::any_of(fx.au_plugins.begin(), fx.au_plugins.end(),
                       [](const settings::AuPluginSlot& s) { return s.enabled; });
}

// With AU slots, the label shows their count and the tooltip lists their names, e.g. two slots
// named A and B give FX·2 and "A, B". Without slots the label is plain FX. Active effects colour
// the chip with the accent; otherwise the chip is lit in text colour only while the track is
// selected.
FxChipState fx_chip_state(const settings::TrackFxConfig& fx, bool selected,
                          const ThemePalette& palette, Language language) {
    FxChipState s;
    const std::size_t n = fx.au_plugins.size();
    if (n > 0) {
        s.label = fmt::format("FX·{}", n);
        std::string names;
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0)
                names += ", ";
            names += fx.au_plugins[i].name;
        }
        s.tooltip =
            texts::kFxChipSlotsHover.format(language, texts::kOpenInspector(language), n, names);
    } else {
        s.label = "FX";
        s.tooltip = std::string(texts::kOpenInspectorForTrack(language));
    }
    if (track_effects_active(fx)) {
        s.active = true;
        s.colour = palette.accent;
    } else {
        s.active = selected;
        s.colour = palette.text;
    }
    return s;
}

// Values inside ±0.03, and NaN, which fails the comparison, show C. Other values get a side letter
// and a whole percent, e.g. −0.25 gives L25 and 0.5 gives R50.
std::string pan_text(float pan) {
    if (!(std::fabs(pan) >= 0.03f))
        return "C";
    if (pan < 0.0f)
        return fmt::format("L{:.0f}", -pan * 100.0f);
    return fmt::format("R{:.0f}", pan * 100.0f);
}

// Always signed with one decimal, e.g. 0 gives +0.0 and −3 gives -3.0.
std::string gain_text(float gain_db) {
    return fmt::format("{:+.1f}", gain_db);
}

// [SECTION] Header chip -----------------------------------------------------------

bool header_chip(gui::Ui& ui, const ThemePalette& palette, std::string_view label, bool active,
                 gui::Color active_colour, std::string_view tooltip) {
    const gui::Response r =
        ui.allocate({header_chip_width(label), 20.0f}, gui::Sense::Click, ui.next_auto_id());
    gui::Color fill = palette.control;
    gui::Color outline = palette.border;
    gui::Color text = palette.text_muted;
    // The active state takes priority over hover; hover only brightens an inactive chip.
    if (active) {
        fill = active_colour;
        outline = active_colour;
        // On a `text` fill the white label would vanish in the dark theme.
        text = active_colour == palette.text ? label_on_text_fill(palette) : gui::Color::white();
    } else if (r.hovered) {
        fill = palette.hover;
        outline = palette.border_strong;
        text = palette.text;
    }
    const gui::Painter p = ui.painter();
    p.rect_filled(r.rect, 4.0f, fill);
    p.rect_stroke(r.rect, 4.0f, 1.0f, outline);
    p.text(r.rect.center(), gui::kCenterCenter, label, gui::FontId::monospace(9.5f), text);
    r.on_hover_text(ui.gui(), tooltip);
    return r.clicked;
}

// [SECTION] Name row ---------------------------------------------------------------

bool track_header_menu(gui::Ui& ui, std::string& name, const ThemePalette& palette,
                       std::optional<std::uint64_t>& selected_track, std::uint64_t track_id,
                       Language language, std::optional<std::uint64_t>& delete_slot,
                       std::size_t index, std::size_t count,
                       std::optional<std::size_t>& move_down_slot,
                       std::optional<std::size_t>& move_up_slot) {
    // Returns whether the name field has focus this frame; focus on the field also selects the
    // track.
    bool focused = false;
    ui.horizontal([&](gui::Ui& row) {
        gui::TextFieldLook look;
        look.font = gui::FontId::proportional(13.0f);
        look.text_color = palette.text;
        look.frameless = true;
        // The field takes the row width less 64 px, kept between 40 and 140 px.
        const float width = std::min(140.0f, std::max(row.available_size().x - 64.0f, 40.0f));
        const gui::Response field = row.text_field("track_name", name, width, look);
        if (field.has_focus) {
            selected_track = track_id;
            focused = true;
        }
        // Laid right to left, so Close sits rightmost. Down appears only when a track follows and
        // Up only when one precedes. Clicks only fill slots, which apply_timeline_slots carries
        // out.
        row.right_to_left([&](gui::Ui& buttons) {
            buttons.set_item_spacing({2.0f, buttons.item_spacing().y});
            if (icon_button(buttons, palette, IconKind::Close, false, std::nullopt,
                            texts::kDeleteTrack(language), 18.0f, 18.0f)
                    .clicked)
                delete_slot = track_id;
            if (index + 1 < count &&
                icon_button(buttons, palette, IconKind::ChevronDown, false, std::nullopt,
                            texts::kMoveTrackDown(language), 18.0f, 18.0f)
                    .clicked)
                move_down_slot = index;
            if (index > 0 && icon_button(buttons, palette, IconKind::ChevronUp, false, std::nullopt,
                                         texts::kMoveTrackUp(language), 18.0f, 18.0f)
                                 .clicked)
                move_up_slot = index;
        });
    });
    return focused;
}

// [SECTION] Chip row ---------------------------------------------------------------

void track_header_controls(gui::Ui& ui, const ThemePalette& palette, bool& muted, bool& solo,
                           bool armed, core::ViewMode& view_mode, const settings::TrackFxConfig& fx,
                           const std::vector<core::AutomationPoint>& automation,
                           bool& show_automation, Language language,
                           std::optional<std::uint64_t>& arm_slot, std::uint64_t track_id,
                           bool& changed, bool is_selected,
                           std::optional<std::uint64_t>& selected_track,
                           std::optional<TimelineRequest>& request) {
    ui.horizontal(
        [&](gui::Ui& row) {
            row.set_item_spacing({4.0f, row.item_spacing().y});
            // Arming goes through arm_slot instead of a field, because apply_timeline_slots must
            // clear every other track's arm.
            if (header_chip(row, palette, "R", armed, palette.red,
                            texts::kRecordArmHover(language)))
                arm_slot = track_id;
            // Mute and solo edit the caller's fields in place and set changed.
            if (header_chip(row, palette, "M", muted, palette.amber, texts::kMuteHover(language))) {
                muted = !muted;
                changed = true;
            }
            if (header_chip(row, palette, "S", solo, palette.blue, texts::kSoloHover(language))) {
                solo = !solo;
                changed = true;
            }
            const FxChipState fx_chip = fx_chip_state(fx, is_selected, palette, language);
            // Selects the track locally and also asks the caller to select it through a
            // SelectTrack request.
            if (header_chip(row, palette, fx_chip.label, fx_chip.active, fx_chip.colour,
                            fx_chip.tooltip)) {
                selected_track = track_id;
                request = TimelineRequest{TimelineRequest::Kind::SelectTrack, track_id};
            }
            const std::string_view env_hover = automation.empty()
                                                   ? texts::kAutomationHover(language)
                                                   : texts::kAutomationActiveHover(language);
            // Toggles the automation view and selects the track; this does not set changed.
            if (header_chip(row, palette, kAutomationChipCaption, show_automation, palette.accent,
                            env_hover)) {
                show_automation = !show_automation;
                selected_track = track_id;
            }
            row.right_to_left([&](gui::Ui& right) {
                gui::FrameStyle frame;
                frame.fill = palette.groove;
                frame.stroke = palette.border;
                frame.stroke_width = 1.0f;
                frame.rounding = 5.0f;
                frame.inner_margin = gui::Margin::same(2.0f);
                right.framed(frame, [&](gui::Ui& group) {
                    group.set_item_spacing({1.0f, group.item_spacing().y});
                    struct Entry {
                        IconKind icon;
                        core::ViewMode mode;
                        std::string_view hover;
                    };
                    const Entry entries[] = {
                        {IconKind::ViewSplit, core::ViewMode::Split,
                         texts::kViewSplitHover(language)},
                        {IconKind::ViewSpectrogram, core::ViewMode::Spectrogram,
                         texts::kViewSpectrogramHover(language)},
                        {IconKind::ViewWaveform, core::ViewMode::Waveform,
                         texts::kViewWaveformHover(language)},
                    };
                    // The three view-mode buttons form one framed group: the current mode's button
                    // is drawn active and a click sets that mode.
                    for (const Entry& e : entries) {
                        if (icon_button(group, palette, e.icon, view_mode == e.mode, std::nullopt,
                                        e.hover, 20.0f, 17.0f)
                                .clicked)
                            view_mode = e.mode;
                    }
                });
            });
        },
        20.0f);
}

// [SECTION] Gain and pan -----------------------------------------------------------

void track_gain_pan(gui::Ui& ui, float& gain_db, float& pan, const ThemePalette& palette,
                    gui::Color track_colour, Language language, bool& changed) {
    // The gain slider sits in a top-down column from the left, and the pan knob is placed from the
    // right in the same row. A change from either control sets changed.
    const gui::Rect area = ui.available_rect();
    ui.child(
        area, gui::Layout{gui::Direction::LeftToRight, false},
        [&](gui::Ui& row) {
            row.child(row.available_rect(), gui::Layout::top_down(), [&](gui::Ui& column) {
                column.add_space(2.0f);
                if (slider_row(column, palette, gain_db, track_colour, gain_text(gain_db), -36.0f,
                               12.0f, 0.0f, 114.0f)
                        .changed)
                    changed = true;
                column.label(texts::kGainCaption(language), gui::FontId::proportional(8.5f),
                             palette.text_faint);
            });
            const gui::Layout from_right{gui::Direction::RightToLeft, false};
            row.child(row.available_rect(), from_right, [&](gui::Ui& right) {
                if (knob(right, palette, pan, false, true, palette.text_muted, {}, -1.0f, 1.0f,
                         0.0f, 26.0f, pan_text(pan))
                        .changed)
                    changed = true;
            });
        },
        "gain_pan");
}

}  // namespace quillet::ui

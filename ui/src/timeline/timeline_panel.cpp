// The timeline panel, in the order of a frame: playhead and snap feedback,
// view width, header strip and its buttons, ruler, follow-playhead, zoom and
// pan input, lanes background, the scrolling rows, footer, then the slots the
// rows filled. A project without tracks shows the empty state instead of
// the rows.
#include "quillet/ui/timeline/timeline_panel.hpp"

#include <algorithm>
#include <cmath>

#include "quillet/gui/gui.hpp"
#include "quillet/ui/shortcuts/preset_key_names.hpp"
#include "quillet/ui/text/key_text.hpp"
#include "quillet/ui/timeline/scroll_footer.hpp"
#include "quillet/ui/timeline/time_ruler.hpp"
#include "quillet/ui/timeline/timeline_layout.hpp"
#include "quillet/ui/timeline/timeline_texts.hpp"
#include "quillet/ui/timeline/zoom.hpp"
#include "quillet/ui/widgets/icons.hpp"
#include "quillet/ui/widgets/widgets.hpp"

namespace quillet::ui {
namespace {

using gui::Color;
using gui::Rect;

// Used only for the lane side; the header-column side of the lanes uses palette.surface.
Color lanes_colour(const ThemePalette& palette) {
    return palette.is_dark ? Color::rgb(20, 21, 24) : Color::rgb(236, 236, 232);
}

// Fills the header column and draws its border lines. It then lays out a row with the track-count
// label and, right-aligned, the Add, Zoom-fit and Magnet buttons. Add reports through request,
// while zoom-fit and the magnet toggle change the view at once.
void header_strip(gui::Ui& ui, const ThemePalette& palette, Language language,
                  const core::Project& project, TimelineView& view, const PanelGeometry& g,
                  std::optional<TimelineRequest>& request) {
    const gui::Painter p = ui.painter();
    // Every corner is rounded to 1/32 px, so the column fill edges sit on the same sub-pixel grid
    // as the other rounded sizes in this file.
    const Rect column{{round_to_32nd(g.header_column.min.x), round_to_32nd(g.header_column.min.y)},
                      {round_to_32nd(g.header_column.max.x), round_to_32nd(g.header_column.max.y)}};
    p.rect_filled(column, 0.0f, palette.surface);
    const float top = g.header_strip.min.y;
    const float bottom = g.header_strip.max.y;
    // The 0.5 px offsets centre each 1 px stroke on a single pixel column or row.
    p.line({g.x0 + 0.5f, top}, {g.x0 + 0.5f, bottom}, 1.0f, palette.border);
    p.line({g.header_strip.min.x, bottom - 0.5f}, {g.header_strip.max.x, bottom - 0.5f}, 1.0f,
           palette.border);

    const Rect inner{{column.min.x + 10.0f, column.min.y + 2.0f},
                     {column.max.x - 10.0f, column.max.y - 2.0f}};
    ui.child(
        inner, gui::Layout::left_to_right(),
        [&](gui::Ui& row) {
            row.label(texts::kTracksTitle.format(language, project.tracks.size()),
                      gui::FontId::monospace(10.0f), palette.text_faint);
            row.right_to_left(
                [&](gui::Ui& buttons) {
                    if (icon_button(buttons, palette, IconKind::Add, false, std::nullopt,
                                    linux_key_text(texts::kAddNewTrackHover(language)), 22.0f,
                                    20.0f)
                            .clicked)
                        request = TimelineRequest{TimelineRequest::Kind::NewTrack, 0};
                    if (icon_button(buttons, palette, IconKind::ZoomFit, false, std::nullopt,
                                    linux_key_text(texts::kZoomFitAllHover(language)), 22.0f, 20.0f)
                            .clicked)
                        zoom_to_fit(view, project);
                    // The magnet tooltip follows the current state, and the button is drawn active
                    // in green while snapping is on.
                    const std::string magnet =
                        linux_key_text(view.magnetic_snap ? texts::kMagnetOnHover(language)
                                                          : texts::kMagnetOffHover(language));
                    if (icon_button(buttons, palette, IconKind::Magnet, view.magnetic_snap,
                                    palette.green, magnet, 22.0f, 20.0f)
                            .clicked)
                        view.magnetic_snap = !view.magnetic_snap;
                },
                inner.height());
        },
        "timeline_header");
}

// Drawn in place of the lanes when the project has no tracks. It fills the header side and the
// lane side below the header strip, then builds a column with the drop prompt, the formats line,
// the placeholder buttons and the shortcut hint. The column starts 38% of the remaining height
// down, and at least 40 px.
void empty_state(gui::Ui& ui, const ThemePalette& palette, Language language, KeymapPreset keymap,
                 const PanelGeometry& g, Rect panel, std::optional<TimelineRequest>& request) {
    const gui::Painter p = ui.painter();
    const float top = g.header_strip.max.y;
    p.rect_filled({{panel.min.x, top}, {g.x0, panel.max.y}}, 0.0f, palette.surface);
    p.rect_filled({{g.x0, top}, panel.max}, 0.0f, palette.base);
    p.line({g.x0 + 0.5f, top}, {g.x0 + 0.5f, panel.max.y}, 1.0f, palette.border);

    const Rect area{{g.x0, top}, {std::max(panel.max.x, g.x0), panel.max.y}};
    ui.child(
        area, gui::Layout::top_down(),
        [&](gui::Ui& col) {
            const float height = panel.max.y - top;
            col.add_space(round_to_32nd(std::max(height * 0.38f, 40.0f)));
            // Each centred line takes a full-width row of the text's height and paints the text
            // centred horizontally at its top.
            auto centred = [&](std::string_view text, gui::FontId font, Color colour) {
                const gui::Vec2 size = col.gui().text_size(text, font);
                const Rect r = col.allocate_rect({col.available_size().x, size.y});
                col.painter().text({r.center().x, r.min.y}, {gui::HAlign::Center, gui::VAlign::Top},
                                   text, font, colour);
            };
            centred(texts::kDropAudioHere(language), gui::FontId::proportional(15.0f),
                    palette.text);
            col.add_space(4.0f);
            centred(texts::kDropAudioFormats(language), gui::FontId::proportional(11.5f),
                    palette.text_faint);
            col.add_space(16.0f);
            col.horizontal(
                [&](gui::Ui& row) { empty_timeline_placeholder(row, palette, language, request); },
                28.0f);
            col.add_space(20.0f);
            centred(empty_timeline_hint(language, keymap), gui::FontId::monospace(10.0f),
                    palette.text_faint);
        },
        "timeline_empty");
}

}  // namespace

// Joins key: label pairs with a separator and skips any pair whose key is empty, so a keymap
// preset without a split or mark key just leaves that hint out. The joined string goes through
// linux_key_text, as the button tooltips do.
std::string empty_timeline_hint(Language language, KeymapPreset keymap) {
    const PresetKeyNames& keys = preset_key_names(keymap);
    const std::pair<std::string_view, std::string_view> pairs[] = {
        {"Space", texts::kHintPlayPause(language)}, {keys.hint_split, texts::kHintSplit(language)},
        {"Q/W", texts::kHintTrim(language)},        {keys.mark_in_out, texts::kHintRange(language)},
        {"⌘P", texts::kHintPlugins(language)},      {"?", texts::kHintShortcuts(language)},
    };
    std::string hint;
    for (const auto& [key, label] : pairs) {
        if (key.empty())
            continue;
        if (!hint.empty())
            hint += "  ·  ";
        hint += key;
        hint += ": ";
        hint += label;
    }
    return linux_key_text(hint);
}

void empty_timeline_placeholder(gui::Ui& ui, const ThemePalette& palette, Language language,
                                std::optional<TimelineRequest>& request) {
    // The left padding centres a 340 px wide group; when the row is narrower than 340 px the
    // padding is 0.
    ui.add_space(round_to_32nd(std::max((ui.available_size().x - 340.0f) * 0.5f, 0.0f)));
    gui::ButtonLook prominent;
    prominent.font = gui::FontId::proportional(12.0f);
    prominent.fill = palette.text;
    prominent.stroke = palette.text;
    prominent.stroke_width = 1.0f;
    prominent.rounding = 5.0f;
    prominent.text_color = label_on_text_fill(palette);
    if (ui.button(texts::kOpenAudioFile(language), prominent, "open_audio").clicked)
        request = TimelineRequest{TimelineRequest::Kind::ImportAudio, 0};
    gui::ButtonLook plain;
    if (ui.button(texts::kLoadDemo(language), plain, "load_demo").clicked)
        request = TimelineRequest{TimelineRequest::Kind::LoadDemoSession, 0};
    if (ui.button(texts::kRecordMic(language), plain, "record_mic").clicked)
        request = TimelineRequest{TimelineRequest::Kind::StartRecording, 0};
}

// Runs one frame of the panel. The header, ruler and rows record what they want in slots, which
// apply_timeline_slots carries out after the canvas. Both the normal path and the no-tracks early
// return end with end_header_gestures. At most one request is returned to the caller.
std::optional<TimelineRequest> show_timeline_panel(gui::Ui& ui, const ThemePalette& palette,
                                                   Language language, KeymapPreset keymap,
                                                   core::Project& project,
                                                   const TimelineTransport& transport,
                                                   TimelineView& view,
                                                   const TimelineSpectrograms& spectrograms) {
    gui::Gui& gui = ui.gui();
    TimelineSlots slots;
    const std::uint32_t rate = project.sample_rate;
    const Rect panel = ui.max_rect();
    // The geometry is computed once here and shared by the header, ruler, lanes and footer.
    const PanelGeometry g = panel_geometry(panel);

    // 1-2. The ruler shows snap guides only while a clip is dragged.
    if (!view.clip_drag.is_active())
        view.snap_indicator.reset();
    // Stored before follow_playhead reads view.view_width below, so the follow uses this frame's
    // width.
    view.view_width = g.view_width;

    // 3-5. Header strip, then the ruler beside it (also without tracks).
    header_strip(ui, palette, language, project, view, g, slots.request);
    if (view.ruler_and_footer)
        show_time_ruler(ui, palette, project, view, g.ruler, transport.playhead_frame,
                        slots.request);

    // Sampled once and passed to end_header_gestures on both return paths.
    const bool pointer_held =
        gui.input().button_down[static_cast<int>(gui::PointerButton::Primary)];
    if (project.tracks.empty()) {
        empty_state(ui, palette, language, keymap, g, panel, slots.request);
        end_header_gestures(project, view, slots, pointer_held);
        // Even without tracks, header gestures are closed and any request from the header or ruler
        // is returned.
        return slots.request;
    }

    // 7. Follow the playhead while playing or recording, unless a drag runs,
    //    and once more in the frame the transport stopped: Stop rewinds to the
    //    start, and the view must not stay at the end of the take.
    const bool running = transport.playing || transport.recording;
    if (view.auto_scroll && !view.any_drag_active() && (running || view.transport_ran)) {
        if (auto scroll = follow_playhead(view, transport.playhead_frame, rate, g.x0, panel.max.x))
            view.scroll_seconds = *scroll;
    }
    // Updated only after the follow check, so in the frame the transport stops the check still
    // sees the previous frame's running state.
    view.transport_ran = running;

    // 8. Zoom and pan, only over the lanes' side of the panel.
    const gui::FrameInput& input = gui.input();
    if (input.pointer && panel.contains(*input.pointer) && input.pointer->x >= g.x0) {
        ZoomPanInput z;
        z.zoom_factor = input.zoom_delta;
        z.scroll_delta = input.scroll_delta;
        z.shift = input.modifiers.shift;
        z.ctrl = input.modifiers.ctrl;
        z.middle_down = input.button_down[static_cast<int>(gui::PointerButton::Middle)];
        z.pointer_dx = gui.pointer_delta().x;
        // A middle drag also switches the cursor to Grabbing for this frame.
        if (apply_zoom_pan(view, z, input.pointer->x, g.x0) == ZoomPanAction::MiddleDrag)
            gui.set_cursor(gui::CursorShape::Grabbing);
    }

    // 9. Lanes background.
    const gui::Painter p = ui.painter();
    // The header-column part takes the surface colour and the lane part the theme's lanes colour,
    // split by the same half-pixel border as the header strip.
    p.rect_filled({g.lanes.min, {g.x0, g.lanes.max.y}}, 0.0f, palette.surface);
    p.rect_filled({{g.x0, g.lanes.min.y}, g.lanes.max}, 0.0f, lanes_colour(palette));
    p.line({g.x0 + 0.5f, g.lanes.min.y}, {g.x0 + 0.5f, g.lanes.max.y}, 1.0f, palette.border);

    // 10. The rows; Ctrl and Shift wheel gestures zoom and pan instead of
    //     scrolling them.
    const bool wheel_scrolls = !(input.modifiers.ctrl || input.modifiers.shift);
    ui.child(
        g.lanes, gui::Layout::top_down(),
        [&](gui::Ui& lanes) {
            lanes.scroll_area(
                "timeline_lanes", g.lanes.size(),
                [&](gui::Ui& body) {
                    // slots is passed by reference; whatever the rows fill in is applied in step
                    // 12 below.
                    draw_timeline_canvas(body, palette, language, project, view, rate, transport,
                                         slots, spectrograms);
                },
                wheel_scrolls);
        },
        "timeline_lanes_area");

    // 11. The footer, when the panel has room for it.
    if (view.ruler_and_footer && panel.width() > 262.0f && g.footer.height() >= 6.0f)
        show_scroll_footer(ui, palette, language, project, view, g.footer, g.x0,
                           transport.playhead_frame);

    // 12. What the rows asked for.
    apply_timeline_slots(project, view, slots);
    // Runs after apply_timeline_slots, so the undo gestures see the project with this frame's slot
    // edits already applied.
    end_header_gestures(project, view, slots, pointer_held);
    return slots.request;
}

}  // namespace quillet::ui

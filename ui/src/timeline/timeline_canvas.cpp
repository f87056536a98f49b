// The scrolling body of the timeline: one row per track, a 242-point header on
// the left and the lane on the right, then the add-track row. The painter
// order is the drawing order of a row: header, header controls, lane
// background, grid, clips, overlaps, markers, automation, live recording,
// selection, playhead, snap feedback, hover feedback, then the gestures.
//
// Index:
//   [SECTION] Clips
//   [SECTION] Live recording
//   [SECTION] One track row
//   [SECTION] The add-track row
//   [SECTION] The canvas
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <shared_mutex>

#include "quillet/gui/gui.hpp"
#include "quillet/ui/timeline/range_gestures.hpp"
#include "quillet/ui/timeline/timeline_gestures.hpp"
#include "quillet/ui/timeline/timeline_layout.hpp"
#include "quillet/ui/timeline/timeline_panel.hpp"
#include "quillet/ui/timeline/timeline_texts.hpp"
#include "quillet/ui/timeline/track_header.hpp"
#include "quillet/ui/timeline/waveform_cache.hpp"

namespace quillet::ui {
namespace {

using gui::Color;
using gui::Rect;
using gui::Vec2;

// [SECTION] Clips ---------------------------------------------------------------

void draw_clip(const gui::Painter& lane_painter, const ThemePalette& palette, TimelineView& view,
               const core::Track& track, const core::Clip& clip, Rect lane, const TimeAxis& axis,
               Color colour, const TimelineSpectrograms& spectrograms) {
    // When clip_layout gives nothing the clip is not drawn at all; vl and vr bound the part of the
    // clip that is drawn.
    const std::optional<ClipLayout> c = clip_layout(clip, lane, axis);
    if (!c)
        return;
    const bool dark = palette.is_dark;
    const bool selected = view.selected_clip == ClipRef{track.id, clip.id};
    const Rect body{{c->vl, c->top}, {c->vr, c->bottom}};
    lane_painter.rect_filled(body, 5.0f, palette.control);
    // The tint goes over an opaque control fill, so the body's colour is the same whatever the
    // lane's background.
    lane_painter.rect_filled(body, 5.0f, colour.tint(dark ? 22 : 14));

    // Title bar: rounded at the top corners only, so the lower corners are
    // squared off by a plain band over them.
    const Rect title{{c->vl, c->top}, {c->vr, c->title_bottom}};
    // Title alpha: 85 or 48 in a dark theme and 55 or 32 in a light one, the larger when the clip
    // is selected.
    const std::uint8_t title_alpha = dark ? (selected ? 85 : 48) : (selected ? 55 : 32);
    const Color title_fill = colour.tint(title_alpha);
    // The squared band is at most 5 pixels tall and at most half the title bar; a title bar 8
    // pixels high gets a 4-pixel band.
    const float lower = std::min(5.0f, title.height() / 2);
    // The rounded fill is clipped above the band, and the plain fill below covers the band, so
    // only the top corners show rounding.
    lane_painter.with_clip({title.min, {title.max.x, title.max.y - lower}})
        .rect_filled(title, 5.0f, title_fill);
    lane_painter.rect_filled({{title.min.x, title.max.y - lower}, title.max}, 0.0f, title_fill);
    lane_painter.line({c->vl, c->title_bottom}, {c->vr, c->title_bottom}, 0.8f, colour.tint(65));

    if (c->shows_name()) {
        lane_painter.with_clip({{c->vl + 5.0f, c->top}, {c->vr - 5.0f, c->title_bottom}})
            .text({c->vl + 6.0f, (c->top + c->title_bottom) / 2}, gui::kLeftCenter, clip.name,
                  gui::FontId::proportional(10.5f), palette.text);
    }

    // Contents.
    const Color opaque = colour.with_alpha(255);
    // A clip without an asset draws no waveform, leaving the body's fill in its place.
    auto waveform = [&](Rect r) {
        if (clip.asset) {
            waveform_columns(c->visible_width(), view.waveform_cache, *clip.asset, c->source_start,
                             c->source_end, lane_painter, dark, opaque, r);
        }
    };
    auto spectrogram = [&](Rect r) {
        // With no spectrogram cache the area gets a plain groove fill instead of tiles.
        if (!spectrograms.cache) {
            lane_painter.rect_filled(r, 0.0f, palette.groove);
            return;
        }
        request_spectrogram_tile(*spectrograms.cache, lane_painter.gui(), clip.asset,
                                 c->source_start, c->source_end, c->visible_width(), r,
                                 spectrograms.settings, lane_painter, palette);
    };
    switch (track.view_mode) {
        case core::ViewMode::Waveform:
            waveform({{c->vl, c->title_bottom}, {c->vr, c->bottom}});
            break;
        case core::ViewMode::Spectrogram:
            spectrogram({{c->vl, c->title_bottom}, {c->vr, c->bottom}});
            break;
        case core::ViewMode::Split: {
            // The waveform takes 52% of the content height: with 100 pixels below the title, 52 go
            // to the waveform and 48 to the spectrogram.
            const float split = c->title_bottom + (c->bottom - c->title_bottom) * 0.52f;
            waveform({{c->vl, c->title_bottom}, {c->vr, split}});
            spectrogram({{c->vl, split}, {c->vr, c->bottom}});
            lane_painter.line({c->vl, split}, {c->vr, split}, 0.8f, palette.border);
            break;
        }
    }

    // Fades, clipped to the visible part.
    const Color fade_fill = dark ? Color::black_alpha(95) : Color::from_premultiplied(2, 3, 3, 26);
    // Each fade shape is optional, and a clip with neither fade draws nothing here.
    for (const auto& fade : {fade_in_shape(clip, *c, axis), fade_out_shape(clip, *c, axis)}) {
        if (!fade)
            continue;
        lane_painter.convex_filled(fade->triangle, fade_fill);
        lane_painter.line(fade->line_from, fade->line_to, 1.3f, palette.accent);
    }

    if (selected) {
        // A selected clip gets a thicker outline in the text colour instead of its own tint.
        lane_painter.rect_stroke(body, 5.0f, 1.5f, palette.text);
    } else {
        lane_painter.rect_stroke(body, 5.0f, 1.0f, colour.tint(125));
    }
}

void draw_overlaps(const gui::Painter& p, const ThemePalette& palette, const core::Track& track,
                   Rect lane, const TimeAxis& axis) {
    // Only neighbouring clips in track.clips are compared: for clips A, B and C that is A with B
    // and B with C, never A with C.
    for (std::size_t i = 1; i < track.clips.size(); ++i) {
        const auto mark = overlap_mark(track.clips[i - 1], track.clips[i], lane, axis);
        if (!mark)
            continue;
        p.rect_filled(*mark, 0.0f, palette.accent.tint(22));
        const Color diag = palette.accent.tint(150);
        // The two diagonals draw an X across the overlap.
        p.line(mark->min, mark->max, 1.1f, diag);
        p.line({mark->min.x, mark->max.y}, {mark->max.x, mark->min.y}, 1.1f, diag);
    }
}

// [SECTION] Live recording ----------------------------------------------------------

void draw_live_recording(const gui::Painter& p, const ThemePalette& palette,
                         const LiveRecording& rec, Rect lane, const TimeAxis& axis) {
    // Nothing is drawn when the box of recorded frames gives no rectangle.
    const std::optional<Rect> box =
        live_recording_box(rec.start_frame, rec.frames_written, lane, axis);
    if (!box)
        return;
    p.rect_filled(*box, 5.0f, palette.red.tint(palette.is_dark ? 60 : 24));
    // Without a sink the columns stay empty and only the box, dot and label are painted.
    std::vector<core::PeakEntry> columns;
    if (rec.sink) {
        // The shared lock keeps the sink pointer from changing while the peaks are read.
        std::shared_lock outer(rec.sink->lock);
        if (rec.sink->sink) {
            // The sink's own read lock is held only while the buckets are reduced.
            rec.sink->sink->read_live([&](const core::LivePeaks& live) {
                columns = live_recording_columns(live, rec.start_frame, *box, axis);
            });
        }
    }
    // The waveform is inset 14 pixels top and bottom, leaving room for the dot and REC label at 10
    // pixels down.
    paint_waveform_columns(p, palette.is_dark,
                           {{box->min.x, box->min.y + 14.0f}, {box->max.x, box->max.y - 14.0f}},
                           columns, palette.red);
    p.circle_filled({box->min.x + 10.0f, box->min.y + 10.0f}, 3.2f, palette.red);
    p.text({box->min.x + 18.0f, box->min.y + 10.0f}, gui::kLeftCenter, "REC",
           gui::FontId::monospace(9.5f), palette.red);
    p.rect_stroke(*box, 5.0f, 1.4f, palette.red);
}

// [SECTION] One track row -------------------------------------------------------------

struct RowInputs {
    // Holds references to state owned by the caller, so a RowInputs is valid only during one
    // draw_timeline_canvas call.
    const ThemePalette& palette;
    Language language;
    core::Project& project;
    TimelineView& view;
    std::uint32_t rate;
    const TimelineTransport& transport;
    TimelineSlots& slots;
    // The canvas's clip rectangle, captured before any row is laid out, is used to skip rows that
    // are out of view.
    Rect visible;
    const TimelineSpectrograms& spectrograms;
};

void draw_header(gui::Ui& ui, const RowInputs& in, std::size_t index, Rect row, Color colour) {
    core::Project& project = in.project;
    const core::Track& track = project.tracks[index];
    const std::uint64_t id = track.id;
    const ThemePalette& palette = in.palette;
    const bool selected = in.view.selected_track == id;
    const gui::Painter p = ui.painter();
    const Rect header{row.min, {row.min.x + kTrackHeaderWidth, row.max.y}};
    p.rect_filled(header, 0.0f, selected ? palette.control : palette.surface);
    // A 3.5-pixel strip in the track's colour runs down the header's left edge.
    p.rect_filled({header.min, {header.min.x + 3.5f, header.max.y}}, 0.0f, colour);
    p.line({row.min.x + kTrackHeaderWidth, row.min.y}, {row.min.x + kTrackHeaderWidth, row.max.y},
           1.0f, palette.border);
    p.line({header.min.x, row.max.y - 0.5f}, {header.max.x, row.max.y - 0.5f}, 1.0f,
           palette.border);

    // The widgets edit a copy of the track's fields; store_header_fields writes them back after
    // the child closes, so the track is updated at one point.
    TrackHeaderFields fields = TrackHeaderFields::of(track);
    const Rect inset{{header.min.x + 12.0f, header.min.y + 6.0f},
                     {header.max.x - 9.0f, header.max.y - 6.0f}};
    ui.child(
        inset, gui::Layout::top_down(),
        [&](gui::Ui& h) {
            h.set_item_spacing({h.item_spacing().x, 3.0f});
            // A true result from the menu marks the name field as focused for the caller.
            if (track_header_menu(h, fields.name, palette, in.view.selected_track, id, in.language,
                                  in.slots.remove, index, project.tracks.size(), in.slots.move_down,
                                  in.slots.move_up))
                in.slots.name_focused = true;
            h.add_space(2.0f);
            track_header_controls(
                h, palette, fields.muted, fields.solo, track.armed, fields.view_mode, track.fx,
                track.volume_automation, fields.show_automation, in.language, in.slots.arm, id,
                in.slots.changed, selected, in.view.selected_track, in.slots.request);
            h.add_space(3.0f);
            track_gain_pan(h, fields.gain_db, fields.pan, palette, colour, in.language,
                           in.slots.changed);
        },
        fmt::format("track_header{}", id));
    // After this the track may have been rewritten, so the caller reads it again rather than
    // reusing values it read before.
    store_header_fields(project, in.view, index, std::move(fields));
}

void draw_lane(gui::Ui& ui, const RowInputs& in, std::size_t index, Rect row, Color colour) {
    core::Project& project = in.project;
    const ThemePalette& palette = in.palette;
    const bool dark = palette.is_dark;
    const Rect lane{{row.min.x + kTrackHeaderWidth, row.min.y}, row.max};
    const std::uint64_t id = project.tracks[index].id;
    // A lane's id is id*2+1 and its resize handle's is id*2, so track 7 uses 15 and 14;
    // draw_track_row builds the same ids to find a row that owns a drag.
    const gui::Response response =
        ui.interact(lane, ui.make_id(id * 2 + 1), gui::Sense::ClickAndDrag);
    const gui::Painter p = ui.painter().with_clip(lane);
    const TimeAxis axis = TimeAxis::of(in.view, lane.min.x, in.rate);
    // The track is looked up after interact and is used only before the gestures run.
    const core::Track& track = project.tracks[index];

    // Even and odd rows alternate fills, by index and not by id.
    p.rect_filled(lane, 0.0f, index % 2 == 0 ? palette.base : palette.faint);
    for (double t : grid_times(in.view.scroll_seconds, in.view.pixels_per_second, lane.width())) {
        const float x = lane.min.x + static_cast<float>(in.view.pixels_per_second *
                                                        (t - in.view.scroll_seconds));
        if (x >= lane.min.x && x <= lane.max.x)
            p.line({x, lane.min.y}, {x, lane.max.y}, 0.6f, palette.grid);
    }
    const float cy = lane.center().y;
    p.line({lane.min.x, cy}, {lane.max.x, cy}, 0.6f, palette.line);

    for (const core::Clip& clip : track.clips)
        draw_clip(p, palette, in.view, track, clip, lane, axis, colour, in.spectrograms);
    draw_overlaps(p, palette, track, lane, axis);
    const Color marker_colour = palette.accent.tint(dark ? 70 : 58);
    for (const core::Marker& m : project.markers) {
        const float x = axis.x(m.frame);
        if (x >= lane.min.x && x <= lane.max.x)
            p.line({x, lane.min.y}, {x, lane.max.y}, 0.8f, marker_colour);
    }

    // One context is shared by the automation drawing, the feedback and the gestures, so they all
    // see the same lane, axis and response.
    LaneContext ctx{ui,
                    p,
                    Lane{project, in.view, index, id, lane, axis, in.transport.playhead_frame,
                         in.transport.recording.has_value(), in.language, in.slots},
                    response,
                    palette,
                    in.transport.now};
    const bool automation_shown = track.show_automation;
    // Automation is drawn if it has points even while hidden, and drawn while shown even when
    // empty.
    if (!track.volume_automation.empty() || automation_shown)
        draw_volume_automation(ctx);

    // Live recording shows only in the lane of the track being recorded.
    if (in.transport.recording && in.transport.recording->track_id == id)
        draw_live_recording(p, palette, *in.transport.recording, lane, axis);

    if (auto band = selection_band(project.selection, id, lane, axis)) {
        if (band->has_fill)
            p.rect_filled(band->fill, 0.0f, palette.selection_tint.tint(dark ? 46 : 32));
        p.line({band->left_edge, lane.min.y}, {band->left_edge, lane.max.y}, 1.2f,
               palette.selection_tint);
        p.line({band->right_edge, lane.min.y}, {band->right_edge, lane.max.y}, 1.2f,
               palette.selection_tint);
    }
    if (auto x = playhead_x(in.transport.playhead_frame, lane, axis)) {
        p.line({*x, lane.min.y}, {*x, lane.max.y}, 1.5f,
               playhead_colour(palette, in.transport.recording.has_value()));
    }
    // Snap feedback is drawn only while a clip drag is active.
    if (in.view.clip_drag.is_active())
        draw_snap_feedback(ctx);
    // Hover feedback is drawn only when the automation lane is hidden, because the automation
    // gestures then own the lane.
    if (!automation_shown)
        draw_lane_feedback(ctx);
    p.line({lane.min.x, lane.max.y - 0.5f}, {lane.max.x, lane.max.y - 0.5f}, 1.0f, palette.border);

    // The gestures may change the track; nothing of it is read after this.
    if (automation_shown) {
        // The gestures run after all the drawing, so this frame shows the track as it was before
        // they changed it.
        automation_lane_gestures(ctx);
    } else {
        clip_lane_gestures(ctx);
    }
}

void draw_track_row(gui::Ui& ui, const RowInputs& in, std::size_t index) {
    const std::uint64_t id = in.project.tracks[index].id;
    const float height = track_row_height(in.project.tracks[index].height);
    // The row is allocated even when it is skipped, so the rows below keep their places.
    const Rect row = ui.allocate_rect({ui.available_size().x, height});
    const gui::Id lane_id = ui.make_id(id * 2 + 1);
    const gui::Id resize_id = ui.make_id(id * 2);
    // A row scrolled out of view is skipped, unless it owns the drag in
    // progress: that one still runs so the drag ends properly.
    if (!row_visible(row.min.y, row.max.y, in.visible) && !ui.gui().is_active(lane_id) &&
        !ui.gui().is_active(resize_id))
        return;

    const Color colour = track_colour(in.project.tracks[index].color, in.palette.is_dark);
    draw_header(ui, in, index, row, colour);

    const Rect handle{{row.min.x, row.max.y - 4.0f},
                      {row.min.x + kTrackHeaderWidth, row.max.y + 2.0f}};
    const gui::Response resize = ui.interact(handle, resize_id, gui::Sense::Drag);
    resize.on_hover_cursor(ui.gui(), gui::CursorShape::ResizeVertical);
    if (resize.dragged && resize.drag_delta.y != 0.0f) {
        // The header may have written the track back: read it afresh.
        const float stored = in.project.tracks[index].height;
        // The new height is the displayed height plus the drag, kept between kMinTrackHeight and
        // kMaxTrackHeight; a 120-pixel row dragged down 15 pixels becomes 135.
        const float h = std::clamp(track_row_height(stored) + resize.drag_delta.y, kMinTrackHeight,
                                   kMaxTrackHeight);
        // The track is edited only when the clamped height differs from what is stored, so a drag
        // held against a limit changes nothing.
        if (h != stored)
            in.project.tracks.edit(index).height = h;
    }

    // The lane uses the row already allocated, so a new height shows from the next frame on.
    draw_lane(ui, in, index, row, colour);
}

// [SECTION] The add-track row ---------------------------------------------------------

void draw_final_row(gui::Ui& ui, const ThemePalette& palette, Language language,
                    TimelineSlots& slots) {
    // The row is split at the header width like the track rows, so its buttons line up with the
    // headers above.
    const Rect row = ui.allocate_rect({ui.available_size().x, kFinalRowHeight});
    const gui::Painter p = ui.painter();
    const float split = row.min.x + kTrackHeaderWidth;
    p.rect_filled({row.min, {split, row.max.y}}, 0.0f, palette.surface);
    p.rect_filled({{split, row.min.y}, row.max}, 0.0f, palette.faint);
    p.line({split, row.min.y}, {split, row.max.y}, 1.0f, palette.border);
    p.line({row.min.x, row.max.y - 0.5f}, {row.max.x, row.max.y - 0.5f}, 1.0f, palette.border);
    p.with_clip({{split, row.min.y}, row.max})
        .text({split + 12.0f, row.center().y}, gui::kLeftCenter, texts::kDropToAddTracks(language),
              gui::FontId::proportional(10.5f), palette.text_faint);

    const Rect buttons{{row.min.x + 10.0f, row.min.y}, {split - 10.0f, row.max.y}};
    ui.child(
        buttons, gui::Layout::left_to_right(),
        [&](gui::Ui& r) {
            r.set_item_spacing({6.0f, r.item_spacing().y});
            gui::ButtonLook look;
            look.font = gui::FontId::proportional(10.8f);
            look.text_color = palette.text_muted;
            look.fill = palette.control;
            look.stroke = palette.border;
            look.stroke_width = 1.0f;
            look.rounding = 5.0f;
            look.padding = gui::Vec2{8.0f, 3.0f};
            // If both buttons report a click, the second request replaces the first.
            if (r.button(texts::kAddTrackButton(language), look, "add_track").clicked)
                slots.request = TimelineRequest{TimelineRequest::Kind::NewTrack, 0};
            if (r.button(texts::kOpenFileButton(language), look, "open_file").clicked)
                slots.request = TimelineRequest{TimelineRequest::Kind::ImportAudio, 0};
        },
        "final_row");
}

}  // namespace

// [SECTION] The canvas -------------------------------------------------------------------

void draw_timeline_canvas(gui::Ui& ui, const ThemePalette& palette, Language language,
                          core::Project& project, TimelineView& view, std::uint32_t sample_rate,
                          const TimelineTransport& transport, TimelineSlots& slots,
                          const TimelineSpectrograms& spectrograms) {
    // Zero vertical spacing lets rows abut, so each row's bottom border is the only line between
    // rows.
    ui.set_item_spacing({ui.item_spacing().x, 0.0f});
    // The clip rectangle is read before any row is allocated, so it holds the visible area for the
    // whole loop.
    const RowInputs in{palette,     language,  project, view,
                       sample_rate, transport, slots,   ui.painter().clip_rect(),
                       spectrograms};
    for (std::size_t i = 0; i < project.tracks.size(); ++i)
        draw_track_row(ui, in, i);
    // The add-track row always comes after the last track, even when there are no tracks.
    draw_final_row(ui, palette, language, slots);
}

}  // namespace quillet::ui

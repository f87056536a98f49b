// The transport bar, left to right: tools, transport buttons, time display;
// then from the right edge leftwards: master gain, mono switch, output meter
// and its label, loudness box.
//
// Index:
//   [SECTION] Read-outs and colours
//   [SECTION] Tools
//   [SECTION] Transport buttons
//   [SECTION] Time display
//   [SECTION] Output meter and loudness box
//   [SECTION] The bar
#include "quillet/ui/chrome/transport_bar.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "quillet/gui/gui.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/shortcuts/preset_key_names.hpp"
#include "quillet/ui/text/key_text.hpp"
#include "quillet/ui/text/time_text.hpp"
#include "quillet/ui/timeline/timeline_texts.hpp"
#include "quillet/ui/widgets/icons.hpp"
#include "quillet/ui/widgets/widgets.hpp"

namespace quillet::ui {
namespace {

using gui::Color;
using gui::Rect;

// The button widths are, in order, rewind, play/pause, stop, record and loop. Both transport_group
// and transport_button_rects read these constants, so they must change together.
constexpr float kLeadSpace = 6.0f;
constexpr float kGroupGap = 10.0f;
constexpr float kToolWidth = 64.0f;
constexpr float kGroupMargin = 2.0f;
constexpr float kGroupSpacing = 2.0f;
constexpr float kButtonHeight = 24.0f;
constexpr float kButtonWidths[5] = {28.0f, 34.0f, 28.0f, 30.0f, 28.0f};

// Shared by the tool group and the transport group; its kGroupMargin inset is part of the sum in
// transport_button_rects.
gui::FrameStyle group_frame(const ThemePalette& palette) {
    gui::FrameStyle f;
    f.fill = palette.groove;
    f.stroke = palette.border;
    f.stroke_width = 1.0f;
    f.rounding = 6.0f;
    f.inner_margin = gui::Margin::same(kGroupMargin);
    return f;
}

}  // namespace

// [SECTION] Read-outs and colours ----------------------------------------------------

std::string loop_button_hover(Language language, KeymapPreset keymap) {
    // The hover text names the loop key of the current keymap preset, so it follows preset
    // changes.
    return linux_key_text(texts::kLoopHover.format(language, preset_key_names(keymap).loop));
}

std::string transport_time_text(std::uint64_t frame, std::uint32_t rate) {
    return format_mm_ss(frame, rate);
}

// The rate is passed in kHz as a double, so 48000 becomes 48.0. The text is always formatted in
// English.
std::string rate_and_tracks_text(std::uint32_t rate, std::size_t tracks) {
    return texts::kRateAndTracks.format(Language::English, static_cast<double>(rate) / 1000.0,
                                        tracks);
}

// A selection length is shown only for a selection with end after start; otherwise the whole
// project's duration is shown. The rate is floored at 1 so a zero rate can't divide by zero.
// Example: 96000 selected frames at 48000 Hz give 2.0 seconds.
std::string length_text(const core::Project& project) {
    if (project.selection && project.selection->end > project.selection->start) {
        const double r = static_cast<double>(std::max<std::uint32_t>(project.sample_rate, 1));
        const double seconds =
            static_cast<double>(project.selection->end - project.selection->start) / r;
        return texts::kSelectionLength.format(Language::English, seconds);
    }
    return texts::kProjectLength.format(Language::English, project.duration_secs());
}

float meter_fraction(float x) {
    const float a = std::fabs(x);
    if (!(a > 0.000001f))
        return 0.0f;
    return std::clamp((20.0f * std::log10(a) + 60.0f) / 60.0f, 0.0f, 1.0f);
}

// Each segment is judged at its centre, (i + 0.5) / kMeterSegments. Centres below 0.72 (-16.8 dB)
// are green, below 0.88 (-7.2 dB) amber, and above that red. A segment is lit in full up to the
// second level, lit in a tint up to the peak, and drawn in the unlit colour for the theme beyond
// both.
Color meter_segment_colour(int segment, float peak, float second, const ThemePalette& palette) {
    const float t = (static_cast<float>(segment) + 0.5f) / static_cast<float>(kMeterSegments);
    const Color zone = t < 0.72f ? palette.green : (t < 0.88f ? palette.amber : palette.red);
    if (t <= meter_fraction(second))
        return zone;
    if (t <= meter_fraction(peak))
        return zone.tint(150);
    return palette.is_dark ? Color::rgb(36, 39, 46) : Color::rgb(206, 206, 200);
}

// While recording, both channels show the input level, with the second level at 70 percent of it.
// With an engine, the output peak and RMS are shown. Without either, the values are left as
// constructed.
MeterValues meter_values(const TransportReadout& r, bool engine) {
    MeterValues v;
    if (r.recording) {
        v.peak = {r.input_level, r.input_level};
        v.second = {0.7f * r.input_level, 0.7f * r.input_level};
    } else if (engine) {
        v.peak = r.out_peak;
        v.second = r.out_rms;
    }
    return v;
}

// Values at or below -69.5 show as "--.-". That covers the -70 the loudness box uses when there is
// no engine; anything higher gets one decimal.
std::string loudness_value_text(float value) {
    if (value > -69.5f)
        return fmt::format("{:.1f}", value);
    return "--.-";
}

// Red above -0.1 dBTP, amber above -1.0, and the plain border otherwise; true_peak_colour uses the
// same thresholds for the text.
Color loudness_box_stroke(float tp, const ThemePalette& palette) {
    if (tp > -0.1f)
        return palette.red;
    if (tp > -1.0f)
        return palette.amber;
    return palette.border;
}

// Amber above -10 LUFS and faint at the -69.5 floor or below. The upper test comes first, but the
// two ranges don't overlap.
Color short_term_colour(float st, const ThemePalette& palette) {
    if (st > -10.0f)
        return palette.amber;
    if (st <= -69.5f)
        return palette.text_faint;
    return palette.text;
}

Color true_peak_colour(float tp, const ThemePalette& palette) {
    if (tp > -0.1f)
        return palette.red;
    if (tp > -1.0f)
        return palette.amber;
    return palette.text_muted;
}

// Recomputes where transport_group places its five buttons without drawing anything. It uses a
// default Style's item spacing, so it matches only while the bar's row uses that spacing. The tool
// group is 4 + 192 + 4 = 200 points wide; with a row spacing of 8 and left at 0, the first button
// starts at 6 + 200 + 8 + 10 + 2 = 226.
TransportButtonRects transport_button_rects(float left, float center_y) {
    // Lead space, the tool group (margins, three tools, their spacing), the
    // row's item spacing and the gap, then the transport group's margin.
    const float tools = 2 * kGroupMargin + 3 * kToolWidth + 2 * kGroupSpacing;
    const float row_spacing = gui::Style{}.item_spacing.x;
    float x = left + kLeadSpace + tools + row_spacing + kGroupGap + kGroupMargin;
    Rect rects[5];
    for (int i = 0; i < 5; ++i) {
        rects[i] = Rect::from_min_size({x, center_y - kButtonHeight / 2},
                                       {kButtonWidths[i], kButtonHeight});
        // Each button advances x by its width plus the 2-point group spacing. Continuing the
        // example, play starts at 256, stop at 292, record at 322 and loop at 354.
        x += kButtonWidths[i] + kGroupSpacing;
    }
    return {rects[0], rects[1], rects[2], rects[3], rects[4]};
}

namespace {

// [SECTION] Tools -------------------------------------------------------------------

void tool_group(App& app, gui::Ui& ui, const ThemePalette& palette, Language language) {
    // Holds references to the static LocalizedText objects, so the labels are looked up in the
    // current language on each frame.
    struct Tool {
        ToolMode mode;
        IconKind icon;
        const LocalizedText& label;
        const LocalizedText& hover;
    };
    const Tool tools[] = {
        {ToolMode::Select, IconKind::ToolSelect, texts::kToolSelect, texts::kToolSelectHover},
        {ToolMode::Move, IconKind::ToolMove, texts::kToolMove, texts::kToolMoveHover},
        {ToolMode::Razor, IconKind::ToolRazor, texts::kToolRazor, texts::kToolRazorHover},
    };
    const Rect frame = ui.framed(group_frame(palette), [&](gui::Ui& group) {
        group.set_item_spacing({kGroupSpacing, group.item_spacing().y});
        for (const Tool& t : tools) {
            // Each tool's id comes from its mode value, so its hover and click state stay tied to
            // that tool.
            const gui::Response r =
                group.allocate({kToolWidth, kButtonHeight}, gui::Sense::Click,
                               group.make_id(static_cast<std::uint64_t>(t.mode)));
            const gui::Painter p = group.painter();
            // The current tool gets a filled box with a strong border and full-strength content
            // colour; the others get only a hover fill.
            const bool selected = app.timeline_view.tool == t.mode;
            Color content = palette.text_muted;
            if (selected) {
                p.rect_filled(r.rect, 4.0f, palette.control);
                p.rect_stroke(r.rect, 4.0f, 1.0f, palette.border_strong);
                content = palette.text;
            } else if (r.hovered) {
                p.rect_filled(r.rect, 4.0f, palette.hover);
            }
            // The 12-point icon is centred 13 points from the button's left edge, and the label
            // starts at 24.
            const gui::Vec2 icon_centre{r.rect.min.x + 13.0f, r.rect.center().y};
            paint_icon(p, t.icon, Rect::from_center_size(icon_centre, {12.0f, 12.0f}), content);
            p.text({r.rect.min.x + 24.0f, r.rect.center().y}, gui::kLeftCenter, t.label(language),
                   gui::FontId::proportional(11.5f), content);
            r.on_hover_text(ui.gui(), t.hover(language));
            // A click sets the timeline's tool directly, with no command or undo entry.
            if (r.clicked)
                app.timeline_view.tool = t.mode;
        }
    });
    // Slot 0 of the tour highlights is the tool group; the bar also fills slot 1 (transport and
    // time) and slot 5 (loudness).
    app.tour_highlight_rects.rects[0] = frame;
}

// [SECTION] Transport buttons ---------------------------------------------------------

Rect transport_group(App& app, gui::Ui& ui, const ThemePalette& palette, Language language,
                     const TransportReadout& readout, TransportButtonRects* drawn) {
    // Playing counts only with an engine, while recording is taken from the readout as it is.
    const bool engine = app.audio.engine != nullptr;
    const bool playing = engine && readout.playing;
    const bool recording = readout.recording;
    return ui.framed(group_frame(palette), [&](gui::Ui& group) {
        group.set_item_spacing({kGroupSpacing, group.item_spacing().y});
        const gui::Response rewind =
            icon_button(group, palette, IconKind::Rewind, false, std::nullopt,
                        texts::kRewindHover(language), kButtonWidths[0], kButtonHeight);
        // The icon flips to Pause while playing and is shown active in green; record is active in
        // red and loop in accent.
        const gui::Response play = icon_button(
            group, palette, playing ? IconKind::Pause : IconKind::Play, playing, palette.green,
            texts::kPlayPauseHover(language), kButtonWidths[1], kButtonHeight);
        const gui::Response stop =
            icon_button(group, palette, IconKind::Stop, false, std::nullopt,
                        texts::kStopHover(language), kButtonWidths[2], kButtonHeight);
        const gui::Response record =
            icon_button(group, palette, IconKind::Record, recording, palette.red,
                        texts::kRecordHover(language), kButtonWidths[3], kButtonHeight);
        const gui::Response loop =
            icon_button(group, palette, IconKind::Loop, app.project.loop_enabled, palette.accent,
                        loop_button_hover(language, app.keymap), kButtonWidths[4], kButtonHeight);
        // Reports the drawn rects only when the caller passes a pointer; transport_tool_bar passes
        // none.
        if (drawn)
            *drawn = {rewind.rect, play.rect, stop.rect, record.rect, loop.rect};

        // All clicks are handled after the five buttons are laid out, so an action can't shift
        // buttons within this frame. Rewind seeks to frame 0 only with an engine.
        if (rewind.clicked && engine)
            seek_engine(app, 0);
        if (play.clicked)
            toggle_playback(app);
        // Stop ends a recording first, then re-checks app.audio.engine itself rather than the
        // earlier flag before stopping and rewinding.
        if (stop.clicked) {
            if (recording)
                stop_recording(app);
            if (app.audio.engine)
                stop_and_rewind(app);
        }
        if (record.clicked) {
            if (recording) {
                stop_recording(app);
            } else {
                start_recording(app);
            }
        }
        // Loop flips the project flag and marks the project changed.
        if (loop.clicked) {
            app.project.loop_enabled = !app.project.loop_enabled;
            app.project.mark_changed();
        }
    });
}

// [SECTION] Time display ---------------------------------------------------------------

void time_readouts(gui::Ui& ui, std::string_view time_text, bool recording,
                   const ThemePalette& palette, const App& app) {
    // The main time turns red while recording.
    ui.label(time_text, gui::FontId::proportional(15.5f), recording ? palette.red : palette.text);
    ui.add_space(8.0f);
    // The rest of the row becomes a top-down column holding two 9-point lines. The space above is
    // half of what is left over, floored at 0, which centres them vertically.
    ui.child(
        ui.available_rect(), gui::Layout::top_down(),
        [&](gui::Ui& column) {
            column.set_item_spacing({column.item_spacing().x, 0.0f});
            const float h = 2 * 9.0f;
            column.add_space(std::max((column.max_rect().height() - h) / 2, 0.0f));
            column.label(rate_and_tracks_text(app.project.sample_rate, app.project.tracks.size()),
                         gui::FontId::proportional(9.0f), palette.text_faint);
            column.label(length_text(app.project), gui::FontId::proportional(9.0f),
                         palette.text_muted);
        },
        "time_readouts");
}

// [SECTION] Output meter and loudness box ---------------------------------------------

void output_meter(gui::Ui& ui, const ThemePalette& palette, const MeterValues& values) {
    // The meter is 118 by 22; its inner area, inset 5 across and 4 down, is 108 by 14. That gives
    // two bars (left and right channels) of (14 - 3) / 2 = 5.5 points with a 3-point gap. Segments
    // sit 1.5 points apart.
    const Rect rect = ui.allocate_rect({118.0f, 22.0f});
    const gui::Painter p = ui.painter();
    p.rect_filled(rect, 5.0f, palette.groove);
    p.rect_stroke(rect, 5.0f, 1.0f, palette.border);
    const Rect inner{{rect.min.x + 5.0f, rect.min.y + 4.0f},
                     {rect.max.x - 5.0f, rect.max.y - 4.0f}};
    const float bar_h = (inner.height() - 3.0f) / 2;
    const float seg_w = (inner.width() - 34.5f) / static_cast<float>(kMeterSegments);
    for (int ch = 0; ch < 2; ++ch) {
        const float top = inner.min.y + static_cast<float>(ch) * (bar_h + 3.0f);
        for (int i = 0; i < kMeterSegments; ++i) {
            const float x = inner.min.x + static_cast<float>(i) * (seg_w + 1.5f);
            p.rect_filled({{x, top}, {x + seg_w, top + bar_h}}, 1.0f,
                          meter_segment_colour(i, values.peak[ch], values.second[ch], palette));
        }
    }
}

// Without an engine, all three values are -70, which the read-outs show as "--.-" in faint or
// muted colours.
void loudness_box(App& app, gui::Ui& ui, const ThemePalette& palette, Language language,
                  const TransportReadout& readout, float row_top, float row_right) {
    const bool engine = app.audio.engine != nullptr;
    const float st = engine ? readout.short_term_lufs : -70.0f;
    const float integrated = engine ? readout.integrated_lufs : -70.0f;
    const float tp = engine ? readout.true_peak_max_dbtp : -70.0f;
    const gui::Response r =
        ui.allocate({104.0f, 24.0f}, gui::Sense::Click, ui.make_id("loudness_box"));
    const gui::Painter p = ui.painter();
    p.rect_filled(r.rect, 5.0f, r.hovered ? palette.hover : palette.control);
    p.rect_stroke(r.rect, 5.0f, 1.0f, loudness_box_stroke(tp, palette));
    const Rect b = r.rect;
    p.text({b.min.x + 6.0f, b.min.y + 6.5f}, gui::kLeftCenter, "ST " + loudness_value_text(st),
           gui::FontId::monospace(8.4f), short_term_colour(st, palette));
    p.text({b.max.x - 5.0f, b.min.y + 6.5f}, gui::kRightCenter, "TP " + loudness_value_text(tp),
           gui::FontId::monospace(8.2f), true_peak_colour(tp, palette));
    p.text({b.min.x + 6.0f, b.max.y - 6.0f}, gui::kLeftCenter,
           "I  " + loudness_value_text(integrated), gui::FontId::monospace(8.4f),
           palette.text_muted);
    p.text({b.max.x - 5.0f, b.max.y - 6.0f}, gui::kRightCenter, "LUFS/TP",
           gui::FontId::monospace(7.2f), palette.text_faint);
    r.on_hover_text(ui.gui(), texts::kLoudnessHover(language));
    // A click resets the meters only when there is an engine, but always posts the status message.
    // A secondary click instead opens the inspector on the master tab.
    if (r.clicked) {
        if (engine)
            reset_meters(app);
        set_status_message(app, texts::kMetersReset(language), false);
    } else if (r.secondary_clicked) {
        app.inspector_shown = true;
        app.master_tab = true;
    }
    // The highlight spans from the box's left edge to 6 points short of the row's right edge, and
    // from 2 to 30 points below the row's top, independent of the box's own height.
    app.tour_highlight_rects.rects[5] =
        Rect{{b.min.x, row_top + 2.0f}, {row_right - 6.0f, row_top + 30.0f}};
}

void right_hand_area(App& app, gui::Ui& ui, const ThemePalette& palette, Language language,
                     const TransportReadout& readout, float row_top, float row_right) {
    // Inside the right-to-left row, the first item added sits at the far right.
    ui.add_space(6.0f);
    // The master gain is one undo entry per drag: the slider turns a copy, and
    // the first change of a gesture records the project as it was.
    float gain = app.project.master_gain_db;
    GestureUndo& undo = app.transport_undo;
    // The slider runs from -36 to +12 dB, and its label shows the sign, as in "+0.0 dB".
    if (slider_row(ui, palette, gain, palette.accent, fmt::format("{:+.1f} dB", gain), -36.0f,
                   12.0f, 0.0f, 72.0f)
            .changed &&
        !undo.ended()) {
        // An undo entry is recorded only when the value really differs, so a change report that
        // leaves the gain where it was records nothing.
        if (gain != app.project.master_gain_db) {
            undo.record(app.project);
            app.project.master_gain_db = gain;
        }
        app.project.mark_changed();
    }
    // Called on every frame, whether or not anything changed, with whether the primary pointer
    // button is held.
    undo.frame_end(app.project,
                   ui.gui().input().button_down[static_cast<int>(gui::PointerButton::Primary)]);
    ui.add_space(4.0f);

    // A reference into the project, so toggling it changes the master effects' monitor setting
    // directly.
    bool& mono = app.project.master_fx.mono_monitor;
    const gui::Response m = ui.allocate({36.0f, 22.0f}, gui::Sense::Click, ui.make_id("mono"));
    {
        const gui::Painter p = ui.painter();
        if (mono) {
            p.rect_filled(m.rect, 4.0f, palette.accent);
            p.rect_stroke(m.rect, 4.0f, 1.0f, palette.accent);
        } else {
            p.rect_filled(m.rect, 4.0f, m.hovered ? palette.hover : palette.control);
            p.rect_stroke(m.rect, 4.0f, 1.0f, palette.border);
        }
        p.text(m.rect.center(), gui::kCenterCenter, "MONO", gui::FontId::monospace(8.5f),
               mono ? Color::white() : palette.text_muted);
        m.on_hover_text(ui.gui(), texts::kMonoHover(language));
        if (m.clicked) {
            // The undo entry is pushed before the flip, so undoing brings back the previous mono
            // state.
            app.project.push_undo();
            mono = !mono;
            app.project.mark_changed();
        }
    }
    ui.add_space(5.0f);

    output_meter(ui, palette, meter_values(readout, app.audio.engine != nullptr));
    // The label next to the meter matches meter_values: MIC in red for the input level while
    // recording, OUT otherwise.
    if (readout.recording) {
        ui.label("MIC", gui::FontId::monospace(9.5f), palette.red);
    } else {
        ui.label("OUT", gui::FontId::monospace(9.5f), palette.text_faint);
    }
    ui.add_space(5.0f);
    loudness_box(app, ui, palette, language, readout, row_top, row_right);
}

}  // namespace

// [SECTION] The bar -----------------------------------------------------------------------

void transport_tool_bar(App& app, gui::Ui& ui, const ThemePalette& palette, Language language,
                        float row_top, float row_right) {
    // The plain entry point, passing a null pointer so no button rects are reported.
    transport_tool_bar_drawn(app, ui, palette, language, row_top, row_right, nullptr);
}

void transport_tool_bar_drawn(App& app, gui::Ui& ui, const ThemePalette& palette, Language language,
                              float row_top, float row_right, TransportButtonRects* drawn) {
    // The readout is read once and shared by every part of the bar, so they all show the same
    // moment.
    const TransportReadout readout = read_transport(app);
    ui.add_space(kLeadSpace);
    tool_group(app, ui, palette, language);
    ui.add_space(kGroupGap);
    const Rect transport = transport_group(app, ui, palette, language, readout, drawn);
    ui.add_space(kGroupGap);

    // The time shown while recording is the recording start plus the frames recorded; otherwise it
    // is the playhead with an engine, or 0 without one.
    const std::uint64_t frame = readout.recording
                                    ? readout.recording_start_frame + readout.recorded_frames
                                    : (app.audio.engine ? playhead_frame(app) : 0);
    const std::string time = transport_time_text(frame, app.project.sample_rate);
    gui::FrameStyle time_frame;
    time_frame.fill = palette.control;
    time_frame.stroke = palette.border;
    time_frame.stroke_width = 1.0f;
    time_frame.rounding = 6.0f;
    time_frame.inner_margin = {10.0f, 10.0f, 3.0f, 3.0f};
    const Rect time_rect = ui.framed(time_frame, [&](gui::Ui& inner) {
        inner.horizontal(
            [&](gui::Ui& row) { time_readouts(row, time, readout.recording, palette, app); },
            24.0f);
    });
    // Slot 1 of the tour highlights covers the transport buttons and the time display together.
    app.tour_highlight_rects.rects[1] = transport.union_with(time_rect);

    // The right-hand area fills the row's full height from the right edge, so its items stay
    // vertically aligned with the left groups.
    ui.right_to_left(
        [&](gui::Ui& right) {
            right_hand_area(app, right, palette, language, readout, row_top, row_right);
        },
        ui.max_rect().height());
}

}  // namespace quillet::ui

// The bodies of the Truncate Silence, Time & Pitch, Edit Marker and Export
// Multiple by Markers dialogs, and the rules they apply.
//
// The project may change behind an open dialog (the dialogs have no scrim):
// the Time & Pitch preview and the segment list read it anew every frame, and
// the marker actions name the marker by its id.
#include "quillet/ui/dialogs/silence_and_marker_dialogs.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>
#include <vector>

#include "dialog_bodies.hpp"
#include "quillet/core/project.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/ui/dialogs/dialog_texts.hpp"
#include "quillet/ui/jobs/background_jobs.hpp"
#include "quillet/ui/menus/menu_texts.hpp"
#include "quillet/ui/text/time_text.hpp"

namespace quillet::ui {

using namespace texts;

// [SECTION] Truncate Silence ----------------------------------------------------

void update_silence_preview(TruncateSilenceModal& m, const core::Project& project, bool changed) {
    // The keep gap is clamped to the minimum silence on every frame, even when nothing changed;
    // with min 0.30 s and keep 0.50 s, keep becomes 0.30 s.
    if (m.settings.keep_secs > m.settings.min_silence_secs)
        m.settings.keep_secs = m.settings.min_silence_secs;
    // When no slider moved, the cached levels and report stay as they are, so the measurement is
    // not redone each frame.
    if (!changed)
        return;
    // The project is measured again only when there are no levels yet or the cached levels no
    // longer fit the project. Otherwise the shared measurement is reused, and only the report for
    // the new settings is recomputed.
    if (!m.levels || !m.levels->fits(project))
        m.levels =
            std::make_shared<const core::SilenceLevels>(core::SilenceLevels::measure(project));
    m.report = m.levels->report(m.settings);
}

void draw_truncate_silence(ModalEnv& env, TruncateSilenceModal& m, gui::Ui& ui) {
    const Language l = env.language;
    const ThemePalette& p = env.palette;
    // Describes one slider: the localized label, a pointer to the setting it edits, its range and
    // reset value, the fmt pattern used to show the value, and whether its track is drawn muted
    // rather than in the accent colour.
    struct Row {
        const LocalizedText* label;
        float* value;
        float min, max, reset;
        const char* format;
        bool muted;
    };
    const Row rows[] = {
        {&kThresholdLabel, &m.settings.threshold_db, -60.0f, -15.0f, -35.0f, "{:.0f} dB", false},
        {&kMinSilenceLabel, &m.settings.min_silence_secs, 0.15f, 3.0f, 0.45f, "{:.2f} s", false},
        {&kKeepGapLabel, &m.settings.keep_secs, 0.0f, 1.0f, 0.15f, "{:.2f} s", true},
    };
    // Before anything is drawn, the columns are sized from every label and from each row's min,
    // max and reset values formatted as displayed; the threshold row, for example, contributes
    // "-60 dB", "-15 dB" and "-35 dB".
    std::vector<std::string_view> labels;
    std::vector<std::string> values;
    for (const Row& r : rows) {
        labels.push_back((*r.label)(l));
        for (float v : {r.min, r.max, r.reset})
            values.push_back(fmt::format(fmt::runtime(r.format), v));
    }
    const SliderColumns columns = slider_columns(ui.gui(), labels, values);
    // Accumulated with |= so that a move on any one slider triggers the preview update.
    bool changed = false;
    for (const Row& r : rows) {
        const std::string text = fmt::format(fmt::runtime(r.format), *r.value);
        changed |= labeled_slider_row(env, ui, columns, (*r.label)(l), *r.value, r.min, r.max,
                                      r.reset, 160.0f, text, r.muted ? p.text_muted : p.accent);
    }
    // Called after the sliders, so the clamp and the new report reflect this frame's edits before
    // the summary is built.
    update_silence_preview(m, env.project, changed);
    ui.add_space(6.0f);
    const std::string summary = kSilenceSummary.format(l, m.report.gaps, m.report.removed_secs,
                                                       m.report.total_secs, m.report.kept_secs);
    note_frame(env, ui, [&](gui::Ui& note) {
        // The summary turns faint when no gap qualifies, matching the disabled main button below.
        note.label(summary, gui::FontId::proportional(10.5f),
                   m.report.gaps == 0 ? p.text_faint : p.accent);
    });
    ui.add_space(10.0f);
    // The main button is enabled only when the report finds at least one gap to truncate.
    main_button(env, ui, kTruncateSilenceTitle(l), m.report.gaps > 0);
}

// [SECTION] Time & Pitch --------------------------------------------------------

TimePitchScope time_pitch_scope(const core::Project& project) {
    // The sample rate is clamped to at least 1 to avoid dividing by zero. For example, a
    // 96000-frame selection at 48000 Hz gives a scope of 2.0 s.
    const double rate = static_cast<double>(std::max<std::uint32_t>(project.sample_rate, 1));
    // A valid selection makes the scope the selection; otherwise the scope falls back to the whole
    // project's duration.
    if (project.selection && project.selection->valid()) {
        return {true,
                static_cast<double>(project.selection->end - project.selection->start) / rate};
    }
    return {false, project.duration_secs()};
}

// Returns whichever field the current mode edits. The return after the switch covers a mode value
// outside the three enumerators.
float time_pitch_value(const TimePitchModal& m) {
    switch (m.mode) {
        case core::TimePitchMode::Tempo:
            return m.tempo;
        case core::TimePitchMode::Pitch:
            return m.semitones;
        case core::TimePitchMode::Speed:
            return m.speed;
    }
    return m.tempo;
}

std::string time_pitch_value_text(const TimePitchModal& m) {
    switch (m.mode) {
        case core::TimePitchMode::Tempo:
            // Tempo is shown as a ratio plus a percent change; 1.25 gives "1.25× (+25%)" and 0.9
            // gives "0.90× (-10%)".
            return fmt::format("{:.2f}× ({:+.0f}%)", m.tempo, (m.tempo - 1.0f) * 100.0f);
        case core::TimePitchMode::Pitch:
            return fmt::format("{:+.1f} st", m.semitones);
        case core::TimePitchMode::Speed:
            return fmt::format("{:.2f}×", m.speed);
    }
    return {};
}

bool time_pitch_enabled(const TimePitchModal& m, const TimePitchScope& scope) {
    // Written as !(seconds > 0) so that a NaN duration also disables the action, along with zero
    // and negative durations.
    if (!(scope.seconds > 0.0))
        return false;
    switch (m.mode) {
        case core::TimePitchMode::Tempo:
            // The thresholds are half of the last displayed digit, so a value that displays as
            // neutral stays disabled: tempo 1.004 shows "1.00×" and semitones 0.04 show "+0.0 st".
            return std::fabs(m.tempo - 1.0f) >= 0.005f;
        case core::TimePitchMode::Pitch:
            return std::fabs(m.semitones) >= 0.05f;
        case core::TimePitchMode::Speed:
            return std::fabs(m.speed - 1.0f) >= 0.005f;
    }
    return false;
}

std::string time_pitch_preview(const TimePitchModal& m, const TimePitchScope& scope, Language l) {
    const std::string_view name = scope.selection ? kScopeSelection(l) : kScopeWholeProject(l);
    switch (m.mode) {
        case core::TimePitchMode::Tempo:
            // The duration is divided by the tempo, clamped to at least 0.25 so a zero or negative
            // ratio cannot divide by zero or flip the sign; 60 s at 1.5× previews as 40 s.
            return kTempoPreview.format(l, name, scope.seconds,
                                        scope.seconds / std::max(m.tempo, 0.25f),
                                        kPreservePitch(l));
        case core::TimePitchMode::Pitch:
            // The frequency factor is 2^(semitones/12), so +12 gives 2.0, -12 gives 0.5 and 0
            // gives 1.0.
            return kPitchPreview.format(l, name, scope.seconds, kKeepDuration(l), kFreq(l),
                                        std::exp2(m.semitones / 12.0f));
        case core::TimePitchMode::Speed:
            return kSpeedPreview.format(l, name, scope.seconds,
                                        scope.seconds / std::max(m.speed, 0.25f));
    }
    return {};
}

namespace {

// A preset chip: the text shown on the chip and the value written to the mode's field when it is
// clicked.
struct Preset {
    const char* text;
    float value;
};

constexpr Preset kTempoPresets[] = {
    {"0.75×", 0.75f}, {"0.9×", 0.9f}, {"1.1×", 1.1f}, {"1.25×", 1.25f}, {"1.5×", 1.5f}};
constexpr Preset kPitchPresets[] = {{"-12", -12.0f}, {"-2", -2.0f}, {"-1", -1.0f},
                                    {"+1", 1.0f},    {"+2", 2.0f},  {"+12", 12.0f}};
constexpr Preset kSpeedPresets[] = {
    {"0.5×", 0.5f}, {"0.75×", 0.75f}, {"1.25×", 1.25f}, {"1.5×", 1.5f}, {"2.0×", 2.0f}};

// A chip is highlighted only when the target equals its value exactly, so a dragged value that is
// merely close to a preset leaves every chip unhighlighted.
void value_preset_row(ModalEnv& env, gui::Ui& ui, const SliderColumns& columns,
                      std::string_view label, std::span<const Preset> presets, float& target) {
    std::vector<std::string_view> names;
    for (const Preset& preset : presets)
        names.push_back(preset.text);
    // preset_row returns the index of the clicked chip, if any; that index is used to look the
    // value up in the same span the names came from.
    const auto clicked = preset_row(env, ui, columns, label, names,
                                    [&](std::size_t i) { return target == presets[i].value; });
    if (clicked)
        target = presets[*clicked].value;
}

// One layout for the three modes, so switching the mode moves nothing: the
// labels of every mode's rows and the value texts at each end of every range.
SliderColumns time_pitch_columns(const gui::Gui& gui, Language l) {
    const std::string_view labels[] = {kPresetsLabel(l), kSemitonesLabel(l), kRatioLabel(l),
                                       kTempoLabel(l),   kPitchLabel(l),     kVarispeedLabel(l)};
    std::vector<std::string> values;
    // Samples the ratios 0.5, 1 and 2 in all three modes. Tempo yields texts such as "0.50×
    // (-50%)" and "2.00× (+100%)", and semitones are derived as -6, 0 and +12.
    for (float tempo : {0.5f, 1.0f, 2.0f}) {
        TimePitchModal m;
        m.tempo = tempo;
        m.speed = tempo;
        m.semitones = (tempo - 1.0f) * 12.0f;
        for (core::TimePitchMode mode :
             {core::TimePitchMode::Tempo, core::TimePitchMode::Pitch, core::TimePitchMode::Speed}) {
            m.mode = mode;
            values.push_back(time_pitch_value_text(m));
        }
    }
    return slider_columns(gui, labels, values);
}

}  // namespace

void draw_time_pitch(ModalEnv& env, TimePitchModal& m, gui::Ui& ui) {
    const Language l = env.language;
    const ThemePalette& p = env.palette;
    // Re-read every frame, so the preview and the enabled state follow selection changes made
    // while the dialog is open.
    const TimePitchScope scope = time_pitch_scope(env.project);
    ui.horizontal([&](gui::Ui& row) {
        const std::pair<core::TimePitchMode, const LocalizedText*> modes[] = {
            {core::TimePitchMode::Tempo, &kChangeTempoMode},
            {core::TimePitchMode::Pitch, &kChangePitchMode},
            {core::TimePitchMode::Speed, &kChangeSpeedMode},
        };
        for (const auto& [mode, text] : modes) {
            // Each chip's id comes from the mode's integer value, so it does not depend on the
            // translated label.
            const std::string name = "mode_" + std::to_string(static_cast<int>(mode));
            if (choice(env, row, name, (*text)(l), m.mode == mode))
                m.mode = mode;
        }
    });
    ui.add_space(6.0f);
    // Formatted from the values as they stand before this frame's preset or slider edits.
    const std::string value_text = time_pitch_value_text(m);
    // Defaults to the tempo label; the Pitch and Speed branches replace it.
    const LocalizedText* apply = &kApplyChangeTempo;
    // A single set of columns sized across all modes is passed to every branch.
    const SliderColumns columns = time_pitch_columns(ui.gui(), l);
    switch (m.mode) {
        case core::TimePitchMode::Tempo: {
            value_preset_row(env, ui, columns, kPresetsLabel(l), kTempoPresets, m.tempo);
            ui.add_space(6.0f);
            labeled_slider_row(env, ui, columns, kTempoLabel(l), m.tempo, 0.5f, 2.0f, 1.0f, 175.0f,
                               value_text, p.accent);
            break;
        }
        case core::TimePitchMode::Pitch: {
            value_preset_row(env, ui, columns, kSemitonesLabel(l), kPitchPresets, m.semitones);
            ui.add_space(6.0f);
            labeled_slider_row(env, ui, columns, kPitchLabel(l), m.semitones, -12.0f, 12.0f, 0.0f,
                               175.0f, value_text, p.accent);
            apply = &kApplyChangePitch;
            break;
        }
        case core::TimePitchMode::Speed: {
            value_preset_row(env, ui, columns, kRatioLabel(l), kSpeedPresets, m.speed);
            ui.add_space(6.0f);
            labeled_slider_row(env, ui, columns, kVarispeedLabel(l), m.speed, 0.5f, 2.0f, 1.0f,
                               170.0f, value_text, p.accent);
            apply = &kApplyChangeSpeed;
            break;
        }
    }
    // Computed after the preset row and the slider, so they reflect any edit made this frame.
    const bool enabled = time_pitch_enabled(m, scope);
    const std::string preview = time_pitch_preview(m, scope, l);
    ui.add_space(6.0f);
    note_frame(env, ui, [&](gui::Ui& note) {
        note.label(preview, gui::FontId::proportional(10.2f), enabled ? p.text : p.text_faint);
    });
    ui.add_space(10.0f);
    main_button(env, ui, (*apply)(l), enabled);
}

// [SECTION] Edit Marker ---------------------------------------------------------

void draw_edit_marker(ModalEnv& env, EditMarkerModal& m, gui::Ui& ui) {
    const Language l = env.language;
    const ThemePalette& p = env.palette;
    const gui::Style& style = ui.gui().style();
    // The marker's frame is turned into minutes and seconds using the project's sample rate.
    const std::string position =
        fmt::format("{}: {}", kPositionLabel(l), format_mm_ss(m.frame, env.project.sample_rate));
    ui.label(position, gui::FontId::proportional(11.0f), p.text_faint);
    ui.add_space(6.0f);
    ui.horizontal([&](gui::Ui& row) {
        row.label(kMarkerNameLabel(l), style.text.body, p.text_muted);
        gui::TextFieldLook look;
        look.hint = kMarkerNameHint(l);
        const gui::Response field = row.text_field("marker_name", m.name, 240.0f, look);
        bool enter = false;
        // Scans every key event of the frame, repeats included; any Enter counts.
        for (const gui::KeyEvent& key : row.gui().input().key_events)
            enter = enter || key.key == gui::Key::Enter;
        // Enter leaves the field and applies; a click elsewhere only leaves it.
        if (field.lost_focus && enter)
            env.flags.apply = true;
    });
    ui.add_space(10.0f);
    ui.horizontal([&](gui::Ui& row) {
        gui::ButtonLook look;
        look.font = style.text.button;
        const gui::Response save = row.button(kSaveButton(l), look, "main_action");
        // The Save button's rect is published through the flags every frame for use outside this
        // body.
        env.flags.main_action_rect = save.rect;
        if (save.clicked)
            env.flags.apply = true;
        if (row.button(kJumpToPosition(l), look, "jump").clicked)
            env.flags.seek_to = m.frame;
        gui::ButtonLook red = look;
        red.text_color = p.red;
        if (row.button(kDeleteMarker(l), red, "delete").clicked) {
            // Passes the marker's id rather than its position and closes the dialog in the same
            // frame.
            env.flags.delete_marker = m.marker_id;
            env.flags.close = true;
        }
    });
}

// [SECTION] Export Multiple by Markers ------------------------------------------

bool export_chip_selected(const core::ExportFormat& f, std::size_t chip) {
    // Chip 0 matches 24-bit WAV, 1 matches 16-bit WAV, 2 matches FLAC and 3 matches M4A at exactly
    // 256 kbps; any other index is never selected.
    switch (chip) {
        case 0:
            return f.container == core::ExportFormat::kWav &&
                   f.wav_format == core::ExportFormat::kWav24;
        case 1:
            return f.container == core::ExportFormat::kWav &&
                   f.wav_format == core::ExportFormat::kWav16;
        case 2:
            return f.container == core::ExportFormat::kFlac;
        case 3:
            // M4A at any other bitrate leaves every chip unselected.
            return f.container == core::ExportFormat::kM4a && f.aac_kbps == 256;
        default:
            return false;
    }
}

void choose_export_chip(core::ExportFormat& f, std::size_t chip) {
    switch (chip) {
        case 0:
            // The WAV chips replace the whole format with a zero bitrate, while the FLAC and M4A
            // chips change only the container and bitrate, leaving wav_format as it was.
            f = {core::ExportFormat::kWav, core::ExportFormat::kWav24, 0};
            break;
        case 1:
            f = {core::ExportFormat::kWav, core::ExportFormat::kWav16, 0};
            break;
        case 2:
            f.container = core::ExportFormat::kFlac;
            f.aac_kbps = 0;
            break;
        case 3:
            f.container = core::ExportFormat::kM4a;
            f.aac_kbps = 256;
            break;
        default:
            break;
    }
}

std::vector<std::string> marker_segment_lines(const core::Project& project,
                                              const ExportByMarkersModal& m) {
    // The extension follows the chosen format, so the listed file names change as soon as a chip
    // is picked.
    const std::string_view ext = core::export_extension(m.format);
    const std::uint32_t rate = project.sample_rate;
    std::vector<std::string> lines;
    std::size_t number = 0;
    // The segments are rebuilt from the project's markers, with include_intro deciding whether the
    // intro segment is included.
    for (const core::ExportSegment& s : project.marker_segments(m.include_intro)) {
        // The length is clamped to 0 when end is not after start, which avoids unsigned
        // wraparound.
        const std::uint64_t frames = s.end > s.start ? s.end - s.start : 0;
        // Files are numbered from 1 in segment order. The line is always formatted in English,
        // whatever the interface language, and "Segment" is passed along with the segment's name
        // to numbered_export_file_name.
        lines.push_back(kSegmentLine.format(
            Language::English, numbered_export_file_name(++number, s.name, "Segment", ext),
            format_mm_ss(s.start, rate), format_mm_ss(s.end, rate),
            static_cast<double>(frames) / static_cast<double>(std::max<std::uint32_t>(rate, 1))));
    }
    return lines;
}

void draw_export_by_markers(ModalEnv& env, ExportByMarkersModal& m, gui::Ui& ui) {
    const Language l = env.language;
    const ThemePalette& p = env.palette;
    const gui::Style& style = ui.gui().style();
    const gui::FontId small = gui::FontId::proportional(9.5f);
    ui.label(kExportFormatHeading(l), small, p.text_faint);
    ui.add_space(3.0f);
    ui.horizontal_wrapped([&](gui::Ui& row) {
        for (std::size_t i = 0; i < std::size(kExportFormatChips); ++i) {
            if (choice(env, row, "format_" + std::to_string(i), kExportFormatChips[i],
                       export_chip_selected(m.format, i))) {
                choose_export_chip(m.format, i);
            }
        }
    });
    ui.add_space(6.0f);
    ui.checkbox(kIncludeIntro(l), m.include_intro, style.text.body);
    ui.add_space(6.0f);
    // Anew every frame: the list follows marker edits and the check box.
    const std::vector<std::string> lines = marker_segment_lines(env.project, m);
    ui.label(kWillExportFiles.format(l, lines.size()), small, p.text_faint);
    // The list grows by 18 px per line plus 4 px, capped at 130 px: 3 lines give 58 px, while 8
    // lines would give 148 px and are capped at 130 px.
    const float height = std::min(130.0f, 18.0f * static_cast<float>(lines.size()) + 4.0f);
    ui.scroll_area("segments", {ui.available_size().x, height}, [&](gui::Ui& list) {
        for (const std::string& line : lines)
            list.label(line, gui::FontId::proportional(10.5f), p.text);
    });
    ui.add_space(8.0f);
    // Export is enabled only when there is at least one segment to write.
    main_button(env, ui, kChooseFolderAndExport(l), !lines.empty());
}

}  // namespace quillet::ui

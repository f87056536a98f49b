// Index:
//   [SECTION] Chip and preset values
//   [SECTION] Summaries and small rules
//   [SECTION] Section headers
//   [SECTION] Rows inside the sections
#include "quillet/ui/fx_panel/track_sections.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "quillet/gui/gui.hpp"
#include "quillet/gui/text_layout.hpp"
#include "quillet/ui/fx_panel/eq_curve_graph.hpp"
#include "quillet/ui/fx_panel/fx_panel_texts.hpp"
#include "quillet/ui/fx_panel/knob_groups.hpp"
#include "quillet/ui/timeline/timeline_layout.hpp"
#include "quillet/ui/widgets/widgets.hpp"

namespace quillet::ui {

using Kind = FxPanelRequest::Kind;

// [SECTION] Chip and preset values -----------------------------------------------

void eq_flat(settings::ParametricEqConfig& eq) {
    // The record goes back to its defaults but keeps its switch, so "Flat" never turns the EQ on
    // or off. The three reset helpers below follow the same pattern.
    const bool enabled = eq.enabled;
    eq = settings::ParametricEqConfig{};
    eq.enabled = enabled;
}

void compressor_default(settings::CompressorConfig& compressor) {
    const bool enabled = compressor.enabled;
    compressor = settings::CompressorConfig{};
    compressor.enabled = enabled;
}

void gate_default(settings::NoiseGateConfig& gate) {
    const bool enabled = gate.enabled;
    gate = settings::NoiseGateConfig{};
    gate.enabled = enabled;
}

void deesser_default(settings::DeEsserConfig& deesser) {
    const bool enabled = deesser.enabled;
    deesser = settings::DeEsserConfig{};
    deesser.enabled = enabled;
}

// Assigns positionally in the record's field order, with `enabled` first and set true, so applying
// any preset also switches the unit on. The order of these values must follow the record's
// members.
void apply_preset(settings::ParametricEqConfig& eq, const EqPreset& p) {
    eq = {true,          p.high_pass_hz, p.low_freq_hz,  p.low_gain_db,  p.mid_freq_hz,
          p.mid_gain_db, p.mid_q,        p.high_freq_hz, p.high_gain_db, p.low_pass_hz};
}

void apply_preset(settings::CompressorConfig& compressor, const CompressorPreset& p) {
    compressor = {true,         p.threshold_db, p.ratio,         p.attack_ms,
                  p.release_ms, p.knee_db,      p.makeup_gain_db};
}

void apply_preset(settings::ReverbConfig& reverb, const ReverbPreset& p) {
    reverb = {true, p.room_size, p.damping, p.pre_delay_ms, p.width, p.mix};
}

// Every effect record goes back to its defaults. The plug-in list is moved over first, so plug-ins
// stay in place but each one is switched off.
void bypass_track(settings::TrackFxConfig& fx) {
    // The records' defaults are exactly the values "Bypass" writes, all off.
    settings::TrackFxConfig bypassed;
    bypassed.au_plugins = std::move(fx.au_plugins);
    for (settings::AuPluginSlot& slot : bypassed.au_plugins)
        slot.enabled = false;
    // The whole config is replaced at once, including the moved plug-in list; the moved-from
    // `fx.au_plugins` is not read before this.
    fx = std::move(bypassed);
}

// Four units are overwritten with fixed values and switched on; noise reduction, delay, reverb and
// the plug-ins stay as they were. The values follow each record's field order: for the compressor,
// the order in `apply_preset` makes these a threshold of -21 dB and a ratio of 3.5.
void vocal_chain(settings::TrackFxConfig& fx) {
    fx.gate = {true, -42.0f, -36.0f, 4.0f, 95.0f, 160.0f};
    fx.eq = {true, 85.0f, 150.0f, -1.5f, 3200.0f, 3.0f, 1.2f, 9500.0f, 1.5f, 18500.0f};
    fx.deesser = {true, 6500.0f, -24.0f, 8.0f};
    fx.compressor = {true, -21.0f, 3.5f, 8.0f, 110.0f, 6.0f, 3.5f};
}

// [SECTION] Summaries and small rules ----------------------------------------------

std::string eq_summary(const settings::ParametricEqConfig& eq, Language language) {
    // An off EQ shows the localised "off" text. Otherwise the three band gains are shown with a
    // forced sign and no decimals; for example, gains of -2, 3 and 0 give "L-2 M+3 H+0".
    if (!eq.enabled)
        return std::string(texts::kFxOff(language));
    return fmt::format("L{:+.0f} M{:+.0f} H{:+.0f}", eq.low_gain_db, eq.mid_gain_db,
                       eq.high_gain_db);
}

std::string compressor_summary(const settings::CompressorConfig& c, Language language) {
    if (!c.enabled)
        return std::string(texts::kFxOff(language));
    // For example, a threshold of -21 and a ratio of 3.5 give "-21dB · 3.5:1".
    return fmt::format("{:.0f}dB · {:.1f}:1", c.threshold_db, c.ratio);
}

std::string gate_deesser_summary(const settings::NoiseGateConfig& gate,
                                 const settings::DeEsserConfig& deesser, Language language) {
    // Both units on gives a fixed label. Otherwise the gate's threshold is shown before the
    // de-esser's frequency, and "off" is shown only when neither unit is on.
    if (gate.enabled && deesser.enabled)
        return "Gate + De-Esser";
    if (gate.enabled)
        return fmt::format("Gate {:.0f}dB", gate.threshold_db);
    if (deesser.enabled)
        return fmt::format("De-Ess {}", frequency_text(deesser.freq_hz));
    return std::string(texts::kFxOff(language));
}

std::string noise_reduction_summary(const settings::NoiseReductionConfig& nr, bool has_profile,
                                    Language language) {
    // When on, the reduction amount is shown with a minus sign added, so 12 reads as "-12dB". When
    // off, the text tells a captured profile apart from none.
    if (nr.enabled)
        return fmt::format("-{:.0f}dB", nr.reduction_db);
    return std::string(has_profile ? texts::kFxProfiled(language) : texts::kFxOff(language));
}

std::string delay_summary(const settings::DelayConfig& d, Language language) {
    if (!d.enabled)
        return std::string(texts::kFxOff(language));
    // The mix is a fraction shown as a percentage, so a 120 ms delay at 0.25 mix reads "120ms ·
    // 25%".
    return fmt::format("{:.0f}ms · {:.0f}%", d.delay_ms, d.mix * 100.0f);
}

std::string reverb_summary(const settings::ReverbConfig& r, Language language) {
    if (!r.enabled)
        return std::string(texts::kFxOff(language));
    return fmt::format("Mix {:.0f}%", r.mix * 100.0f);
}

gui::Color track_swatch_colour(core::Rgb colour, bool dark) {
    return track_colour(colour, dark);
}

// Returns nothing when there are fewer than 4 bins; the view then draws just its empty box.
// Otherwise it builds 64 points spread evenly across the plot's width, sampling bins on a log
// scale.
std::optional<std::array<gui::Vec2, 64>> noise_profile_points(const settings::NoiseProfile& profile,
                                                              gui::Rect plot) {
    const std::size_t n = profile.bin_floor.size();
    if (n < 4)
        return std::nullopt;
    // The floors are scaled by a quarter of the FFT size; an FFT size of 0 gives 0 here, which
    // sends every point to the bottom instead of dividing by zero.
    const double quarter = static_cast<double>(profile.fft_size) / 4.0;
    std::array<gui::Vec2, 64> points;
    for (std::size_t i = 0; i < 64; ++i) {
        const double t = static_cast<double>(i) / 63.0;
        // Bin index = floor(n^t − 1), clamped to the valid range. With n = 513, t = 0 gives bin 0
        // and t = 1 gives bin 512, the last one, so the low bins get more of the points.
        const double b = std::floor(std::pow(static_cast<double>(n), t) - 1.0);
        const auto bin = static_cast<std::size_t>(std::clamp(b, 0.0, static_cast<double>(n - 1)));
        const double v = quarter > 0.0 ? std::fabs(profile.bin_floor[bin] / quarter) : 0.0;
        // Converts to decibels offset by 100; a near-zero value gives -20, which the next line
        // clamps to the bottom. For example, v = 0.01 gives -40 + 100 = 60.
        const double level = v > 0.000001 ? 20.0 * std::log10(v) + 100.0 : -20.0;
        // Levels from 0 to 80 map onto the plot's full height, so 60 gives 0.75, three quarters of
        // the way up from the bottom.
        const double y = std::clamp(level / 80.0, 0.0, 1.0);
        points[i] = {plot.min.x + static_cast<float>(t) * plot.width(),
                     plot.max.y - static_cast<float>(y) * plot.height()};
    }
    return points;
}

// [SECTION] Section headers -----------------------------------------------------------

namespace {

// Draws the shared section header, copies out the index of the clicked chip and returns the
// header's switch result; callers set `chip` to -1 first and branch on the index it ends up with.
std::optional<bool> header_with_chips(gui::Ui& ui, FxPage& page, std::string_view title, bool on,
                                      bool& open, std::string_view summary,
                                      std::span<const HeaderChip> chips, int& chip) {
    const SectionHeaderClicks c =
        section_header(ui, page.palette, {title, summary, on, chips}, open);
    chip = c.chip;
    return c.switched_to;
}

}  // namespace

// Chip indices follow the array's order. "Flat" edits the record and marks a change; "Render" only
// posts a request, which a later section can replace within the same frame.
std::optional<bool> show_eq_section(gui::Ui& ui, FxPage& page, bool on, bool& open,
                                    std::string_view summary, settings::ParametricEqConfig& eq) {
    const HeaderChip chips[] = {{"Flat"}, {"Render"}};
    int chip = -1;
    const auto state = header_with_chips(ui, page, "Parametric EQ", on, open, summary, chips, chip);
    if (chip == 0) {
        eq_flat(eq);
        page.changed = true;
    } else if (chip == 1) {
        page.request = FxPanelRequest::of(Kind::RenderEq);
    }
    return state;
}

std::optional<bool> show_compressor_section(gui::Ui& ui, FxPage& page, bool on, bool& open,
                                            std::string_view summary,
                                            settings::CompressorConfig& compressor) {
    // Here index 0 is the localised "Default" chip, which resets the compressor but keeps its
    // switch.
    const HeaderChip chips[] = {{texts::kFxDefault(page.language)}, {"Render"}};
    int chip = -1;
    const auto state = header_with_chips(ui, page, "Compressor", on, open, summary, chips, chip);
    if (chip == 0) {
        compressor_default(compressor);
        page.changed = true;
    } else if (chip == 1) {
        page.request = FxPanelRequest::of(Kind::RenderCompressor);
    }
    return state;
}

std::optional<bool> show_gate_deesser_section(gui::Ui& ui, FxPage& page, bool on, bool& open,
                                              std::string_view summary) {
    int chip = -1;
    // The empty span gives a header with no chips, so `chip` is never read.
    return header_with_chips(ui, page, "Gate & De-Esser", on, open, summary, {}, chip);
}

std::optional<bool> show_noise_reduction_section(gui::Ui& ui, FxPage& page, bool on, bool& open,
                                                 std::string_view summary) {
    int chip = -1;
    return header_with_chips(ui, page, "Noise Reduction", on, open, summary, {}, chip);
}

std::optional<bool> show_delay_section(gui::Ui& ui, FxPage& page, bool on, bool& open,
                                       std::string_view summary, settings::DelayConfig& delay) {
    // Here "Render" comes first, so its index is 0. The ping-pong chip is given the current
    // setting, and a click flips that flag in place and marks a change.
    const HeaderChip chips[] = {{"Render"}, {"Ping-Pong", delay.ping_pong}};
    int chip = -1;
    const auto state = header_with_chips(ui, page, "Stereo Delay", on, open, summary, chips, chip);
    if (chip == 0) {
        page.request = FxPanelRequest::of(Kind::RenderDelay);
    } else if (chip == 1) {
        delay.ping_pong = !delay.ping_pong;
        page.changed = true;
    }
    return state;
}

std::optional<bool> show_reverb_section(gui::Ui& ui, FxPage& page, bool on, bool& open,
                                        std::string_view summary) {
    const HeaderChip chips[] = {{"Render"}};
    int chip = -1;
    const auto state = header_with_chips(ui, page, "Stereo Reverb", on, open, summary, chips, chip);
    // The only chip is "Render" at index 0, so it only posts a request.
    if (chip == 0)
        page.request = FxPanelRequest::of(Kind::RenderReverb);
    return state;
}

// [SECTION] Rows inside the sections -----------------------------------------------------

namespace {

// Shows one chip per preset in a single row; a click applies that preset, which also switches the
// unit on, and marks a change.
template <class Record, class Preset, std::size_t N>
void preset_row(gui::Ui& ui, FxPage& page, Record& record, const std::array<Preset, N>& presets) {
    ui.horizontal([&](gui::Ui& row) {
        for (const Preset& p : presets) {
            if (chip(row, page.palette, p.label, false, true)) {
                apply_preset(record, p);
                page.changed = true;
            }
        }
    });
}

// A sub-header of "Gate & De-Esser": the unit's switch, its name, "Default".
template <class Record>
void unit_header(gui::Ui& ui, FxPage& page, Record& record, std::string_view name,
                 void (*set_default)(Record&)) {
    const ThemePalette& p = page.palette;
    // Unlike the section headers, this switch edits `record.enabled` in place and reports it
    // through `page.changed`. The name is dimmed while the unit is off.
    ui.horizontal(
        [&](gui::Ui& row) {
            if (toggle_switch(row, p, record.enabled, p.accent).changed)
                page.changed = true;
            row.label(name, gui::FontId::proportional(11.5f),
                      record.enabled ? p.text : p.text_faint);
            row.right_to_left([&](gui::Ui& right) {
                if (chip(right, p, texts::kFxDefault(page.language), false, record.enabled)) {
                    // `set_default` keeps the unit's switch as it was, so "Default" only resets
                    // its values.
                    set_default(record);
                    page.changed = true;
                }
            });
        },
        20.0f);
}

}  // namespace

void eq_presets(gui::Ui& ui, FxPage& page, settings::ParametricEqConfig& eq) {
    preset_row(ui, page, eq, kEqPresets);
}

void compressor_presets(gui::Ui& ui, FxPage& page, settings::CompressorConfig& compressor) {
    preset_row(ui, page, compressor, kCompressorPresets);
}

void reverb_presets(gui::Ui& ui, FxPage& page, settings::ReverbConfig& reverb) {
    preset_row(ui, page, reverb, kReverbPresets);
}

void track_fx_header(gui::Ui& ui, FxPage& page, gui::Color swatch, const core::Track& track,
                     settings::TrackFxConfig& fx, bool& eq_open, bool& compressor_open,
                     bool& gate_open) {
    const ThemePalette& p = page.palette;
    // A row 22 units high: colour swatch, track name, then two chips. The bypass chip resets every
    // unit, and the vocal chain chip sets four of them.
    ui.horizontal(
        [&](gui::Ui& row) {
            row.painter().rect_filled(row.allocate_rect({3.5f, 18.0f}), 2.0f, swatch);
            // The name, cut short with an ellipsis; hovering shows it whole.
            const gui::FontId font = gui::FontId::proportional(13.0f);
            // Leaves 142 units for the chips on the right, with a floor of 50; for example, 300
            // free units gives a 158-unit name box.
            const gui::Vec2 size{std::max(row.available_size().x - 142.0f, 50.0f), 18.0f};
            const gui::Rect r = row.allocate_rect(size);
            const gui::Response hover =
                row.interact(r, row.make_id("track_name"), gui::Sense::Hover);
            const std::string shown =
                gui::elide_to_width(row.gui(), track.name, font, size.x - 0.5f);
            const gui::Painter clip = row.painter().with_clip(r);
            clip.text({r.min.x, r.center().y}, gui::kLeftCenter, shown, font, p.text);
            clip.text({r.min.x + 0.5f, r.center().y}, gui::kLeftCenter, shown, font, p.text);
            // Only when the name was cut short, which is detected by comparing sizes, does
            // hovering show the full name.
            if (shown.size() != track.name.size())
                hover.on_hover_text(row.gui(), track.name);
            row.right_to_left([&](gui::Ui& right) {
                right.set_item_spacing({4.0f, right.item_spacing().y});
                if (chip(right, p, texts::kTrackBypassChip(page.language), false, true)) {
                    bypass_track(fx);
                    page.changed = true;
                }
                if (chip(right, p, texts::kVocalChainChip(page.language), false, true)) {
                    vocal_chain(fx);
                    // The vocal chain sets up the gate, EQ and compressor, so those sections are
                    // opened through the flags passed in by the track page.
                    eq_open = compressor_open = gate_open = true;
                    page.changed = true;
                }
            });
        },
        22.0f);
}

void noise_gate_header(gui::Ui& ui, FxPage& page, settings::NoiseGateConfig& gate) {
    unit_header(ui, page, gate, "Noise Gate", &gate_default);
}

void deesser_header(gui::Ui& ui, FxPage& page, settings::DeEsserConfig& deesser) {
    unit_header(ui, page, deesser, "De-Esser (LR4)", &deesser_default);
}

void noise_profile_buttons(gui::Ui& ui, FxPage& page, bool has_profile) {
    ui.horizontal([&](gui::Ui& row) {
        // Capturing a profile is only requested here; the capture itself happens elsewhere.
        if (row.button(texts::kCaptureNoiseProfileButton(page.language), gui::ButtonLook{},
                       "capture_noise_profile")
                .clicked)
            page.request = FxPanelRequest::of(Kind::CaptureNoiseProfile);
        // The apply chip sits in its own child UI, so `set_enabled` affects only that chip.
        // `has_profile` is checked again on click so that no render request is posted without a
        // profile.
        row.child(
            row.available_rect(), gui::Layout::left_to_right(),
            [&](gui::Ui& apply) {
                apply.set_enabled(has_profile);
                if (chip(apply, page.palette, texts::kApplyChip(page.language), false, true) &&
                    has_profile)
                    page.request = FxPanelRequest::of(Kind::RenderNoiseReduction);
            },
            "apply_noise_reduction");
    });
}

void noise_profile_view(gui::Ui& ui, const ThemePalette& palette,
                        const settings::NoiseProfile& profile) {
    // A fixed 40-unit-high box at full width, with the plot inset by 6 units on the left and right
    // and 5 units at the top and bottom.
    const gui::Rect box = ui.allocate_rect({ui.available_size().x, 40.0f});
    const gui::Painter p = ui.painter();
    p.rect_filled(box, 5.0f, palette.base);
    p.rect_stroke(box, 5.0f, 1.0f, palette.border);
    const gui::Rect plot{{box.min.x + 6.0f, box.min.y + 5.0f},
                         {box.max.x - 6.0f, box.max.y - 5.0f}};
    const auto points = noise_profile_points(profile, plot);
    if (!points)
        return;
    // Fills the area below the curve down to the plot's bottom in a light tint first, then draws
    // the curve on top as an open line.
    fill_to_level(p, *points, plot.max.y, palette.text_muted.tint(28));
    p.polyline(*points, 1.3f, palette.text_muted, false);
}

}  // namespace quillet::ui

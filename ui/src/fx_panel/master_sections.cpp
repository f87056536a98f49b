// Index:
//   [SECTION] Chip values and summaries
//   [SECTION] Stereo-field columns and the correlation bar
//   [SECTION] Heading row and section headers
#include "quillet/ui/fx_panel/master_sections.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "quillet/gui/gui.hpp"
#include "quillet/ui/fx_panel/fx_panel_texts.hpp"
#include "quillet/ui/fx_panel/track_sections.hpp"
#include "quillet/ui/widgets/widgets.hpp"

namespace quillet::ui {

// [SECTION] Chip values and summaries ---------------------------------------------

void master_bypass(settings::MasterBusConfig& master) {
    // Starts from a default-constructed config, so every other master setting takes its default
    // value.
    settings::MasterBusConfig bypassed;
    bypassed.mono_monitor = master.mono_monitor;
    // The plug-in list is moved out before master is replaced, and every slot in it is switched
    // off, so the chain stays but passes nothing through.
    bypassed.au_plugins = std::move(master.au_plugins);
    for (settings::AuPluginSlot& slot : bypassed.au_plugins)
        slot.enabled = false;
    master = std::move(bypassed);
}

void master_podcast(settings::MasterBusConfig& master) {
    // Positional aggregate initialisation: the values follow each config struct's field order, so
    // reordering those fields changes these presets. mono_monitor and au_plugins are left
    // untouched.
    master.eq = {true, 65, 120, 0, 3000, 1.5f, 1, 10000, 0.5f, 19000};
    master.compressor = {true, -18, 2.5f, 12, 120, 6, 2};
    master.limiter = {true, 1.5f, -1, 70, true};
}

void master_stream(settings::MasterBusConfig& master) {
    master.eq = {true, 30, 90, 0.5f, 2500, 0.5f, 0.9f, 11000, 1.0f, 20000};
    master.compressor = {true, -14, 2, 25, 140, 6, 1.5f};
    master.limiter = {true, 2, -1, 80, true};
}

void limiter_default(settings::TruePeakLimiterConfig& limiter) {
    // Resets every limiter setting except its enabled flag, so restoring defaults never switches
    // the limiter on or off.
    limiter = {limiter.enabled, 0.0f, -1.0f, 80.0f, true};
}

std::string limiter_summary(const settings::TruePeakLimiterConfig& limiter, Language language) {
    if (!limiter.enabled)
        return std::string(texts::kFxOff(language));
    // For example, a -1 dBTP ceiling and 1.5 dB of drive give "-1.0dBTP · +1.5dB".
    return fmt::format("{:.1f}dBTP · {:+.1f}dB", limiter.ceiling_dbtp, limiter.input_drive_db);
}

// [SECTION] Stereo-field columns and the correlation bar -----------------------------

StereoFieldColumns stereo_field_columns(float width) {
    // The scope takes 44% of the width, clamped to 96–122 px. The read-outs get the rest minus an
    // 8 px gap, with at least 100 px; a width of 260 gives 114.4 and 137.6.
    const float scope = std::clamp(width * 0.44f, 96.0f, 122.0f);
    return {scope, std::max(width - scope - 8.0f, 100.0f)};
}

CorrelationBar correlation_bar(float correlation, const ThemePalette& palette) {
    CorrelationBar bar;
    // NaN becomes 0 and anything else is clamped to the bar's -1..1 range.
    const float c = std::isnan(correlation) ? 0.0f : std::clamp(correlation, -1.0f, 1.0f);
    bar.value = c;
    // Within 0.01 of zero no fill is drawn. Otherwise the fill is green from 0.15 up, amber from
    // -0.1 up to 0.15, and red below -0.1.
    if (std::fabs(c) > 0.01f) {
        bar.fill = c;
        bar.fill_colour = c >= 0.15f ? palette.green : c >= -0.1f ? palette.amber : palette.red;
    }
    bar.text = fmt::format("{:+.2f}", c);
    // Only the red band recolours the number; for example, -0.5 reads "-0.50" in red.
    bar.text_colour = c < -0.1f ? palette.red : palette.text;
    return bar;
}

void phase_correlation_bar(gui::Ui& ui, const ThemePalette& palette, float correlation) {
    const gui::Rect rect = ui.allocate_rect({ui.available_size().x, 19.0f});
    const gui::Response r = ui.interact(rect, ui.make_id("phase_correlation"), gui::Sense::Hover);
    const gui::Painter p = ui.painter();
    p.rect_filled(rect, 4.0f, palette.groove);
    const gui::Rect inner{{rect.min.x + 3.0f, rect.min.y + 3.0f},
                          {rect.max.x - 3.0f, rect.max.y - 3.0f}};
    // 38 px at each end of the inner rectangle is left for the PHASE label and the number.
    const float left = inner.min.x + 38.0f;
    const float right = inner.max.x - 38.0f;
    // h is half the track length, at least 10 px. The centre line sits at left + h, so zero
    // correlation is in the middle.
    const float h = std::max(right - left, 20.0f) * 0.5f;
    const float cx = left + h;
    const float cy = inner.center().y;
    p.rect_filled({{left, cy - 3.5f}, {right, cy + 3.5f}}, 2.0f, palette.base);
    const CorrelationBar bar = correlation_bar(correlation, palette);
    if (bar.fill) {
        // The fill grows from the centre by fill × h: a correlation of -0.5 covers half of the
        // left half.
        const float end = cx + *bar.fill * h;
        p.rect_filled({{std::min(cx, end), cy - 3.5f}, {std::max(cx, end), cy + 3.5f}}, 2.0f,
                      bar.fill_colour);
    }
    p.line({cx, cy - 5.5f}, {cx, cy + 5.5f}, 1.0f, palette.border_strong);
    p.text({inner.min.x + 2.0f, cy}, gui::kLeftCenter, "PHASE", gui::FontId::monospace(8.5f),
           palette.text_faint);
    p.text({inner.max.x - 2.0f, cy}, gui::kRightCenter, bar.text, gui::FontId::monospace(9.5f),
           bar.text_colour);
    p.rect_stroke(rect, 4.0f, 1.0f, palette.border);
    // The hover text always uses the English wording, not the page's language.
    r.on_hover_text(ui.gui(), texts::kPhaseCorrelationHover(Language::English));
}

// [SECTION] Heading row and section headers ------------------------------------------

void master_bus_header(gui::Ui& ui, FxPage& page, settings::MasterBusConfig& master,
                       bool& limiter_open) {
    const ThemePalette& p = page.palette;
    ui.horizontal(
        [&](gui::Ui& row) {
            // A small accent bar before the title.
            row.painter().rect_filled(row.allocate_rect({3.5f, 18.0f}), 2.0f, p.accent);
            strong_label(row, "Master Bus", gui::FontId::proportional(13.0f), p.text);
            row.right_to_left([&](gui::Ui& right) {
                right.set_item_spacing({4.0f, right.item_spacing().y});
                // Bypass does not open the limiter; Podcast and Stream do, because their presets
                // switch it on.
                if (chip(right, p, texts::kMasterBypassChip(page.language), false, true)) {
                    master_bypass(master);
                    page.changed = true;
                }
                if (chip(right, p, "Podcast", false, true)) {
                    master_podcast(master);
                    limiter_open = true;
                    page.changed = true;
                }
                if (chip(right, p, "Stream", false, true)) {
                    master_stream(master);
                    limiter_open = true;
                    page.changed = true;
                }
            });
        },
        22.0f);
}

std::optional<bool> show_limiter_section(gui::Ui& ui, FxPage& page, bool& open,
                                         std::string_view summary,
                                         settings::TruePeakLimiterConfig& limiter) {
    // Chip 0 restores the defaults; chip 1 toggles automatic release, and its active look follows
    // auto_release.
    const HeaderChip chips[] = {{texts::kFxDefault(page.language)}, {"Auto", limiter.auto_release}};
    const SectionHeaderClicks c = section_header(
        ui, page.palette, {"True-Peak Limiter (4×)", summary, limiter.enabled, chips}, open);
    if (c.chip == 0) {
        limiter_default(limiter);
        page.changed = true;
    } else if (c.chip == 1) {
        limiter.auto_release = !limiter.auto_release;
        page.changed = true;
    }
    // The header's switch result is passed on for the section protocol to apply.
    return c.switched_to;
}

std::optional<bool> show_master_eq_section(gui::Ui& ui, FxPage& page, bool& open,
                                           std::string_view summary,
                                           settings::ParametricEqConfig& eq) {
    const HeaderChip chips[] = {{"Flat"}};
    const SectionHeaderClicks c =
        section_header(ui, page.palette, {"Master EQ", summary, eq.enabled, chips}, open);
    if (c.chip == 0) {
        // Flat resets the EQ through eq_flat and marks the project changed.
        eq_flat(eq);
        page.changed = true;
    }
    return c.switched_to;
}

std::optional<bool> show_glue_comp_section(gui::Ui& ui, FxPage& page, bool& open,
                                           std::string_view summary,
                                           settings::CompressorConfig& glue) {
    const HeaderChip chips[] = {{texts::kFxDefault(page.language)}};
    const SectionHeaderClicks c =
        section_header(ui, page.palette, {"Master Glue Comp", summary, glue.enabled, chips}, open);
    if (c.chip == 0) {
        // Default resets the compressor through compressor_default.
        compressor_default(glue);
        page.changed = true;
    }
    return c.switched_to;
}

}  // namespace quillet::ui

/*
 * Draws the spectrogram settings section. Its header shows the title and either the log-frequency
 * switch (when open) or the FFT summary (when folded). Its body holds chip rows for FFT size and
 * colormap, then floor and ceiling sliders. Edits go straight into settings and are reported only
 * through the returned bool, never through page.changed. The rectangle of each control drawn is
 * written into layout.spectrogram, which is cleared first on every call, so controls not drawn
 * this frame leave empty slots.
 */
#include "quillet/ui/fx_panel/spectrogram_section.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "quillet/gui/gui.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/widgets/widgets.hpp"

namespace quillet::ui {

namespace {

// A row of a label and four chips; returns the index clicked, -1 for none,
// and records each chip's rectangle.
template <typename T>
int chip_row(gui::Ui& ui, const ThemePalette& palette, std::string_view label,
             const std::array<T, 4>& values, const T& current,
             gui::FunctionRef<std::string(const T&)> text,
             std::array<std::optional<gui::Rect>, 4>& rects) {
    int clicked = -1;
    // Each span holds a chip's left and right x. The right edge is the cursor after the chip minus
    // the item spacing that follows it.
    std::array<std::pair<float, float>, 4> spans{};
    const gui::Rect row = ui.horizontal(
        [&](gui::Ui& r) {
            r.label(label, gui::FontId::proportional(10.0f), palette.text_faint);
            for (std::size_t i = 0; i < values.size(); ++i) {
                const float left = r.cursor().x;
                // Always the enabled look: the section counts as on.
                if (chip(r, palette, text(values[i]), values[i] == current, true))
                    clicked = static_cast<int>(i);
                spans[i] = {left, r.cursor().x - r.item_spacing().x};
            }
        },
        22.0f);
    for (std::size_t i = 0; i < spans.size(); ++i)
        rects[i] = gui::Rect{{spans[i].first, row.min.y}, {spans[i].second, row.max.y}};
    return clicked;
}

// "Floor" or "Ceil " and a slider on `level`; true when it moved.
bool level_row(gui::Ui& ui, const ThemePalette& palette, std::string_view label, float& level,
               float min, float max, float default_level, float width,
               std::optional<gui::Rect>& rect) {
    bool changed = false;
    ui.horizontal([&](gui::Ui& r) {
        r.label(label, gui::FontId::proportional(10.5f), palette.text_faint);
        const gui::Response s =
            slider_row(r, palette, level, palette.text_muted, fmt::format("{:.0f} dB", level), min,
                       max, default_level, width);
        // The slider's track, without the read-out at its right.
        rect = gui::Rect{s.rect.min, {s.rect.min.x + width, s.rect.max.y}};
        changed = s.changed;
    });
    return changed;
}

}  // namespace

std::string_view colormap_label(dsp::Colormap map) {
    switch (map) {
        case dsp::Colormap::Magma:
            return "Magma";
        case dsp::Colormap::Inferno:
            return "Inferno";
        case dsp::Colormap::Classic:
            return "Classic";
        case dsp::Colormap::Mono:
            return "Mono";
    }
    // Reached only for a value outside the four enumerators.
    return "Magma";
}

std::string spectrogram_summary(const dsp::SpectrogramSettings& settings) {
    return fmt::format("FFT {}", settings.fft_size);
}

float spectrogram_slider_width(float available_width) {
    // Leaves 96 px for the label and read-out, with at least 80 px of track: 300 px gives 204, 150
    // gives 80.
    return std::max(available_width - 96.0f, 80.0f);
}

bool spectrogram_section(gui::Ui& ui, FxPage& page, bool& open, dsp::SpectrogramSettings& settings,
                         FxPanelLayout& layout) {
    const ThemePalette& p = page.palette;
    const Language l = page.language;
    SpectrogramSectionLayout& where = layout.spectrogram;
    where = {};
    bool changed = false;
    const std::string summary = spectrogram_summary(settings);

    auto header = [&](gui::Ui& card) -> std::optional<bool> {
        SectionHeaderClicks clicks;
        card.horizontal(
            [&](gui::Ui& row) {
                const gui::Response t = section_title(row, open, texts::kSpectrogramSectionTitle(l),
                                                      gui::FontId::proportional(12.2f), p.text);
                t.on_hover_cursor(row.gui(), gui::CursorShape::PointingHand);
                clicks.title_clicked = t.clicked;
                row.right_to_left([&](gui::Ui& right) {
                    if (open) {
                        const gui::Response s =
                            toggle_switch(right, p, settings.log_frequency, p.accent);
                        where.log_switch = s.rect;
                        // The switch writes settings.log_frequency directly; the flag only records
                        // that it moved.
                        changed = changed || s.changed;
                        right.label(texts::kSpectrogramLogHz(l), gui::FontId::proportional(10.0f),
                                    p.text_faint);
                        return;
                    }
                    const gui::FontId font = gui::FontId::proportional(9.5f);
                    const gui::Response s = right.allocate(right.gui().text_size(summary, font),
                                                           gui::Sense::Click, right.next_auto_id());
                    right.painter().text(s.rect.min, gui::kLeftTop, summary, font, p.text_muted);
                    s.on_hover_cursor(right.gui(), gui::CursorShape::PointingHand);
                    where.summary = s.rect;
                    clicks.summary_clicked = s.clicked;
                });
            },
            22.0f);
        // Clicking the title or the folded summary toggles the section here, inside the header.
        open = section_open_after(open, clicks);
        // No switch state is handed back, so the protocol's switch callback has nothing to apply.
        return std::nullopt;
    };

    auto body = [&](gui::Ui& b) {
        b.add_space(5.0f);
        const int fft = chip_row<std::uint32_t>(
            b, p, texts::kSpectrogramFft(l), kSpectrogramFftSizes, settings.fft_size,
            [](const std::uint32_t& n) { return fmt::format("{}", n); }, where.fft_chips);
        if (fft >= 0) {
            // The clicked index looks up the value in the same array the chips were drawn from.
            settings.fft_size = kSpectrogramFftSizes[static_cast<std::size_t>(fft)];
            changed = true;
        }
        b.add_space(4.0f);
        const int map = chip_row<dsp::Colormap>(
            b, p, texts::kSpectrogramLut(l), kSpectrogramColormaps, settings.colormap,
            [](const dsp::Colormap& m) { return std::string(colormap_label(m)); },
            where.colormap_chips);
        if (map >= 0) {
            settings.colormap = kSpectrogramColormaps[static_cast<std::size_t>(map)];
            changed = true;
        }
        b.add_space(6.0f);
        const float width = spectrogram_slider_width(b.available_size().x);
        // The two ranges meet at -30 dB, so the floor never rises above the
        // ceiling whatever the sliders do.
        changed =
            level_row(b, p, texts::kSpectrogramFloor(l), settings.floor_db, kSpectrogramFloorMin,
                      kSpectrogramFloorMax, -90.0f, width, where.floor_slider) ||
            changed;
        changed = level_row(b, p, texts::kSpectrogramCeiling(l), settings.ceiling_db,
                            kSpectrogramCeilingMin, kSpectrogramCeilingMax, -5.0f, width,
                            where.ceiling_slider) ||
                  changed;
    };

    // The section has no switch: the protocol never hands on a state, and the
    // project's changed mark stays untouched.
    layout.section_headers[static_cast<std::size_t>(FxSection::Spectrogram)] = fx_section(
        ui, page, open, header, [](bool) {}, body);
    return changed;
}

}  // namespace quillet::ui

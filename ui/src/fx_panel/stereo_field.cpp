// Index:
//   [SECTION] Read-out rules
//   [SECTION] Scope rules
//   [SECTION] Heading row
//   [SECTION] Scope and read-out boxes
#include "quillet/ui/fx_panel/stereo_field.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "quillet/gui/gui.hpp"
#include "quillet/ui/fx_panel/fx_panel_texts.hpp"
#include "quillet/ui/widgets/widgets.hpp"

namespace quillet::ui {

// [SECTION] Read-out rules -------------------------------------------------------

bool meter_has_reading(float value) {
    // Readings at or below -69.5 count as no reading, so -70 shows as "--.-".
    return value > -69.5f;
}

std::string true_peak_text(float dbtp) {
    if (!meter_has_reading(dbtp))
        return "--.-";
    // The plus sign is added for zero and above: 0.04 reads "+0.0" and -3.26 reads "-3.3".
    return dbtp >= 0.0f ? fmt::format("+{:.1f}", dbtp) : fmt::format("{:.1f}", dbtp);
}

std::string loudness_text(float lufs) {
    if (!meter_has_reading(lufs))
        return "--.-";
    return fmt::format("{:.1f}", lufs);
}

gui::Color true_peak_readout_colour(float dbtp, const ThemePalette& palette) {
    if (!meter_has_reading(dbtp))
        return palette.text_faint;
    // Red from above -0.1 dBTP, so -0.05 turns red and -0.2 stays muted.
    return dbtp > -0.1f ? palette.red : palette.text_muted;
}

gui::Color true_peak_max_colour(float dbtp, const ThemePalette& palette) {
    // Red and amber are checked before the reading test; both thresholds lie far above the
    // no-reading level, so the order is harmless.
    if (dbtp > -0.1f)
        return palette.red;
    if (dbtp > -1.0f)
        return palette.amber;
    return meter_has_reading(dbtp) ? palette.text : palette.text_faint;
}

gui::Color true_peak_box_outline(float max_dbtp, const ThemePalette& palette) {
    return max_dbtp > -0.1f ? palette.red : palette.border;
}

PdcText pdc_text(float latency_ms, const ThemePalette& palette) {
    // Below 0.05 ms the latency reads a faint "PDC 0ms"; 2.34 ms reads "PDC 2.3ms" in the accent
    // colour.
    if (latency_ms >= 0.05f)
        return {fmt::format("PDC {:.1f}ms", latency_ms), palette.accent};
    return {"PDC 0ms", palette.text_faint};
}

// [SECTION] Scope rules ------------------------------------------------------------

gui::Vec2 scope_point(float left, float right, float radius) {
    // Rotates left/right by 45°, with k = radius / √2. Side (R - L) goes on x and mid (L + R) on
    // y, so L = R = 1 puts a point straight up and L = 1, R = 0 puts it up-left at radius.
    const float k = radius * 0.70710677f;
    float x = k * (right - left);
    float y = k * (left + right);
    const float length = std::hypot(x, y);
    // Points beyond the radius are pulled back onto the circle along their own direction; L = R =
    // 1 gives length 1.414 × radius and is scaled back to radius.
    if (length > radius) {
        x *= radius / length;
        y *= radius / length;
    }
    // A NaN sample is drawn at the centre rather than propagating into the painter.
    if (std::isnan(x) || std::isnan(y))
        return {0.0f, 0.0f};
    return {x, y};
}

bool scope_has_trace(std::span<const std::array<float, 2>> pairs) {
    // The trace is drawn only when some channel sample exceeds 0.002 in magnitude; an empty span
    // never counts.
    return std::any_of(pairs.begin(), pairs.end(), [](const std::array<float, 2>& p) {
        return std::fabs(p[0]) > 0.002f || std::fabs(p[1]) > 0.002f;
    });
}

// [SECTION] Heading row ---------------------------------------------------------------

void stereo_field_header(gui::Ui& ui, FxPage& page, bool& mono_monitor,
                         std::optional<gui::Rect>* mono_button) {
    const ThemePalette& p = page.palette;
    ui.horizontal(
        [&](gui::Ui& row) {
            strong_label(row, "Stereo Field & Loudness", gui::FontId::proportional(12.0f), p.text);
            row.right_to_left([&](gui::Ui& right) {
                if (chip(right, p, texts::kResetMetersChip(page.language), false, true))
                    page.request = FxPanelRequest::of(FxPanelRequest::Kind::ResetMeters);
                // The mono button appears only while mono monitoring is on, and a click turns it
                // off, so it can only switch monitoring off.
                if (!mono_monitor)
                    return;
                gui::ButtonLook look;
                look.font = gui::FontId::proportional(9.0f);
                look.text_color = gui::Color::white();
                look.fill = p.accent;
                look.stroke = p.accent;
                look.stroke_width = 1.0f;
                look.rounding = 4.0f;
                const gui::Response b =
                    right.button(texts::kMonoOnButton(page.language), look, "mono_on");
                b.on_hover_text(right.gui(), texts::kMonoOnHover(page.language));
                // The caller may pass null when it does not need the button's rectangle.
                if (mono_button != nullptr)
                    *mono_button = b.rect;
                if (b.clicked) {
                    mono_monitor = false;
                    page.changed = true;
                }
            });
        },
        22.0f);
}

// [SECTION] Scope and read-out boxes ------------------------------------------------

namespace {

void draw_scope(const gui::Painter& p, const ThemePalette& palette, gui::Rect r,
                const FxMeterReadings& meters) {
    const gui::Vec2 c = r.center();
    p.rect_filled(r, 6.0f, palette.base);
    // The circle radius is half the smaller side minus 12 px, at least 16 px.
    const float u = std::max(std::min(r.width(), r.height()) * 0.5f - 12.0f, 16.0f);
    const float k = u * 0.70710677f;
    const gui::Color grid = palette.border_strong.tint(115);
    p.circle_stroke(c, u, 1.0f, grid);
    p.circle_stroke(c, u * 0.5f, 0.8f, grid);
    p.line({c.x, c.y - u}, {c.x, c.y + u}, 0.8f, palette.border);
    // The diagonals at ±45° mark the pure-left and pure-right axes, matching scope_point's
    // rotation, with the L and R letters at their upper ends.
    p.line({c.x - u, c.y}, {c.x + u, c.y}, 0.8f, grid);
    p.line({c.x - k, c.y - k}, {c.x + k, c.y + k}, 0.8f, grid);
    p.line({c.x + k, c.y - k}, {c.x - k, c.y + k}, 0.8f, grid);
    const gui::FontId letters = gui::FontId::monospace(8.5f);
    p.text({c.x, r.min.y + 7.0f}, gui::kCenterCenter, "M", letters, palette.text_faint);
    p.text({c.x - k - 6.0f, c.y - k - 2.0f}, gui::kCenterCenter, "L", letters, palette.text_faint);
    p.text({c.x + k + 6.0f, c.y - k - 2.0f}, gui::kCenterCenter, "R", letters, palette.text_faint);
    const gui::FontId sides = gui::FontId::monospace(7.5f);
    p.text({r.min.x + 8.0f, c.y}, gui::kLeftCenter, "-S", sides, palette.text_faint);
    p.text({r.max.x - 8.0f, c.y}, gui::kRightCenter, "+S", sides, palette.text_faint);

    if (scope_has_trace(meters.scope)) {
        const gui::Color line = palette.accent.tint(palette.is_dark ? 175 : 155);
        gui::Vec2 previous{};
        for (std::size_t i = 0; i < meters.scope.size(); ++i) {
            const gui::Vec2 d = scope_point(meters.scope[i][0], meters.scope[i][1], u);
            // Screen y grows downward, so subtracting puts positive mid values above the centre.
            const gui::Vec2 at{c.x + d.x, c.y - d.y};
            // The first point has no predecessor, so only its dot is drawn.
            if (i > 0)
                p.line(previous, at, 1.0f, line);
            p.circle_filled(at, 1.35f, palette.accent);
            previous = at;
        }
    }
    p.rect_stroke(r, 6.0f, 1.0f, palette.border);
}

// A read-out box: `base` fill, radius 5, margins 7 / 7 / 5 / 5, the outline
// drawn after its content so the content's size decides the frame.
gui::Rect readout_box(gui::Ui& ui, const ThemePalette& palette, float width, gui::Color outline,
                      gui::FunctionRef<void(gui::Ui&, float)> rows) {
    gui::FrameStyle frame;
    frame.fill = palette.base;
    frame.stroke = outline;
    frame.stroke_width = 1.0f;
    frame.rounding = 5.0f;
    frame.inner_margin = {7.0f, 7.0f, 5.0f, 5.0f};
    return ui.framed(frame, [&](gui::Ui& box) {
        const float content = width - 16.0f;
        // A zero-height allocation of width minus 16 px forces the box to that width whatever the
        // rows hold.
        box.allocate_rect({content, 0.0f});
        rows(box, content);
    });
}

}  // namespace

StereoFieldRects stereo_field_scope(gui::Ui& ui, const ThemePalette& palette,
                                    const FxMeterReadings& meters, float side, float readouts,
                                    Language language) {
    StereoFieldRects rects;
    ui.horizontal(
        [&](gui::Ui& row) {
            // Zero spacing makes the scope, the 6 px gap and the read-out column add up exactly.
            row.set_item_spacing({0.0f, 0.0f});
            rects.scope = row.allocate_rect({side, side});
            draw_scope(row.painter(), palette, rects.scope, meters);
            row.add_space(6.0f);
            const gui::Rect column{row.available_rect().min,
                                   {row.available_rect().min.x + readouts, rects.scope.max.y}};
            row.child(column, gui::Layout::top_down(), [&](gui::Ui& col) {
                col.set_item_spacing({col.item_spacing().x, 4.0f});
                const gui::FontId small = gui::FontId::proportional(8.5f);
                rects.true_peak_box = readout_box(
                    col, palette, readouts,
                    true_peak_box_outline(meters.true_peak_max_dbtp, palette),
                    [&](gui::Ui& box, float) {
                        box.horizontal([&](gui::Ui& line) {
                            line.label("TRUE PEAK", small, palette.text_faint);
                            line.right_to_left([&](gui::Ui& right) {
                                right.label(
                                    true_peak_text(meters.true_peak_dbtp),
                                    gui::FontId::monospace(9.5f),
                                    true_peak_readout_colour(meters.true_peak_dbtp, palette));
                            });
                        });
                        box.horizontal(
                            [&](gui::Ui& line) {
                                strong_label(
                                    line,
                                    fmt::format("MAX {}",
                                                true_peak_text(meters.true_peak_max_dbtp)),
                                    gui::FontId::proportional(12.0f),
                                    true_peak_max_colour(meters.true_peak_max_dbtp, palette));
                                line.label("dBTP", small, palette.text_faint);
                            },
                            18.0f);
                    });
                readout_box(col, palette, readouts, palette.border, [&](gui::Ui& box, float) {
                    box.horizontal(
                        [&](gui::Ui& line) {
                            line.label("INT", small, palette.text_faint);
                            strong_label(line, loudness_text(meters.integrated_lufs),
                                         gui::FontId::proportional(12.0f),
                                         meter_has_reading(meters.integrated_lufs)
                                             ? palette.text
                                             : palette.text_faint);
                            line.right_to_left([&](gui::Ui& right) {
                                right.label("LUFS", small, palette.text_faint);
                            });
                        },
                        18.0f);
                    box.horizontal([&](gui::Ui& line) {
                        line.label(fmt::format("ST {}", loudness_text(meters.short_term_lufs)),
                                   gui::FontId::proportional(9.5f), palette.text_muted);
                        line.right_to_left([&](gui::Ui& right) {
                            const PdcText pdc = pdc_text(meters.latency_ms, palette);
                            right.label(pdc.text, gui::FontId::proportional(8.8f), pdc.colour)
                                .on_hover_text(right.gui(), texts::kPdcHover(language));
                        });
                    });
                });
            });
        },
        side);
    // The scope and true-peak box rectangles are returned to the page, which records them in its
    // layout.
    return rects;
}

}  // namespace quillet::ui

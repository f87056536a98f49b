// The master bus page, top to bottom: the heading row, the stereo-field card
// with the phase-correlation bar, the master plug-in chain, then "True-Peak
// Limiter (4×)", "Master EQ" and "Master Glue Comp" in the section protocol.
// Requests are collected in drawing order in the page's own slot and handed to
// the panel's at the end.
#include "quillet/gui/gui.hpp"
#include "quillet/native/au_host.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/fx_panel/au_chain_panel.hpp"
#include "quillet/ui/fx_panel/eq_curve_graph.hpp"
#include "quillet/ui/fx_panel/fx_panel.hpp"
#include "quillet/ui/fx_panel/fx_panel_texts.hpp"
#include "quillet/ui/fx_panel/knob_groups.hpp"
#include "quillet/ui/fx_panel/master_sections.hpp"
#include "quillet/ui/fx_panel/stereo_field.hpp"
#include "quillet/ui/fx_panel/track_sections.hpp"
#include "quillet/ui/widgets/widgets.hpp"

namespace quillet::ui {
namespace {

std::optional<gui::Rect>& header_rect(const FxPageInputs& in, FxSection section) {
    return in.layout.section_headers[static_cast<std::size_t>(section)];
}

}  // namespace

bool show_master_page(gui::Ui& ui, const FxPageInputs& in, settings::MasterBusConfig& master) {
    const ThemePalette& p = in.palette;
    const Language l = in.language;
    bool changed = false;
    // changed and request are shared by reference through page, so every helper handed page writes
    // into these two locals.
    FxRequestSlot request;
    FxPage page{p, l, changed, request};

    // 1-2. Heading row.
    const gui::Rect top = ui.available_rect();
    // The header gets the limiter's open flag so its preset chips can unfold that section.
    master_bus_header(ui, page, master, in.open_flag(FxSection::TruePeakLimiter));
    in.layout.heading_row = gui::Rect{top.min, {top.max.x, ui.cursor().y}};
    ui.add_space(kCardSpacing);

    // 3-4. Stereo field and loudness, with the phase-correlation bar.
    section_card(ui, p, [&](gui::Ui& card) {
        const gui::Rect heading = card.available_rect();
        stereo_field_header(card, page, master.mono_monitor, &in.layout.mono_button);
        // Recorded like the heading row: from the card's free area top down to the cursor after
        // the stereo header.
        in.layout.stereo_field_heading = gui::Rect{heading.min, {heading.max.x, card.cursor().y}};
        card.add_space(5.0f);
        // Splits the card width between the square scope and the read-out column.
        const StereoFieldColumns columns = stereo_field_columns(card.available_size().x);
        const StereoFieldRects rects =
            stereo_field_scope(card, p, in.meters, columns.scope, columns.readouts, l);
        in.layout.scope = rects.scope;
        in.layout.true_peak_box = rects.true_peak_box;
        card.add_space(5.0f);
        phase_correlation_bar(card, p, in.meters.correlation);
    });
    ui.add_space(kCardSpacing);

    // 5-6. The master plug-in chain.
    if (auto r = au_chain_panel(
            ui, page, texts::kMasterPluginsTitle.format(l, native::kPluginFormatName),
            texts::kMasterPluginsHint.format(l, native::kPluginFormatName), std::nullopt,
            master.au_plugins, in.registry, &in.layout.plugin_switches))
        request = *r;
    ui.add_space(kCardSpacing);

    // 7. True-Peak Limiter (4×).
    {
        bool& open = in.open_flag(FxSection::TruePeakLimiter);
        // The summary is built before the header is drawn, so it shows the values from before this
        // frame's edits.
        const std::string summary = limiter_summary(master.limiter, l);
        // The returned header rectangle goes into the layout's slot for this section. The second
        // callback writes a switched state into the limiter's enabled flag.
        header_rect(in, FxSection::TruePeakLimiter) = fx_section(
            ui, page, open,
            [&](gui::Ui& card) {
                return show_limiter_section(card, page, open, summary, master.limiter);
            },
            [&](bool on) { master.limiter.enabled = on; },
            [&](gui::Ui& body) {
                const bool on = master.limiter.enabled;
                body.add_space(5.0f);
                // A disabled limiter shows zero gain reduction, whatever the meter reports.
                gain_reduction_meter(body, p, on ? in.meters.limiter_gain_reduction_db : 0.0f,
                                     body.available_size().x);
                body.add_space(7.0f);
                // Knob colours follow the enabled state read at the start of the body.
                knob_group(body, p, fx_knobs::kLimiter, master.limiter, knob_colours(p, on),
                           changed);
            });
    }

    // 9. Master EQ.
    {
        bool& open = in.open_flag(FxSection::MasterEq);
        const std::string summary = eq_summary(master.eq, l);
        header_rect(in, FxSection::MasterEq) = fx_section(
            ui, page, open,
            [&](gui::Ui& card) {
                return show_master_eq_section(card, page, open, summary, master.eq);
            },
            [&](bool on) { master.eq.enabled = on; },
            [&](gui::Ui& body) {
                body.add_space(5.0f);
                // The graph's rectangle is taken from the free area before eq_curve_graph uses it,
                // so the layout records exactly the 124 px band it was given.
                const gui::Rect graph = gui::Rect::from_min_size(body.available_rect().min,
                                                                 {body.available_size().x, 124.0f});
                if (eq_curve_graph(body, p, master.eq, in.sample_rate, in.meters.spectrum,
                                   graph.width(), graph.height()))
                    changed = true;
                in.layout.eq_graph = graph;
                body.add_space(6.0f);
                // Colours use master.eq.enabled as it stands after the graph, not a value captured
                // earlier.
                knob_group(body, p, fx_knobs::kMasterEq, master.eq,
                           knob_colours(p, master.eq.enabled), changed);
            });
    }

    // 11. Master Glue Comp.
    {
        bool& open = in.open_flag(FxSection::MasterGlueCompressor);
        const std::string summary = compressor_summary(master.compressor, l);
        header_rect(in, FxSection::MasterGlueCompressor) = fx_section(
            ui, page, open,
            [&](gui::Ui& card) {
                return show_glue_comp_section(card, page, open, summary, master.compressor);
            },
            [&](bool on) { master.compressor.enabled = on; },
            [&](gui::Ui& body) {
                const bool on = master.compressor.enabled;
                body.add_space(5.0f);
                // As with the limiter, a switched-off compressor shows zero reduction.
                gain_reduction_meter(body, p, on ? in.meters.master_comp_gain_reduction_db : 0.0f,
                                     body.available_size().x);
                body.add_space(7.0f);
                knob_group(body, p, fx_knobs::kGlueComp, master.compressor, knob_colours(p, on),
                           changed);
            });
    }

    // 12. The page's request goes to the panel's slot.
    if (request)
        in.slot = request;
    // True when any header chip, switch, graph or knob on the page edited master this frame.
    return changed;
}

}  // namespace quillet::ui

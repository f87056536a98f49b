// The track page, top to bottom: the track header row, the plug-in chain,
// then "Parametric EQ", "Compressor", "Gate & De-Esser", "Noise Reduction",
// "Stereo Delay", "Stereo Reverb" and "Spectrogram", each in the section
// protocol. Requests go straight into the panel's slot in drawing order.
#include <fmt/format.h>

#include "quillet/gui/gui.hpp"
#include "quillet/gui/text_layout.hpp"
#include "quillet/native/au_host.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/fx_panel/au_chain_panel.hpp"
#include "quillet/ui/fx_panel/eq_curve_graph.hpp"
#include "quillet/ui/fx_panel/fx_panel.hpp"
#include "quillet/ui/fx_panel/fx_panel_texts.hpp"
#include "quillet/ui/fx_panel/knob_groups.hpp"
#include "quillet/ui/fx_panel/spectrogram_section.hpp"
#include "quillet/ui/fx_panel/track_sections.hpp"
#include "quillet/ui/widgets/widgets.hpp"

namespace quillet::ui {
namespace {

// Lines of `text` centred (or left-aligned) across the region's width.
void wrapped_text(gui::Ui& ui, std::string_view text, gui::FontId font, gui::Color colour,
                  bool centred) {
    // The width is read once, before anything is allocated, so every wrapped line gets a rect
    // spanning the whole region and centred lines centre on the region rather than on their own
    // text; each rect is only as tall as its own line.
    const float width = ui.available_size().x;
    // The measuring lambda captures `font`, so `wrap_to_width` breaks lines by their drawn width
    // in that font, not by character count.
    const auto measure = [&](std::string_view s) { return ui.gui().text_size(s, font).x; };
    for (const std::string& line : gui::wrap_to_width(text, width, measure)) {
        const gui::Vec2 size = ui.gui().text_size(line, font);
        const gui::Rect r = ui.allocate_rect({width, size.y});
        // A centred line anchors at the rect's centre with `HAlign::Center`, and a left-aligned
        // line anchors at its left edge with `HAlign::Left`; both use the rect's top together with
        // `VAlign::Top`.
        const float x = centred ? r.center().x : r.min.x;
        ui.painter().text({x, r.min.y},
                          {centred ? gui::HAlign::Center : gui::HAlign::Left, gui::VAlign::Top},
                          line, font, colour);
    }
}

// Drawn only when no track is selected: a muted title and a fainter hint, with 20 and then 4 units
// of space above them, both centred.
void empty_state(gui::Ui& ui, const FxPageInputs& in) {
    ui.add_space(20.0f);
    wrapped_text(ui, texts::kNoTrackSelected(in.language), gui::FontId::proportional(12.5f),
                 in.palette.text_muted, true);
    ui.add_space(4.0f);
    // The hint is a format text, filled with the plugin format's name, so the wording follows the
    // host format.
    wrapped_text(ui, texts::kNoTrackHint.format(in.language, native::kPluginFormatName),
                 gui::FontId::proportional(11.5f), in.palette.text_faint, true);
}

}  // namespace

// Returns true when any value in `fx` was edited this frame; button requests go through `in.slot`
// instead. With a null track it draws the empty state and returns false, leaving `fx`, `in.slot`
// and `in.layout` untouched. Sections draw in a fixed order and each may overwrite `in.slot`, so
// when two requests come in one frame, the later section's request wins.
bool show_track_page(gui::Ui& ui, const FxPageInputs& in, const core::Track* track,
                     settings::TrackFxConfig& fx) {
    if (track == nullptr) {
        empty_state(ui, in);
        return false;
    }
    const ThemePalette& p = in.palette;
    const Language l = in.language;
    bool changed = false;
    // `page` holds a reference to `changed` and to `in.slot`, so every header, chip and preset row
    // below reports edits and requests through this one object.
    FxPage page{p, l, changed, in.slot};

    // 1-3. Header row and the track's plug-in chain.
    const gui::Rect top = ui.available_rect();
    // `top` was taken before the header was drawn, so the heading row spans from the region's
    // top-left to its right edge and down to the cursor after the header. The three open flags are
    // passed by reference because the header's vocal-chain chip opens those sections.
    track_fx_header(ui, page, track_swatch_colour(track->color, p.is_dark), *track, fx,
                    in.open_flag(FxSection::ParametricEq), in.open_flag(FxSection::Compressor),
                    in.open_flag(FxSection::GateAndDeEsser));
    // The rect is recorded in the layout every frame, so it always matches the row just drawn.
    in.layout.heading_row = gui::Rect{top.min, {top.max.x, ui.cursor().y}};
    ui.add_space(kCardSpacing);
    // The chain panel returns a request only when one of its controls asks for something; only
    // then is `in.slot` overwritten. It also records its switch rects into the layout.
    if (auto request =
            au_chain_panel(ui, page, texts::kTrackPluginsTitle.format(l, native::kPluginFormatName),
                           texts::kTrackPluginsHint.format(l, native::kPluginFormatName), track->id,
                           fx.au_plugins, in.registry, &in.layout.plugin_switches))
        in.slot = *request;
    ui.add_space(kCardSpacing);

    // 4. Parametric EQ.
    {
        // The same flag reference goes to `fx_section` and into the header lambda, so a header
        // click and the section frame see one state.
        bool& open = in.open_flag(FxSection::ParametricEq);
        // The summary is built before the section draws, so it shows the settings as they stood at
        // the start of the frame, before this frame's chip or knob edits.
        const std::string summary = eq_summary(fx.eq, l);
        // `fx_section` takes the open flag, a header callback returning an optional new switch
        // state, a setter for that state and a body callback; the rect it returns is stored under
        // this section's index in `section_headers`.
        in.layout.section_headers[static_cast<std::size_t>(FxSection::ParametricEq)] = fx_section(
            ui, page, open,
            [&](gui::Ui& card) {
                return show_eq_section(card, page, fx.eq.enabled, open, summary, fx.eq);
            },
            [&](bool on) { fx.eq.enabled = on; },
            [&](gui::Ui& body) {
                body.add_space(4.0f);
                eq_presets(body, page, fx.eq);
                body.add_space(5.0f);
                // The graph rect is computed from the free area's top-left before `eq_curve_graph`
                // allocates, at full width and a fixed height of 132, so the same rect can be
                // stored in the layout afterwards.
                const gui::Rect graph = gui::Rect::from_min_size(body.available_rect().min,
                                                                 {body.available_size().x, 132.0f});
                // A true result means the curve was edited directly on the graph; the live
                // spectrum meter is drawn behind it.
                if (eq_curve_graph(body, p, fx.eq, in.sample_rate, in.meters.spectrum,
                                   graph.width(), graph.height()))
                    changed = true;
                in.layout.eq_graph = graph;
                body.add_space(7.0f);
                // The knob colours follow the EQ's own switch, so the knobs look dimmed while the
                // EQ is off.
                knob_group(body, p, fx_knobs::kEq, fx.eq, knob_colours(p, fx.eq.enabled), changed);
            });
    }

    // 5. Compressor.
    {
        bool& open = in.open_flag(FxSection::Compressor);
        const std::string summary = compressor_summary(fx.compressor, l);
        in.layout.section_headers[static_cast<std::size_t>(FxSection::Compressor)] = fx_section(
            ui, page, open,
            [&](gui::Ui& card) {
                return show_compressor_section(card, page, fx.compressor.enabled, open, summary,
                                               fx.compressor);
            },
            [&](bool on) { fx.compressor.enabled = on; },
            [&](gui::Ui& body) {
                // `on` is read once for the whole body, so the meter and both knob groups share
                // one state. While the compressor is off, the meter is fed 0 dB instead of the
                // live gain reduction.
                const bool on = fx.compressor.enabled;
                body.add_space(4.0f);
                compressor_presets(body, page, fx.compressor);
                body.add_space(5.0f);
                gain_reduction_meter(body, p, on ? in.meters.track_gain_reduction_db : 0.0f,
                                     body.available_size().x);
                body.add_space(7.0f);
                // Two knob groups edit the same compressor record: level controls first, then
                // timing.
                knob_group(body, p, fx_knobs::kCompressor, fx.compressor, knob_colours(p, on),
                           changed);
                body.add_space(4.0f);
                knob_group(body, p, fx_knobs::kCompressorTiming, fx.compressor, knob_colours(p, on),
                           changed);
            });
    }

    // 6. Gate & De-Esser: one switch for both units.
    {
        bool& open = in.open_flag(FxSection::GateAndDeEsser);
        const std::string summary = gate_deesser_summary(fx.gate, fx.deesser, l);
        in.layout.section_headers[static_cast<std::size_t>(FxSection::GateAndDeEsser)] = fx_section(
            ui, page, open,
            [&](gui::Ui& card) {
                // The header shows the section as on while either unit is on. Its setter writes
                // one value to both records, so the section switch turns both units on or both
                // off.
                return show_gate_deesser_section(card, page, fx.gate.enabled || fx.deesser.enabled,
                                                 open, summary);
            },
            [&](bool on) { fx.gate.enabled = fx.deesser.enabled = on; },
            [&](gui::Ui& body) {
                body.add_space(5.0f);
                noise_gate_header(body, page, fx.gate);
                body.add_space(4.0f);
                knob_group(body, p, fx_knobs::kGate, fx.gate, knob_colours(p, fx.gate.enabled),
                           changed);
                body.add_space(6.0f);
                // The divider is a full-width rect one unit high, with a line drawn across its
                // vertical centre in the border colour.
                const gui::Rect line = body.allocate_rect({body.available_size().x, 1.0f});
                body.painter().line({line.min.x, line.center().y}, {line.max.x, line.center().y},
                                    1.0f, p.border);
                body.add_space(5.0f);
                deesser_header(body, page, fx.deesser);
                body.add_space(4.0f);
                // The de-esser's knobs take one colour.
                const gui::Color one = fx.deesser.enabled ? p.accent : p.text_faint;
                // Both colour slots get the same value: the accent while the de-esser is on, the
                // faint text colour while it is off.
                knob_group(body, p, fx_knobs::kDeEsser, fx.deesser, {one, one}, changed);
            });
    }

    // 7. Noise Reduction.
    {
        bool& open = in.open_flag(FxSection::NoiseReduction);
        // `has_profile` is checked once and drives the summary, the choice between the profile
        // plot and the hint, and whether the apply chip is enabled.
        const bool has_profile = in.noise_profile != nullptr;
        const std::string summary = noise_reduction_summary(fx.noise_reduction, has_profile, l);
        in.layout.section_headers[static_cast<std::size_t>(FxSection::NoiseReduction)] = fx_section(
            ui, page, open,
            [&](gui::Ui& card) {
                return show_noise_reduction_section(card, page, fx.noise_reduction.enabled, open,
                                                    summary);
            },
            [&](bool on) { fx.noise_reduction.enabled = on; },
            [&](gui::Ui& body) {
                body.add_space(5.0f);
                // With a profile, the plot is dereferenced; without one, a left-aligned hint takes
                // its place, so the profile pointer is never read while null.
                if (has_profile) {
                    noise_profile_view(body, p, *in.noise_profile);
                } else {
                    wrapped_text(body, texts::kNoiseProfileHint(l),
                                 gui::FontId::proportional(10.8f), p.text_faint, false);
                }
                body.add_space(4.0f);
                // The buttons always show; the apply chip inside them is enabled only when a
                // profile exists.
                noise_profile_buttons(body, page, has_profile);
                body.add_space(7.0f);
                noise_reduction_knobs(body, p, fx.noise_reduction,
                                      knob_colours(p, fx.noise_reduction.enabled), changed);
            });
    }

    // 8. Stereo Delay.
    {
        bool& open = in.open_flag(FxSection::StereoDelay);
        const std::string summary = delay_summary(fx.delay, l);
        in.layout.section_headers[static_cast<std::size_t>(FxSection::StereoDelay)] = fx_section(
            ui, page, open,
            [&](gui::Ui& card) {
                // The delay record is passed in so the header's ping-pong chip can flip it
                // directly.
                return show_delay_section(card, page, fx.delay.enabled, open, summary, fx.delay);
            },
            [&](bool on) { fx.delay.enabled = on; },
            [&](gui::Ui& body) {
                body.add_space(6.0f);
                knob_group(body, p, fx_knobs::kDelay, fx.delay, knob_colours(p, fx.delay.enabled),
                           changed);
            });
    }

    // 9. Stereo Reverb.
    {
        bool& open = in.open_flag(FxSection::StereoReverb);
        const std::string summary = reverb_summary(fx.reverb, l);
        in.layout.section_headers[static_cast<std::size_t>(FxSection::StereoReverb)] = fx_section(
            ui, page, open,
            [&](gui::Ui& card) {
                // The reverb header has only a render chip, so it needs no record.
                return show_reverb_section(card, page, fx.reverb.enabled, open, summary);
            },
            [&](bool on) { fx.reverb.enabled = on; },
            [&](gui::Ui& body) {
                body.add_space(5.0f);
                reverb_presets(body, page, fx.reverb);
                body.add_space(6.0f);
                knob_group(body, p, fx_knobs::kReverb, fx.reverb,
                           knob_colours(p, fx.reverb.enabled), changed);
            });
    }

    // 10. Spectrogram: its change replaces whatever request stands.
    if (spectrogram_section(ui, page, in.open_flag(FxSection::Spectrogram), in.spectrogram,
                            in.layout))
        in.slot = FxPanelRequest::of(FxPanelRequest::Kind::ClearSpectrogramCache);

    // Spectrogram changes count as a request only and do not set `changed`; the return value
    // covers just the edits made to `fx`.
    return changed;
}

}  // namespace quillet::ui

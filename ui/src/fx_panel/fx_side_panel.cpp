// The panel, in the order of a frame: current track, tab titles and dots, the
// tab bar, 6 points, the scroll area with the page, then the page's changes
// written back under their gesture's undo entry with one revision step.
#include "quillet/ui/fx_panel/fx_panel.hpp"

#include <algorithm>

#include "quillet/gui/gui.hpp"
#include "quillet/native/au_host.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/fx_panel/au_chain_panel.hpp"
#include "quillet/ui/fx_panel/fx_panel_texts.hpp"
#include "quillet/ui/menus/menu_texts.hpp"
#include "quillet/ui/timeline/track_header.hpp"

namespace quillet::ui {
namespace {

// False for an empty chain.
bool any_slot_enabled(const std::vector<settings::AuPluginSlot>& slots) {
    return std::any_of(slots.begin(), slots.end(),
                       [](const settings::AuPluginSlot& s) { return s.enabled; });
}

void show_fx_tabs(gui::Ui& ui, const FxTabs& tabs, bool& master_tab, float tab_width,
                  const ThemePalette& palette) {
    // The two tabs use the fixed ids "track" and "master". A click sets master_tab, and a dot
    // marks a tab whose effects are active.
    auto tab = [&](std::string_view title, bool active, bool master) {
        const gui::Response r = ui.allocate({tab_width, 23.0f}, gui::Sense::Click,
                                            ui.make_id(master ? "master" : "track"));
        const bool selected = master_tab == master;
        const gui::Painter p = ui.painter();
        if (selected) {
            p.rect_filled(r.rect, 4.0f, palette.control);
            p.rect_stroke(r.rect, 4.0f, 1.0f, palette.border_strong);
        } else if (r.hovered) {
            p.rect_filled(r.rect, 4.0f, palette.hover);
        }
        p.with_clip(r.rect).text(r.rect.center(), gui::kCenterCenter, title,
                                 gui::FontId::proportional(11.2f),
                                 selected ? palette.text : palette.text_muted);
        if (active)
            p.circle_filled({r.rect.max.x - 9.0f, r.rect.center().y}, 2.8f, palette.accent);
        if (r.clicked)
            master_tab = master;
    };
    tab(tabs.track_title, tabs.track_active, false);
    tab(tabs.master_title, tabs.master_active, true);
}

}  // namespace

// Falls back to the first track when nothing is selected or the selected id is gone; nullopt only
// when there are no tracks.
std::optional<std::size_t> current_track_index(const core::Project& project,
                                               std::optional<std::uint64_t> selected) {
    if (selected) {
        if (auto index = project.tracks.index_of(*selected))
            return index;
    }
    if (project.tracks.empty())
        return std::nullopt;
    return 0;
}

bool master_effects_active(const settings::MasterBusConfig& master) {
    // The master bus counts as active when its limiter, EQ or compressor is on, or when any
    // plug-in slot is enabled.
    return master.limiter.enabled || master.eq.enabled || master.compressor.enabled ||
           any_slot_enabled(master.au_plugins);
}

FxTabs fx_tabs(const core::Project& project, std::optional<std::size_t> current) {
    const Language any = Language::English;  // the titles read the same in every language
    FxTabs tabs;
    tabs.track_title = std::string(texts::kTrackFxTab(any));
    if (current) {
        const settings::TrackFxConfig& fx = project.tracks[*current].fx;
        if (!fx.au_plugins.empty()) {
            // The count title replaces the plain one only when the track's plug-in chain is
            // non-empty.
            tabs.track_title = texts::kTrackFxTabCount.format(any, fx.au_plugins.size(),
                                                              native::kPluginFormatName);
        }
        tabs.track_active = track_effects_active(fx);
    }
    const std::size_t master_slots = project.master_fx.au_plugins.size();
    tabs.master_title = master_slots > 0 ? texts::kMasterBusTabCount.format(
                                               any, master_slots, native::kPluginFormatName)
                                         : std::string(texts::kMasterBusName(any));
    tabs.master_active = master_effects_active(project.master_fx);
    return tabs;
}

float fx_tab_width(float available_width) {
    // Two tabs share the width left after 4 points, each at least 80 wide. For example, 300 gives
    // 148 each.
    return std::max((available_width - 4.0f) * 0.5f, 80.0f);
}

void show_fx_side_panel(gui::Ui& ui, App& app, const ThemePalette& palette,
                        const FxMeterReadings& meters, FxRequestSlot& slot) {
    core::Project& project = app.project;
    const std::optional<std::size_t> current =
        current_track_index(project, app.timeline_view.selected_track);
    const FxTabs tabs = fx_tabs(project, current);
    // The layout is cleared every frame before the page fills it in again.
    app.fx_panel_layout = {};

    ui.set_item_spacing({ui.item_spacing().x, 0.0f});
    gui::FrameStyle bar;
    bar.fill = palette.groove;
    bar.stroke = palette.border;
    bar.stroke_width = 1.0f;
    bar.rounding = 6.0f;
    bar.inner_margin = gui::Margin::same(2.0f);
    const float width = fx_tab_width(ui.available_size().x);
    ui.framed(bar, [&](gui::Ui& frame) {
        frame.horizontal(
            [&](gui::Ui& row) {
                row.set_item_spacing({2.0f, row.item_spacing().y});
                show_fx_tabs(row, tabs, app.master_tab, width, palette);
            },
            23.0f);
    });
    ui.add_space(6.0f);

    // The page edits copies; the tab may just have changed.
    std::optional<settings::TrackFxConfig> track_fx;
    std::optional<settings::MasterBusConfig> master;
    // The master page edits a copy of the master bus. Otherwise a track copy exists only when
    // there is a current track.
    if (app.master_tab) {
        master = project.master_fx;
    } else if (current) {
        track_fx = project.tracks[*current].fx;
    }
    const FxPageInputs in{palette,
                          app.language,
                          app.fx_section_open,
                          meters,
                          app.audio.au_registry.get(),
                          slot,
                          project.sample_rate,
                          project.noise_profile,
                          app.spectrogram_settings,
                          app.fx_panel_layout};
    bool changed = false;
    ui.scroll_area("fx_panel_scroll", ui.available_size(), [&](gui::Ui& body) {
        body.set_item_spacing({body.item_spacing().x, 0.0f});
        if (master) {
            changed = show_master_page(body, in, *master);
        } else {
            // With no track, the page edits a throwaway default, and track_fx stays empty, so
            // nothing is written back.
            settings::TrackFxConfig none;
            changed = show_track_page(body, in, current ? &project.tracks[*current] : nullptr,
                                      track_fx ? *track_fx : none);
        }
    });

    // A gesture that an Undo or Redo ended changes nothing until the button is
    // released; otherwise its first change makes its undo entry.
    GestureUndo& undo = app.fx_panel_undo;
    if (!undo.ended()) {
        // Copies are written back only when they differ. A difference limited to a plug-in's
        // bypass is written without recording an undo entry. current is set whenever track_fx is.
        if (track_fx && *track_fx != project.tracks[*current].fx) {
            if (!only_a_plugin_bypass_differs(project.tracks[*current].fx, *track_fx))
                undo.record(project);
            project.tracks.edit(*current).fx = std::move(*track_fx);
        }
        if (master && *master != project.master_fx) {
            if (!only_a_plugin_bypass_differs(project.master_fx, *master))
                undo.record(project);
            project.master_fx = std::move(*master);
        }
        // Write-back alone does not mark the project; only a change the page reported does.
        if (changed)
            project.mark_changed();
    }
    // The gesture learns each frame whether the primary button is still down.
    undo.frame_end(project,
                   ui.gui().input().button_down[static_cast<int>(gui::PointerButton::Primary)]);
}

}  // namespace quillet::ui

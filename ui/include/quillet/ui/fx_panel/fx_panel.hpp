// The FX side panel: the channel strip of the current track and the master
// bus, edited while the user listens. The panel finds the current track,
// draws the tab bar and, in a scroll area, the track page or the master page.
//
// The pages edit copies of the track's `TrackFxConfig` and of the
// `MasterBusConfig`; the panel writes a changed copy back after the page,
// under the undo entry of the gesture that changed it (`App::fx_panel_undo`),
// and raises the revision once for a frame in which anything changed, so the
// next frame's published mix carries it. Actions that need the whole
// application record are left in the request slot for the frame.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "quillet/au/au_registry.hpp"
#include "quillet/core/project.hpp"
#include "quillet/dsp/spectrogram_settings.hpp"
#include "quillet/gui/ui.hpp"
#include "quillet/settings/master_bus_config.hpp"
#include "quillet/settings/noise_profile.hpp"
#include "quillet/ui/app/engine_actions.hpp"
#include "quillet/ui/app/preferences.hpp"
#include "quillet/ui/fx_panel/fx_panel_layout.hpp"
#include "quillet/ui/fx_panel/fx_panel_request.hpp"
#include "quillet/ui/theme/theme.hpp"

namespace quillet::ui {

struct App;

// The body of the panel, once per frame while the inspector is shown.
void show_fx_side_panel(gui::Ui& ui, App& app, const ThemePalette& palette,
                        const FxMeterReadings& meters, FxRequestSlot& slot);

// ---- rules ----

// The current track: the selected one when a track has that id, else the
// first track, else none.
std::optional<std::size_t> current_track_index(const core::Project& project,
                                               std::optional<std::uint64_t> selected);

struct FxTabs {
    std::string track_title;
    bool track_active = false;
    std::string master_title;
    bool master_active = false;
};
// Titles with the number of plug-in slots when there are any, and the dots:
// any effect or enabled slot of the current track, or of the master bus.
FxTabs fx_tabs(const core::Project& project, std::optional<std::size_t> current);
// max((available − 4) × 0.5, 80).
float fx_tab_width(float available_width);
bool master_effects_active(const settings::MasterBusConfig& master);

// ---- pages ----

enum class FxSection : std::uint8_t;  // quillet/ui/app/app.hpp

// What both pages read and write besides the settings they edit.
struct FxPageInputs {
    const ThemePalette& palette;
    Language language;
    std::array<bool, 10>& open;
    const FxMeterReadings& meters;
    const au::AuRegistry* registry;
    FxRequestSlot& slot;
    std::uint32_t sample_rate;
    const settings::SharedNoiseProfile& noise_profile;
    dsp::SpectrogramSettings& spectrogram;
    FxPanelLayout& layout;

    // Whether the card of `section` is open (the panel keeps it across pages).
    bool& open_flag(FxSection section) const { return open[static_cast<std::size_t>(section)]; }
};

// The track page for `track`, editing `fx` (the panel's copy of the track's
// settings); the empty state without a track. Returns the page's changed mark.
bool show_track_page(gui::Ui& ui, const FxPageInputs& in, const core::Track* track,
                     settings::TrackFxConfig& fx);
// The master bus page, editing `master` (the panel's copy). Returns the
// page's changed mark.
bool show_master_page(gui::Ui& ui, const FxPageInputs& in, settings::MasterBusConfig& master);

}  // namespace quillet::ui

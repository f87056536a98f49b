// Carrying out the FX panel's request right after the panel has drawn: noise
// profile capture, renders of channel-strip effects and of a track's plug-ins,
// meter reset, spectrogram tiles, the plug-in browser and windows, presets,
// removing and moving plug-ins. Requests whose track, slot or instance is gone
// do nothing and show nothing. Interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "quillet/au/au_instance.hpp"
#include "quillet/core/track.hpp"
#include "quillet/core/track_list.hpp"
#include "quillet/settings/au_plugin_slot.hpp"
#include "quillet/ui/app/effect.hpp"
#include "quillet/ui/app/preferences.hpp"
#include "quillet/ui/fx_panel/fx_panel_request.hpp"

namespace quillet::ui {

struct App;

// What opening a plug-in's window needs: its title and a copy of the slot.
struct PluginWindowRequest {
    std::string title;
    settings::AuPluginSlot slot;
};

// A move within one chain: the track's index (none: the master bus), from
// and to positions.
struct PluginMove {
    std::optional<std::size_t> track_index;
    std::size_t from = 0;
    std::size_t to = 0;
};

// The window of the slot `slot_id` of the track's chain, titled "{track} —
// {slot}"; none when the chain holds no such slot.
std::optional<PluginWindowRequest> plugin_window_request(std::uint64_t slot_id,
                                                         const core::Track& track);
// A master slot's window, titled "Master Bus — {slot}".
PluginWindowRequest master_plugin_window_request(const settings::AuPluginSlot& slot);
// The slot moved by `offset` within the chain of the track at `track_index`
// (which must be valid), clamped to the chain; none when the slot is not there
// or would not move.
std::optional<PluginMove> plan_plugin_move(const core::TrackList& tracks, std::uint64_t slot_id,
                                           std::int32_t offset, std::size_t track_index);

// The name a selected preset is reported by: the unit's factory preset with
// that number, or "#{number}" when its list has none.
std::string preset_display_name(std::span<const au::AuPreset> presets, std::int32_t number);

// The offline effect and its name that a render request of kinds 1 to 5
// applies, with the current track's settings taken now (the selected track,
// else the first); none without a noise profile (kind 1) or a track (2 to 5).
std::optional<std::pair<Effect, std::string>> fx_render_effect(const App& app,
                                                               FxPanelRequest::Kind kind);

// Carries the request out; status texts in `language`, the language of the
// frame's start.
void carry_out_fx_request(App& app, const FxPanelRequest& request, Language language);

}  // namespace quillet::ui

// Index:
//   [SECTION] Window and move helpers
//   [SECTION] Renders
//   [SECTION] Plug-in chains
//   [SECTION] The request
#include "quillet/ui/fx_panel/fx_panel_actions.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <mutex>
#include <utility>

#include "quillet/au/au_registry.hpp"
#include "quillet/au/au_state_codec.hpp"
#include "quillet/native/au_host.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/engine_actions.hpp"
#include "quillet/ui/app/modal_host.hpp"
#include "quillet/ui/app/noise_profile_capture.hpp"
#include "quillet/ui/app/offline_effects.hpp"
#include "quillet/ui/fx_panel/fx_panel.hpp"
#include "quillet/ui/fx_panel/fx_panel_texts.hpp"
#include "quillet/ui/jobs/job_failure_text.hpp"
#include "quillet/ui/menus/menu_texts.hpp"
#include "quillet/ui/timeline/spectrogram_cache.hpp"

namespace quillet::ui {
namespace {

using Kind = FxPanelRequest::Kind;
using Slots = std::vector<settings::AuPluginSlot>;

// Linear search by slot id; returns the first match's index, or nullopt when no slot has that id.
std::optional<std::size_t> slot_position(const Slots& chain, std::uint64_t slot_id) {
    const auto it = std::find_if(chain.begin(), chain.end(),
                                 [&](const settings::AuPluginSlot& s) { return s.id == slot_id; });
    if (it == chain.end())
        return std::nullopt;
    return static_cast<std::size_t>(it - chain.begin());
}

// Where a request's slot lives: the track's index (none: the master bus) and
// its position in that chain.
struct SlotPlace {
    std::optional<std::size_t> track_index;
    std::size_t position = 0;
};
// An empty target means the master bus chain. A target naming a track that no longer exists, or a
// slot missing from the chain, gives nullopt.
std::optional<SlotPlace> find_slot(const core::Project& project, ChainTarget target,
                                   std::uint64_t slot_id) {
    if (!target) {
        if (auto at = slot_position(project.master_fx.au_plugins, slot_id))
            return SlotPlace{std::nullopt, *at};
        return std::nullopt;
    }
    const auto index = project.tracks.index_of(*target);
    if (!index)
        return std::nullopt;
    if (auto at = slot_position(project.tracks[*index].fx.au_plugins, slot_id))
        return SlotPlace{index, *at};
    return std::nullopt;
}

// The chain of a place, ready to be changed (the track copied first when the
// undo history shares it).
Slots& edit_chain(core::Project& project, std::optional<std::size_t> track_index) {
    if (track_index)
        return project.tracks.edit(*track_index).fx.au_plugins;
    return project.master_fx.au_plugins;
}

}  // namespace

// [SECTION] Window and move helpers -------------------------------------------------

std::optional<PluginWindowRequest> plugin_window_request(std::uint64_t slot_id,
                                                         const core::Track& track) {
    // The window title is built in English, whatever the UI language is.
    const auto at = slot_position(track.fx.au_plugins, slot_id);
    if (!at)
        return std::nullopt;
    const settings::AuPluginSlot& slot = track.fx.au_plugins[*at];
    return PluginWindowRequest{
        texts::kPluginWindowTitle.format(Language::English, track.name, slot.name), slot};
}

PluginWindowRequest master_plugin_window_request(const settings::AuPluginSlot& slot) {
    return {texts::kPluginWindowTitle.format(Language::English,
                                             texts::kMasterBusName(Language::English), slot.name),
            slot};
}

std::optional<PluginMove> plan_plugin_move(const core::TrackList& tracks, std::uint64_t slot_id,
                                           std::int32_t offset, std::size_t track_index) {
    const Slots& chain = tracks[track_index].fx.au_plugins;
    const auto from = slot_position(chain, slot_id);
    if (!from)
        return std::nullopt;
    // The chain is non-empty here because the slot was found, so the upper bound is at least 0.
    // Example: the slot at 1 of 3 with offset +5 clamps to 2. Offset −1 at position 0 clamps back
    // to 0, which equals from, so there is no move.
    const std::int64_t to = std::clamp<std::int64_t>(static_cast<std::int64_t>(*from) + offset, 0,
                                                     static_cast<std::int64_t>(chain.size()) - 1);
    if (static_cast<std::size_t>(to) == *from)
        return std::nullopt;
    return PluginMove{track_index, *from, static_cast<std::size_t>(to)};
}

// The first preset with a matching number wins; with no match, number 7 reads as "#7".
std::string preset_display_name(std::span<const au::AuPreset> presets, std::int32_t number) {
    for (const au::AuPreset& p : presets) {
        if (p.number == number)
            return p.name;
    }
    return fmt::format("#{}", number);
}

// [SECTION] Renders ------------------------------------------------------------------

std::optional<std::pair<Effect, std::string>> fx_render_effect(const App& app, Kind kind) {
    // Uses the selected track, or the first track when the selection is missing or stale.
    const auto index = current_track_index(app.project, app.timeline_view.selected_track);
    const core::Track* track = index ? &app.project.tracks[*index] : nullptr;
    using Result = std::pair<Effect, std::string>;
    // Noise reduction needs only the project's captured profile; the other renders below need a
    // track.
    if (kind == Kind::RenderNoiseReduction) {
        if (!app.project.noise_profile)
            return std::nullopt;
        // Without a track: 12 dB, sensitivity 2, 2 bins.
        const settings::NoiseReductionConfig config =
            track ? track->fx.noise_reduction : settings::NoiseReductionConfig{};
        return Result{Effect{Effect::NoiseReduction{*app.project.noise_profile, config}},
                      "Noise Reduction"};
    }
    if (track == nullptr)
        return std::nullopt;
    const settings::TrackFxConfig& fx = track->fx;
    switch (kind) {
        case Kind::RenderEq:
            return Result{Effect{Effect::ParametricEq{fx.eq}}, "Parametric EQ"};
        case Kind::RenderCompressor:
            return Result{Effect{Effect::Compressor{fx.compressor}}, "Compressor"};
        case Kind::RenderDelay:
            return Result{Effect{Effect::StereoDelay{fx.delay}}, "Stereo Delay"};
        case Kind::RenderReverb:
            return Result{Effect{Effect::StereoReverb{fx.reverb}}, "Stereo Reverb"};
        default:
            return std::nullopt;
    }
}

namespace {

void render_effect(App& app, Kind kind) {
    if (auto effect = fx_render_effect(app, kind))
        apply_offline_effect(app, std::move(effect->first), std::move(effect->second));
}

void render_through_plugins(App& app, std::uint64_t track_id, Language language) {
    // Live plug-in states are brought into their slots before the project renders through the
    // chain.
    sync_au_states(app, true);
    // On success, cached spectrograms are cleared and a status naming the plug-in format is shown
    // with the flag false. A failure is logged and shown with the flag true.
    if (auto rendered = app.project.render_audio_units(track_id); rendered) {
        clear_spectrogram_cache(app);
        set_status_message(
            app, texts::kRenderedPluginChain.format(language, native::kPluginFormatName), false);
    } else {
        log_core_error("plug-in render", rendered.error());
        set_status_message(
            app,
            texts::kRenderPluginsFailed.format(language, native::kPluginFormatName,
                                               core_error_text(language, rendered.error())),
            true);
    }
}

// [SECTION] Plug-in chains --------------------------------------------------------------

void open_plugin_window(App& app, const FxPanelRequest& r) {
    std::optional<PluginWindowRequest> window;
    // A target naming a missing track ends quietly; without a target, the master chain is
    // searched. A window opens only if a slot was found and a registry exists.
    if (r.target) {
        const core::Track* track = app.project.tracks.find(*r.target);
        if (track == nullptr)
            return;
        window = plugin_window_request(r.id, *track);
    } else if (auto at = slot_position(app.project.master_fx.au_plugins, r.id)) {
        window = master_plugin_window_request(app.project.master_fx.au_plugins[*at]);
    }
    if (!window || !app.audio.au_registry)
        return;
    au::open_au_window(app.audio.au_registry, std::move(window->slot), app.project.sample_rate,
                       std::move(window->title));
}

void select_preset(App& app, const FxPanelRequest& r, Language language) {
    // Every live state is in its slot before anything changes, so the entry
    // made below holds the unit's state from before the preset.
    sync_au_states(app, true);
    au::AuRegistry* registry = app.audio.au_registry.get();
    if (registry == nullptr)
        return;
    const std::shared_ptr<au::AuInstance> instance = registry->get(r.id);
    // Nothing is recorded when no instance exists for the slot id or the instance rejects the
    // preset number.
    if (!instance || !instance->select_preset(r.value))
        return;
    const std::string preset = preset_display_name(instance->presets, r.value);
    const auto place = find_slot(app.project, r.target, r.id);
    if (!place)
        return;
    // The undo snapshot is taken before edit_chain, so it holds the slot as it was before the
    // preset.
    app.project.push_undo();
    settings::AuPluginSlot& slot = edit_chain(app.project, place->track_index)[place->position];
    {
        // The instance already has the state the slot now records: taking the
        // new revision as applied lets an Undo's older revision differ from it,
        // so the loader applies the earlier state again.
        std::lock_guard guard(instance->lock);
        slot.state_plist_b64 = au::capture_state_b64(instance->handle);
        // The revision stops at the maximum instead of wrapping to 0.
        if (slot.state_revision < std::numeric_limits<std::uint64_t>::max())
            ++slot.state_revision;
        instance->applied_revision = slot.state_revision;
        (void)quillet_au_take_state_dirty(instance->handle);
    }
    app.project.mark_changed();
    set_status_message(app, texts::kLoadedPreset.format(language, preset, slot.name), false);
}

void remove_plugin(App& app, const FxPanelRequest& r, Language language) {
    const auto place = find_slot(app.project, r.target, r.id);
    if (!place)
        return;
    app.project.push_undo();
    Slots& chain = edit_chain(app.project, place->track_index);
    // The name is copied before erase destroys the slot, because the status message needs it.
    const std::string name = chain[place->position].name;
    chain.erase(chain.begin() + static_cast<std::ptrdiff_t>(place->position));
    app.project.mark_changed();
    set_status_message(app, texts::kRemovedPlugin.format(language, native::kPluginFormatName, name),
                       false);
}

void move_plugin(App& app, const FxPanelRequest& r) {
    std::optional<PluginMove> move;
    if (r.target) {
        const auto index = app.project.tracks.index_of(*r.target);
        if (!index)
            return;
        move = plan_plugin_move(app.project.tracks, r.id, r.value, *index);
    } else {
        const Slots& chain = app.project.master_fx.au_plugins;
        // Same clamp as plan_plugin_move, applied to the master chain, which has no track index.
        if (const auto from = slot_position(chain, r.id)) {
            const std::int64_t to =
                std::clamp<std::int64_t>(static_cast<std::int64_t>(*from) + r.value, 0,
                                         static_cast<std::int64_t>(chain.size()) - 1);
            if (static_cast<std::size_t>(to) != *from)
                move = PluginMove{std::nullopt, *from, static_cast<std::size_t>(to)};
        }
    }
    if (!move)
        return;
    app.project.push_undo();
    Slots& chain = edit_chain(app.project, move->track_index);
    // The two positions swap rather than rotate. With offset ±1 that is an adjacent move; moving A
    // by +2 in [A, B, C] gives [C, B, A].
    std::swap(chain[move->from], chain[move->to]);
    app.project.mark_changed();
}

}  // namespace

// [SECTION] The request -------------------------------------------------------------------

void carry_out_fx_request(App& app, const FxPanelRequest& request, Language language) {
    // Each request kind goes to one helper. ResetMeters also shows a status, and request.id or
    // request.target is passed on as each helper needs.
    switch (request.kind) {
        case Kind::CaptureNoiseProfile:
            capture_noise_profile(app, language);
            break;
        case Kind::RenderNoiseReduction:
        case Kind::RenderEq:
        case Kind::RenderCompressor:
        case Kind::RenderDelay:
        case Kind::RenderReverb:
            render_effect(app, request.kind);
            break;
        case Kind::OpenAudioUnitBrowser:
            open_au_browser(app, request.target);
            break;
        case Kind::OpenPluginWindow:
            open_plugin_window(app, request);
            break;
        case Kind::SelectPreset:
            select_preset(app, request, language);
            break;
        case Kind::RemovePlugin:
            remove_plugin(app, request, language);
            break;
        case Kind::MovePlugin:
            move_plugin(app, request);
            break;
        case Kind::RenderThroughAudioUnits:
            render_through_plugins(app, request.id, language);
            break;
        case Kind::ResetMeters:
            reset_meters(app);
            set_status_message(app, texts::kHoldMetersReset(language), false);
            break;
        case Kind::ClearSpectrogramCache:
            clear_spectrogram_cache(app);
            break;
    }
}

}  // namespace quillet::ui

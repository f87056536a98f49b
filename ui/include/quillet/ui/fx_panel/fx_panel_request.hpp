// The one action the FX side panel asks the frame to carry out after drawing:
// whatever needs the whole application record, undo, the engine or the
// plug-in host. A later request of the same frame replaces an earlier one.
#pragma once

#include <cstdint>
#include <optional>

namespace quillet::ui {

// The plug-in chain a request addresses: a track's, by the track's id, or the
// master bus's (none), as `open_au_browser` takes it.
using ChainTarget = std::optional<std::uint64_t>;

struct FxPanelRequest {
    enum class Kind : std::uint8_t {
        CaptureNoiseProfile = 0,
        RenderNoiseReduction = 1,
        RenderEq = 2,
        RenderCompressor = 3,
        RenderDelay = 4,
        RenderReverb = 5,
        OpenAudioUnitBrowser = 6,
        OpenPluginWindow = 7,
        SelectPreset = 8,
        RemovePlugin = 9,
        MovePlugin = 10,
        RenderThroughAudioUnits = 11,
        ResetMeters = 12,
        ClearSpectrogramCache = 13,
    };

    Kind kind = Kind::ResetMeters;
    // Kinds 6 to 10.
    ChainTarget target;
    // The slot's id (kinds 7 to 10) or the track's (kind 11).
    std::uint64_t id = 0;
    // The preset number (kind 8) or the signed offset of a move (kind 10).
    std::int32_t value = 0;

    static FxPanelRequest of(Kind kind) { return {kind, std::nullopt, 0, 0}; }
    static FxPanelRequest open_browser(ChainTarget target) {
        return {Kind::OpenAudioUnitBrowser, target, 0, 0};
    }
    static FxPanelRequest open_window(ChainTarget target, std::uint64_t slot_id) {
        return {Kind::OpenPluginWindow, target, slot_id, 0};
    }
    static FxPanelRequest select_preset(ChainTarget target, std::uint64_t slot_id,
                                        std::int32_t preset) {
        return {Kind::SelectPreset, target, slot_id, preset};
    }
    static FxPanelRequest remove_plugin(ChainTarget target, std::uint64_t slot_id) {
        return {Kind::RemovePlugin, target, slot_id, 0};
    }
    static FxPanelRequest move_plugin(ChainTarget target, std::uint64_t slot_id,
                                      std::int32_t offset) {
        return {Kind::MovePlugin, target, slot_id, offset};
    }
    static FxPanelRequest render_through_plugins(std::uint64_t track_id) {
        return {Kind::RenderThroughAudioUnits, std::nullopt, track_id, 0};
    }

    friend bool operator==(const FxPanelRequest&, const FxPanelRequest&) = default;
};

// The panel's one request of a frame: each writer replaces what stands here.
using FxRequestSlot = std::optional<FxPanelRequest>;

}  // namespace quillet::ui

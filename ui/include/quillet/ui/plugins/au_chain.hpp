// The insert chain panel: one chain of plug-in inserts (a track's, or the
// master bus's) as a framed group of the FX panel. It shows the header (title,
// slot count, "+ Add Plugin", "Render"), then one card per slot with its bypass
// switch, name, details (latency, or why it failed), "UI ↑ ↓ ×" and its
// presets.
//
// The panel changes one thing itself: a slot's bypass switch writes `enabled`
// and sets the caller's changed flag. Everything else comes back as one
// `FxPanelRequest` (kinds 6 to 11), the control drawn last winning. It keeps no
// state: each frame it reads the chain and, per slot, the registry (a live
// instance's window, latency and presets; a failure's text and reason).
//
// Interface thread. What each slot shows is in the plain functions below.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quillet/au/au_instance.hpp"
#include "quillet/au/au_registry.hpp"
#include "quillet/gui/color.hpp"
#include "quillet/gui/geometry.hpp"
#include "quillet/settings/au_plugin_slot.hpp"
#include "quillet/ui/app/preferences.hpp"
#include "quillet/ui/fx_panel/fx_panel_request.hpp"
#include "quillet/ui/theme/theme.hpp"

namespace quillet::gui {
class Ui;
}  // namespace quillet::gui

namespace quillet::ui {

// Where the panel drew its parts and what they said, for tests and probes.
struct AuChainDrawn {
    std::string count;  // "(3)", empty for an empty chain
    gui::Rect add_button;
    std::optional<gui::Rect> render;
    bool hint_shown = false;
    struct Slot {
        gui::Rect card;
        gui::Color stroke;
        gui::Color name_colour;
        gui::Rect bypass;
        gui::Rect name;
        std::string name_hover;
        std::string detail;
        gui::Color detail_colour;
        gui::Rect ui_chip;
        std::optional<gui::Rect> up;
        std::optional<gui::Rect> down;
        gui::Rect remove;
        std::optional<gui::Rect> presets;
        // The open preset menu's entries, in menu order.
        std::vector<std::pair<std::string, gui::Rect>> preset_items;
    };
    std::vector<Slot> slots;
};

struct AuChainContext {
    const ThemePalette& palette;
    Language language;
    // Supplied by the caller, the hint already in the interface language.
    std::string_view title;
    std::string_view hint;
    // The track whose chain this is; none for the master bus.
    ChainTarget target;
    // None without an audio system: every slot shows as not yet created.
    const au::AuRegistry* registry = nullptr;
    AuChainDrawn* drawn = nullptr;
};

// Draws the panel and returns the request of this frame, if any. A flipped
// bypass switch writes the slot's `enabled` and sets `changed`.
std::optional<FxPanelRequest> draw_au_chain(gui::Ui& ui, const AuChainContext& context,
                                            std::vector<settings::AuPluginSlot>& chain,
                                            bool& changed);

// ---- the rules, apart from drawing ----

// What one slot shows, read from the registry for this frame.
struct AuSlotView {
    // Held only while the slot is drawn.
    std::shared_ptr<au::AuInstance> instance;
    std::optional<au::AuRegistry::FailureRecord> failure;
    bool window_open = false;
    float latency_ms = 0.0f;
    std::vector<au::AuPreset> presets;
};
AuSlotView au_slot_view(const settings::AuPluginSlot& slot, const au::AuRegistry* registry);

// max(latency, 0) in milliseconds; NaN and infinity count as 0.
float au_latency_ms(double latency_secs);
// The latency is shown from 0.1 ms.
bool au_latency_shown(float latency_ms);

// The name label's hover text: the failure with its text, or maker, name and
// latency, or maker and name.
std::string au_slot_name_hover(Language language, const settings::AuPluginSlot& slot,
                               const AuSlotView& view);
// The second row: why a failed slot failed (only a plug-in the host did not
// find is "not installed"), else the maker with the latency, else the maker.
std::string au_slot_detail(Language language, const settings::AuPluginSlot& slot,
                           const AuSlotView& view);
// The card's outline: red for a failed slot, accent while its editor is open.
gui::Color au_slot_stroke(const ThemePalette& palette, const AuSlotView& view);

// At least one slot is enabled ("Render" shows only then, on a track's chain).
bool au_chain_has_enabled_slot(const std::vector<settings::AuPluginSlot>& chain);

}  // namespace quillet::ui

// A track's or the master bus's chain of plug-in inserts, drawn as a section
// card of the FX panel: one row per slot, the browser button, presets,
// editor windows, removing and moving.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "quillet/au/au_registry.hpp"
#include "quillet/gui/ui.hpp"
#include "quillet/settings/au_plugin_slot.hpp"
#include "quillet/ui/fx_panel/fx_panel_request.hpp"
#include "quillet/ui/fx_panel/fx_section.hpp"

namespace quillet::ui {

// Draws the chain of `target` and returns at most one request of kinds 6 to
// 11 (open the browser or a plug-in window, select a preset, remove, move,
// render the track through its plug-ins). A slot row that changes a slot in
// place (its enabled flag) sets the page's changed mark. The registry may be
// null (no audio system). The panel itself is `draw_au_chain`
// (`quillet/ui/plugins/au_chain.hpp`). `switches`, when given, receives where
// the slots' bypass switches were drawn, for tests and probes.
std::optional<FxPanelRequest> au_chain_panel(gui::Ui& ui, FxPage& page, std::string_view title,
                                             std::string_view hint, ChainTarget target,
                                             std::vector<settings::AuPluginSlot>& chain,
                                             const au::AuRegistry* registry,
                                             std::vector<gui::Rect>* switches = nullptr);

// Whether the page's edited copy `after` differs from `before` in one plug-in
// slot's enabled flag and nothing else: a flip of that slot's bypass switch,
// which raises the revision and marks the project unsaved but takes no undo
// entry (a bypass is a listening check, not an edit).
template <class FxConfig>
bool only_a_plugin_bypass_differs(const FxConfig& before, const FxConfig& after) {
    if (before.au_plugins.size() != after.au_plugins.size())
        return false;
    FxConfig probe = after;
    std::size_t flipped = 0;
    for (std::size_t i = 0; i < probe.au_plugins.size(); ++i) {
        if (probe.au_plugins[i].enabled != before.au_plugins[i].enabled) {
            probe.au_plugins[i].enabled = before.au_plugins[i].enabled;
            ++flipped;
        }
    }
    return flipped == 1 && probe == before;
}

}  // namespace quillet::ui

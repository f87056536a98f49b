#include "quillet/native/au_host.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/fx_panel/fx_panel_texts.hpp"

namespace quillet::ui {

bool sync_au_states(App& app, bool forced) {
    auto* registry = app.audio.au_registry.get();
    if (registry == nullptr)
        return false;
    bool changed = false;
    // Work on a copy of each chain: a track shared with the undo history is
    // copied for editing only when one of its slots really changed.
    for (std::size_t i = 0; i < app.project.tracks.size(); ++i) {
        if (app.project.tracks[i].fx.au_plugins.empty())
            continue;
        auto chain = app.project.tracks[i].fx.au_plugins;
        if (registry->sync_dirty_states(chain, forced)) {
            app.project.tracks.edit(i).fx.au_plugins = std::move(chain);
            changed = true;
        }
    }
    if (!app.project.master_fx.au_plugins.empty() &&
        registry->sync_dirty_states(app.project.master_fx.au_plugins, forced)) {
        changed = true;
    }
    if (changed) {
        app.project.dirty = true;
        ++app.plugin_state_changes;
    }
    return changed;
}

void report_plugin_output_fault(App& app) {
    if (!app.audio.engine)
        return;
    const std::uint64_t slot_id =
        app.audio.engine->shared->plugin_output_fault_slot.exchange(0, std::memory_order_acq_rel);
    if (slot_id == 0)
        return;
    const auto name_in = [slot_id](const std::vector<settings::AuPluginSlot>& chain) {
        for (const auto& slot : chain) {
            if (slot.id == slot_id)
                return std::optional<std::string>(slot.name);
        }
        return std::optional<std::string>();
    };
    std::optional<std::string> name = name_in(app.project.master_fx.au_plugins);
    for (std::size_t i = 0; !name && i < app.project.tracks.size(); ++i)
        name = name_in(app.project.tracks[i].fx.au_plugins);
    // A slot removed since (or of a project closed since) is no longer news.
    if (!name)
        return;
    set_status_message(
        app, texts::kPluginOutputMuted.format(app.language, native::kPluginFormatName, *name),
        true);
}

}  // namespace quillet::ui

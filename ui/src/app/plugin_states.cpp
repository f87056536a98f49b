#include "quillet/ui/app/app.hpp"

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

}  // namespace quillet::ui

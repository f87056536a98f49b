// Operations the frame calls whose work belongs to parts of the interface that
// come later: background results, file imports, the keyboard shortcuts, the
// quick tour, the demo session and the update check. Each does nothing yet; the
// frame calls them at the place they run.
#include "quillet/ui/app.hpp"
#include "quillet/ui/command.hpp"
#include "quillet/ui/frame.hpp"

namespace quillet::ui {

void poll_background_messages(App& app) {
    // Drained without blocking; no job sends a message yet.
    while (app.result_receiver.try_receive()) {
    }
}

void import_audio_files(App& /*app*/, gui::Gui& /*gui*/,
                        const std::vector<std::string>& /*paths*/) {}

void handle_shortcuts(App& /*app*/, gui::Gui& /*gui*/) {}

void draw_quick_tour(App& /*app*/, gui::Gui& /*gui*/) {}

void start_quick_tour(App& /*app*/) {}

void load_demo_session(App& /*app*/) {}

void start_update_check(App& /*app*/, bool /*manual*/) {}

}  // namespace quillet::ui

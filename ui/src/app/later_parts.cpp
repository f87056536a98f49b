// Operations the frame calls whose work belongs to parts of the interface that
// come later: the keyboard shortcuts, the quick tour, the demo session and the
// update check. Each does nothing yet; the frame calls them at the place they
// run.
#include "quillet/ui/app.hpp"
#include "quillet/ui/command.hpp"
#include "quillet/ui/frame.hpp"

namespace quillet::ui {

void handle_shortcuts(App& /*app*/, gui::Gui& /*gui*/) {}

void draw_quick_tour(App& /*app*/, gui::Gui& /*gui*/) {}

void start_quick_tour(App& /*app*/) {}

void load_demo_session(App& /*app*/) {}

void start_update_check(App& /*app*/, bool /*manual*/) {}

}  // namespace quillet::ui

// The quick tour: starting it and its overlay.
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/frame.hpp"

namespace quillet::ui {

void draw_quick_tour(App& /*app*/, gui::Gui& /*gui*/) {}

void start_quick_tour(App& app) {
    prepare_quick_tour(app);
    // The tour itself starts here, at its first step.
}

}  // namespace quillet::ui

// The quick tour: starting it and its overlay.
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/frame.hpp"

namespace quillet::ui {

void draw_quick_tour(App& /*app*/, gui::Gui& /*gui*/) {}

void start_quick_tour(App& /*app*/) {}

}  // namespace quillet::ui

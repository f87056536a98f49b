// The keyboard shortcuts the frame runs after the menu row's key equivalents.
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/frame.hpp"

namespace quillet::ui {

void handle_shortcuts(App& /*app*/, gui::Gui& /*gui*/) {}

}  // namespace quillet::ui

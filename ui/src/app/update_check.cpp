// Starting the update check from the interface.
#include "quillet/ui/app/app.hpp"

namespace quillet::ui {

void start_update_check(App& /*app*/, bool /*manual*/) {}

}  // namespace quillet::ui

// The three-track demonstration session.
#include "quillet/ui/app/app.hpp"

namespace quillet::ui {

void load_demo_session(App& /*app*/) {}

}  // namespace quillet::ui

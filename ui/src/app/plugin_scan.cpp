#include "quillet/ui/app/plugin_scan.hpp"

namespace quillet::ui {

void start_au_scan(App& /*app*/) {}

}  // namespace quillet::ui

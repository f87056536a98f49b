#include "quillet/ui/fx_panel/fx_panel.hpp"

namespace quillet::ui {

bool show_master_page(gui::Ui& /*ui*/, const FxPageInputs& /*in*/,
                      settings::MasterBusConfig& /*master*/) {
    return false;
}

}  // namespace quillet::ui

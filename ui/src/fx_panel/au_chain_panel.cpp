#include "quillet/ui/fx_panel/au_chain_panel.hpp"

namespace quillet::ui {

std::optional<FxPanelRequest> au_chain_panel(gui::Ui& /*ui*/, FxPage& /*page*/,
                                             std::string_view /*title*/, std::string_view /*hint*/,
                                             ChainTarget /*target*/,
                                             std::vector<settings::AuPluginSlot>& /*chain*/,
                                             const au::AuRegistry* /*registry*/) {
    return std::nullopt;
}

}  // namespace quillet::ui

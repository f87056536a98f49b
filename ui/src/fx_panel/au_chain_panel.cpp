/*
 * Adapts an fx page to the plug-in chain drawer. It builds a context from the page's palette and
 * language, and lets draw_au_chain edit the chain and set page.changed. When the caller asks for
 * them, it also collects each drawn slot's bypass rectangle in chain order.
 */
#include "quillet/ui/fx_panel/au_chain_panel.hpp"

#include "quillet/ui/plugins/au_chain.hpp"

namespace quillet::ui {

std::optional<FxPanelRequest> au_chain_panel(gui::Ui& ui, FxPage& page, std::string_view title,
                                             std::string_view hint, ChainTarget target,
                                             std::vector<settings::AuPluginSlot>& chain,
                                             const au::AuRegistry* registry,
                                             std::vector<gui::Rect>* switches) {
    AuChainDrawn drawn;
    // The context points at the local drawn record only when switches is given; otherwise it
    // carries null, and drawn stays empty.
    const AuChainContext context{page.palette,
                                 page.language,
                                 title,
                                 hint,
                                 target,
                                 registry,
                                 switches != nullptr ? &drawn : nullptr};
    auto request = draw_au_chain(ui, context, chain, page.changed);
    if (switches != nullptr) {
        switches->clear();
        for (const AuChainDrawn::Slot& slot : drawn.slots)
            switches->push_back(slot.bypass);
    }
    return request;
}

}  // namespace quillet::ui

#include "quillet/ui/app/offline_effects.hpp"

#include "quillet/ui/app/app.hpp"

namespace quillet::ui {

void apply_offline_effect(App& app, Effect /*effect*/, std::string name) {
    report_not_available(app, name);
}

}  // namespace quillet::ui

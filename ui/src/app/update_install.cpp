// The install of an update from the application record, and the restart that
// follows it.
#include "quillet/ui/app/software_update.hpp"

#include "quillet/ui/app/app.hpp"
#include "quillet/ui/jobs/background_jobs.hpp"

namespace quillet::ui {

void request_update_install(App& /*app*/) {}

void save_and_restart(App& /*app*/) {}

}  // namespace quillet::ui

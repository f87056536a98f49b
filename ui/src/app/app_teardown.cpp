// The end of the application record. Background jobs hold copies of what they
// work on, but they answer through the record's channel and wake its window,
// and a plug-in preload holds the record's registry: they end first, so that
// none is left queued, and none still runs, once the record, the window and
// the toolkit are gone.
#include "quillet/base/worker_pool.hpp"
#include "quillet/ui/app/app.hpp"

namespace quillet::ui {

App::~App() {
    // Imports and exports stop at their next block and remove what they were
    // writing, so the wait below is short and no sample file outlives the
    // assets that go with the record.
    jobs_cancelled->store(true);
    (void)base::end_jobs(base::kJobsEndBound);
}

}  // namespace quillet::ui

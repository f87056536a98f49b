#include "quillet/ui/jobs/plugin_scan_job.hpp"

#include <algorithm>

#include "job_clock.hpp"
#include "quillet/au/au_scan.hpp"

namespace quillet::ui {

void au_scan_job(const JobReply& reply) {
    const JobClock clock;
    BackgroundMessage::AudioUnitsScanned done;
    done.effects = au::scan_au_effects();
    // A clock that went backwards measures nothing.
    done.elapsed_ms = std::max(clock.elapsed_ms(), 0.0);
    reply.send(std::move(done));
}

}  // namespace quillet::ui

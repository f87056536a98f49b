// The background scan of the installed effect plug-ins.
#pragma once

#include "quillet/ui/jobs/background_jobs.hpp"

namespace quillet::ui {

// Lists and sorts the installed effects: AudioUnitsScanned with the list and
// the scan's milliseconds. Touches nothing of the application record.
void au_scan_job(const JobReply& reply);

}  // namespace quillet::ui

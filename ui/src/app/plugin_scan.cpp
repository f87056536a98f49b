#include "quillet/ui/app/plugin_scan.hpp"

#include "job_start.hpp"
#include "quillet/native/au_host.hpp"
#include "quillet/ui/jobs/plugin_scan_job.hpp"
#include "quillet/ui/plugins/plugin_texts.hpp"

namespace quillet::ui {

void start_au_scan(App& app) {
    if (app.au_scan_running)
        return;
    app.au_scan_running = true;
    job_start::begin_job(app,
                         texts::kScanningPlugins.format(app.language, native::kPluginFormatName));
    const JobReply reply = job_start::job_reply(app);
    // A scan that ends by an exception still answers, with an empty list, so
    // the browser does not wait for it forever.
    base::spawn_job(
        [reply] { au_scan_job(reply); },
        [reply](const std::string&) { reply.send(BackgroundMessage::AudioUnitsScanned{}); });
}

}  // namespace quillet::ui

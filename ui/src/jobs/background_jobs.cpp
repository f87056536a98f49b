// The jobs that read and write whole files: decoding an imported file,
// writing and reading project files.
#include "quillet/ui/jobs/background_jobs.hpp"

#include "job_clock.hpp"
#include "quillet/core/audio_import.hpp"
#include "quillet/core/data_dir.hpp"
#include "quillet/core/held_takes.hpp"
#include "quillet/core/project_io.hpp"
#include "quillet/core/saves_in_progress.hpp"

namespace quillet::ui {

void JobReply::send(BackgroundMessage::Kind message) const {
    sender.send(BackgroundMessage{std::move(message)});
    repaint.request_repaint();
}

void import_audio_job(const JobReply& reply, std::filesystem::path path, std::uint32_t sample_rate,
                      std::uint64_t batch) {
    const JobClock clock;
    auto asset = core::decode_audio_file(path, sample_rate, reply.cancel.get());
    BackgroundMessage::ImportDone done;
    done.batch = batch;
    if (asset) {
        done.outcome = std::move(*asset);
    } else {
        done.outcome = tl::unexpected(asset.error().display());
        done.error = asset.error();
    }
    done.elapsed_ms = clock.elapsed_ms();
    done.path = std::move(path);
    done.sample_rate = sample_rate;
    reply.send(std::move(done));
}

void save_project_job(const JobReply& reply, core::Project copy, std::filesystem::path path,
                      std::uint64_t plugin_states) {
    const JobClock clock;
    BackgroundMessage::SaveDone done;
    done.saved = ProjectTag::of(copy);
    done.saved.plugin_states = plugin_states;
    std::string display_name = saved_display_name(path, copy.name);
    done.path = path;
    // A record of the save in the data folder, so that the temporary file of a
    // save cut short by a kill is removed at the next start.
    std::optional<std::filesystem::path> records;
    if (const auto data_dir = core::app_data_dir())
        records = *data_dir / core::kSavesInProgressFolder;
    // Takes the project holds are saved work once the file is on the disk: no
    // longer recovered as a run's leftovers.
    if (auto written = core::write_project_holding_takes(copy, path, records); written) {
        done.outcome = BackgroundMessage::SavedProject{std::move(path), std::move(display_name)};
    } else {
        done.outcome = tl::unexpected(written.error().display());
        done.error = written.error();
    }
    done.elapsed_ms = clock.elapsed_ms();
    reply.send(std::move(done));
}

void open_project_job(const JobReply& reply, std::filesystem::path path) {
    const JobClock clock;
    BackgroundMessage::OpenDone done;
    done.path = path;
    if (auto project = core::read_project_file(path); project) {
        done.outcome = std::make_unique<core::Project>(std::move(*project));
    } else {
        done.outcome = tl::unexpected(project.error().display());
        done.error = project.error();
    }
    done.elapsed_ms = clock.elapsed_ms();
    reply.send(std::move(done));
}

}  // namespace quillet::ui

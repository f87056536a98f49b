// Applying the results of background jobs and threads, once per frame.
#include <algorithm>
#include <variant>

#include <fmt/ranges.h>

#include "quillet/base/log.hpp"
#include "quillet/native/au_host.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/engine_actions.hpp"
#include "quillet/ui/app/file_operations.hpp"
#include "quillet/ui/app/frame.hpp"
#include "quillet/ui/jobs/job_failure_text.hpp"
#include "quillet/ui/jobs/job_texts.hpp"
#include "quillet/ui/plugins/plugin_texts.hpp"
#include "quillet/ui/timeline/spectrogram_cache.hpp"
#include "quillet/ui/timeline/zoom.hpp"

namespace quillet::ui {
namespace {

using Message = BackgroundMessage;

// The core's own text of a failure stays in the log; the status line says it
// in the interface's words.
void log_failure(std::string_view what, const std::filesystem::path& path,
                 std::string_view core_text) {
    base::log_warn("quillet_ui::jobs", "{} '{}' failed: {}", what, path.string(), core_text);
}

// The interface's words for a file job's failure, naming the file.
template <class Done>
std::string failure_text(Language l, const Done& m) {
    return m.error ? file_failure_text(l, m.path, *m.error)
                   : file_failure_text(l, m.path, m.outcome.error());
}

void apply(App& app, Language l, Message::ImportDone& m) {
    if (!m.outcome) {
        log_failure("import of", m.path, m.outcome.error());
        if (m.batch != app.failed_import_batch || m.batch == 0) {
            app.failed_import_batch = m.batch;
            app.import_failures.clear();
        }
        app.import_failures.push_back(failure_text(l, m));
        set_status_message(
            app,
            texts::kImportError.format(
                l, fmt::format("{}", fmt::join(app.import_failures, texts::kFailuresJoiner(l)))),
            true);
        return;
    }
    core::AssetRef asset = std::move(*m.outcome);
    if (m.sample_rate != app.project.sample_rate) {
        // Decoded for a rate the project no longer has (another project was
        // opened meanwhile): added as it is, it would play at the wrong speed.
        start_import_job(app, m.path, m.batch);
        return;
    }
    const double seconds = static_cast<double>(asset->frames()) /
                           static_cast<double>(std::max<std::uint32_t>(asset->sample_rate(), 1));
    const std::string name = asset->name();
    app.timeline_view.selected_track = app.project.add_track_with_asset(std::move(asset), 0);
    if (app.project.tracks.size() == 1)
        zoom_to_fit(app.timeline_view, app.project);
    set_status_message(app, texts::kImported.format(l, name, seconds, m.elapsed_ms), false);
}

void apply(App& app, Language l, Message::ExportDone& m) {
    if (m.is_error) {
        set_status_message(app, texts::kExportError.format(l, m.text), true);
    } else {
        set_status_message(app, texts::kExportFinished.format(l, m.text, m.elapsed_ms), false);
    }
}

void apply(App& app, Language l, Message::SaveDone& m) {
    if (!m.outcome) {
        log_failure("saving", m.path, m.outcome.error());
        set_status_message(app, texts::kSaveError.format(l, failure_text(l, m)), true);
        save_finished_for_close(app, false);
        return;
    }
    Message::SavedProject& saved = *m.outcome;
    // A project opened or created while the save ran is not the one saved:
    // it keeps its own file and its own unsaved changes.
    if (app.project.identity() == m.saved.identity) {
        app.project.path = saved.path;
        app.project.name = saved.display_name;
        // Only when nothing changed since the copy was taken is all of it in
        // the file: no edit, and no plug-in state captured since (those mark
        // the project unsaved without a new revision).
        if (app.project.revision == m.saved.revision &&
            app.plugin_state_changes == m.saved.plugin_states)
            app.project.dirty = false;
    }
    set_status_message(app, texts::kSavedProject.format(l, saved.display_name, m.elapsed_ms),
                       false);
    save_finished_for_close(app, app.project.identity() == m.saved.identity);
}

void apply(App& app, Language l, Message::OpenDone& m) {
    if (!m.outcome) {
        log_failure("opening", m.path, m.outcome.error());
        set_status_message(app, texts::kOpenProjectError.format(l, failure_text(l, m)), true);
        return;
    }
    app.project = std::move(**m.outcome);
    m.outcome->reset();
    // The old project's live plug-ins go with it; a slot id of the loaded
    // project must not find another project's plug-in and its state.
    if (app.audio.au_registry)
        app.audio.au_registry->clear();
    clear_spectrogram_cache(app);
    app.timeline_view = TimelineView{};
    if (!app.project.tracks.empty())
        app.timeline_view.selected_track = app.project.tracks.front().id;
    zoom_to_fit(app.timeline_view, app.project);
    if (app.audio.engine)
        stop_and_rewind(app);
    publish_snapshot(app);
    // A recording started while the file was read belongs to no track of the
    // loaded project: it ends here so its take is placed in the loaded one
    // rather than lost.
    if (read_engine(app).recording)
        stop_recording(app);
    set_status_message(app,
                       texts::kOpenedProject.format(l, app.project.name, app.project.tracks.size(),
                                                    app.project.markers.size(), m.elapsed_ms),
                       false);
}

void apply(App& app, Language l, Message::AudioUnitsScanned& m) {
    app.au_scan_running = false;
    const std::size_t total = m.effects.size();
    const auto others = static_cast<std::size_t>(
        std::count_if(m.effects.begin(), m.effects.end(), [](const au::AuEffectInfo& e) {
            return e.component_manufacturer != au::kPlatformManufacturerCode;
        }));
    app.au_effects = std::move(m.effects);
    set_status_message(
        app,
        texts::kPluginsFound.format(l, total, native::kPluginFormatName, others, total - others,
                                    texts::kBuiltInEffects(l), m.elapsed_ms),
        false);
}

void apply(App& app, Language l, Message::UpdateCheckDone& m) {
    app.update_check_running = false;
    if (!m.outcome) {
        // A failed check keeps the result of an earlier one.
        app.update_error = m.outcome.error();
        // An automatic check that fails keeps quiet; its text waits for the
        // update dialog.
        if (m.manual)
            set_status_message(app, m.outcome.error(), true);
        return;
    }
    app.update_error.reset();
    app.update_result = std::move(*m.outcome);
    const update::UpdateCheckResult& result = *app.update_result;
    if (result.required) {
        app.tour.reset();
        app.pending_modal = SoftwareUpdateModal{};
    }
    if (result.update_available) {
        set_status_message(app, texts::kUpdateAvailable.format(l, result.latest_version), false);
    } else if (m.manual) {
        set_status_message(app, texts::kUpToDate.format(l, result.current_version), false);
    }
}

void apply(App& app, Language l, Message::UpdateInstallDone& m) {
    app.update_install_running = false;
    if (!m.outcome) {
        app.update_error = m.outcome.error();
        set_status_message(app, m.outcome.error(), true);
        return;
    }
    if (const auto* installed = std::get_if<update::UpdateInstalled>(&*m.outcome)) {
        // The restart, now or after the user saved.
        update_installed(app, *installed);
        return;
    }
    const auto& opened = std::get<update::UpdatePackageOpened>(*m.outcome);
    const std::string text =
        texts::kUpdateDownloaded.format(l, opened.version, opened.package_path.string());
    app.update_install_message = text;
    if (!opened.install_command.empty()) {
        app.update_install_hint = texts::kUpdatePackageHint.format(
            l, opened.package_path.filename().string(), opened.version, opened.install_command);
        // The log keeps the command where it can be copied.
        base::log_info("quillet_ui::update", "{}", *app.update_install_hint);
    }
    set_status_message(app, text, false);
}

// The updater's threads are not jobs: `pending_jobs` never counted them, so
// their results must not count down a save or an export still running.
bool counts_as_job(const Message::Kind& kind) {
    return !std::holds_alternative<Message::UpdateCheckDone>(kind) &&
           !std::holds_alternative<Message::UpdateInstallDone>(kind);
}

}  // namespace

void poll_background_messages(App& app) {
    // Finished spectrogram tiles first, so that a result below that clears
    // the cache (an opened project) also drops the tiles that came with it.
    drain_spectrogram_tiles(app.spectrogram_cache);
    // Texts of this frame's results are in the language of its start.
    const Language language = app.language;
    while (auto message = app.result_receiver.try_receive()) {
        if (counts_as_job(message->kind) && app.pending_jobs > 0)
            --app.pending_jobs;
        std::visit([&](auto& m) { apply(app, language, m); }, message->kind);
    }
}

}  // namespace quillet::ui

// Importing, opening and saving, on the interface side.
//
// Index:
//   [SECTION] Common steps
//   [SECTION] Import and open
//   [SECTION] Save
#include "quillet/ui/app/file_operations.hpp"

#include <string>

#include "job_start.hpp"
#include "quillet/core/stereo_file_encoder.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/close_project.hpp"
#include "quillet/ui/app/engine_actions.hpp"
#include "quillet/ui/app/file_dialogs.hpp"
#include "quillet/ui/app/frame.hpp"
#include "quillet/ui/jobs/background_jobs.hpp"
#include "quillet/ui/jobs/job_texts.hpp"

namespace quillet::ui {
namespace {

namespace fs = std::filesystem;
using namespace job_start;

// [SECTION] Common steps ------------------------------------------------------------

// A dot after the first character of the file name starts an extension; "."
// and ".." have none.
std::optional<std::string> file_extension(const fs::path& path) {
    const std::string name = path.filename().string();
    if (name == "." || name == "..")
        return std::nullopt;
    // rfind finds the last dot, so "take.final.wav" gives "wav". A leading dot, as in ".profile",
    // gives no extension. A trailing dot, as in "clip.", gives an empty string, which still counts
    // as an extension.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return std::nullopt;
    return name.substr(dot + 1);
}

// Matches "quillet" ignoring case only for ASCII A–Z, so "QUILLET" and "Quillet" both pass. Any
// other character must be equal as it is, and a wrong length fails at once.
bool is_project_extension(std::string_view ext) {
    constexpr std::string_view kProject = "quillet";
    if (ext.size() != kProject.size())
        return false;
    for (std::size_t i = 0; i < ext.size(); ++i) {
        char c = ext[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != kProject[i])
            return false;
    }
    return true;
}

// Lists every entry of kImportExtensions under the filter name for the interface language.
FileFilter audio_filter(Language l) {
    FileFilter f{std::string(texts::kAudioFilterName(l)), {}};
    for (std::string_view ext : kImportExtensions)
        f.extensions.emplace_back(ext);
    return f;
}

// Project dialogs show only files with the "quillet" extension.
FileFilter project_filter(Language l) {
    return FileFilter{std::string(texts::kProjectFilterName(l)), {"quillet"}};
}

}  // namespace

// The container decides first: FLAC and M4A have fixed labels. Any other container falls through
// to the WAV sample format, where an unlisted value reads as 24-bit PCM.
std::string_view format_label(const core::ExportFormat& format) {
    switch (format.container) {
        case core::ExportFormat::kFlac:
            return "FLAC 24-bit Lossless";
        case core::ExportFormat::kM4a: {
            // The label names the encoder that writes the file.
            static const std::string label =
                std::string("M4A / AAC 256kbps (") + std::string(core::kAacEncoderName) + ")";
            return label;
        }
        default:
            break;
    }
    switch (format.wav_format) {
        case core::ExportFormat::kWav16:
            return "WAV 16-bit PCM";
        case core::ExportFormat::kWavFloat:
            return "WAV 32-bit Float";
        default:
            return "WAV 24-bit PCM";
    }
}

// [SECTION] Import and open ---------------------------------------------------------

void import_audio_dialog(App& app) {
    FileDialogRequest request;
    request.kind = FileDialogKind::OpenFiles;
    request.title = texts::kImportDialogTitle(app.language);
    request.filter = audio_filter(app.language);
    // The continuation runs on a later frame, once the dialog answers, and passes every chosen
    // path on.
    show_file_dialog(app, std::move(request), [](App& app, std::vector<fs::path> chosen) {
        import_audio_files(app, chosen);
    });
}

void import_audio_files(App& app, const std::vector<fs::path>& paths) {
    // Each call starts a new batch number. start_import_job, called without a batch, captures this
    // value, so all files of one drop or one dialog answer share it.
    ++app.import_batch;
    for (const fs::path& path : paths) {
        const auto ext = file_extension(path);
        if (ext && is_project_extension(*ext)) {
            // A dropped project replaces the open one as Open does: after the
            // save prompt, with a running take kept in the project it asks about.
            request_close(app, CloseReason::OpenProject, path);
        } else {
            // Every other path starts its own import job, including a path with no extension.
            start_import_job(app, path);
        }
    }
}

// Dropped files arrive from the gui as strings; the gui itself is not used.
void import_audio_files(App& app, gui::Gui& /*gui*/, const std::vector<std::string>& paths) {
    import_audio_files(app, std::vector<fs::path>(paths.begin(), paths.end()));
}

void start_import_job(App& app, const fs::path& path, std::optional<std::uint64_t> batch) {
    // begin_job raises pending_jobs before the job is spawned. Because of that, next_frame_delay
    // keeps the short repaint interval until the job's answer comes back.
    begin_job(app, texts::kDecodingFile.format(app.language, file_name_or(path, "file")));
    spawn_file_job<BackgroundMessage::ImportDone>(
        app, [path, rate = app.project.sample_rate, batch = batch.value_or(app.import_batch)](
                 const JobReply& reply) { import_audio_job(reply, path, rate, batch); });
}

void open_project_dialog(App& app) {
    FileDialogRequest request;
    request.kind = FileDialogKind::OpenFile;
    request.title = texts::kOpenProjectDialogTitle(app.language);
    request.filter = project_filter(app.language);
    show_file_dialog(app, std::move(request), [](App& app, std::vector<fs::path> chosen) {
        // Takes the first path only, which relies on the dialog passing at least one.
        open_project_file(app, chosen.front());
    });
}

void open_project_file(App& app, const fs::path& path) {
    // A running take is discarded and playback is stopped before the open job starts, so neither
    // continues into the project that replaces this one.
    if (read_engine(app).recording)
        discard_recording(app);
    if (app.audio.engine)
        stop_playback(app);
    begin_job(app,
              texts::kOpeningProject.format(app.language, file_name_or(path, "project.quillet")));
    spawn_file_job<BackgroundMessage::OpenDone>(
        app, [path](const JobReply& reply) { open_project_job(reply, path); });
}

// [SECTION] Save --------------------------------------------------------------------

void save_project(App& app, bool save_as) {
    // A project that already has a path is written there directly, unless this is Save As.
    if (app.project.path && !save_as) {
        save_project_to(app, *app.project.path);
        return;
    }
    FileDialogRequest request;
    request.kind = FileDialogKind::SaveFile;
    request.title = texts::kSaveProjectDialogTitle(app.language);
    request.filter = project_filter(app.language);
    // A project named "Demo" proposes "Demo.quillet".
    request.proposed_name = app.project.name + ".quillet";
    show_file_dialog(app, std::move(request),
                     for_this_project(app, [](App& app, const fs::path& chosen) {
                         fs::path path = chosen;
                         // Only a name without any extension gets ".quillet" added. "mix.wav"
                         // stays as it is, and "mix." also stays, because an empty extension still
                         // counts.
                         if (!file_extension(path))
                             path += ".quillet";
                         save_project_to(app, path);
                     }));
}

void save_project_to(App& app, const fs::path& path) {
    // A close waiting on this save learns that its save has begun.
    if (app.close_after_save)
        app.close_after_save->save_started = true;
    begin_job(app,
              texts::kSavingProject.format(app.language, file_name_or(path, "project.quillet")));
    // The copy is taken after plug-in states are synced. The job writes this copy, so edits made
    // after this point are not in the saved file.
    core::Project copy = project_copy_for_job(app);
    spawn_file_job<BackgroundMessage::SaveDone>(
        app, [copy = std::move(copy), path,
              states = app.plugin_state_changes](const JobReply& reply) mutable {
            save_project_job(reply, std::move(copy), path, states);
        });
}

}  // namespace quillet::ui

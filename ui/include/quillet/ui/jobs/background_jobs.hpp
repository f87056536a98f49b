// The background jobs of the file operations. Each job owns what it works on
// (a path, a copy of the project, the format, the language to report in),
// never touches the application record, and ends by sending exactly one
// `BackgroundMessage` and asking the window for a repaint, whatever happened.
//
// The functions here are the jobs' bodies: they run on the calling thread. The
// file operations hand them to the worker pool; tests call them directly.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "quillet/core/audio_limits.hpp"
#include "quillet/core/core_error.hpp"
#include "quillet/core/export_format.hpp"
#include "quillet/core/project.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/ui/app/background_message.hpp"
#include "quillet/ui/app/preferences.hpp"
#include "quillet/ui/jobs/job_failure_text.hpp"

namespace quillet::ui {

// Where a job answers: the result channel and the window to wake.
struct JobReply {
    BackgroundSender sender;
    gui::RepaintHandle repaint;
    // True once the program is ending: imports and exports stop at their next
    // block (none when the job cannot be cancelled).
    std::shared_ptr<const std::atomic<bool>> cancel = nullptr;

    // Sends the message (dropped when nobody receives any more), then asks
    // for a repaint.
    void send(BackgroundMessage::Kind message) const;
};

// The answer of a job of kind `Done` (ImportDone, SaveDone, OpenDone,
// ExportDone) that ended without a result: its kind's failure with `text`.
template <class Done>
BackgroundMessage::Kind failed_job_answer(std::string text) {
    Done done;
    if constexpr (std::is_same_v<Done, BackgroundMessage::ExportDone>) {
        done.is_error = true;
        done.text = std::move(text);
    } else {
        done.outcome = tl::unexpected(std::move(text));
    }
    return done;
}
// The same with the core's error, worded in the interface's language (an
// export's text in `language`, the job's language; the others when applied).
template <class Done>
BackgroundMessage::Kind failed_job_answer(const core::CoreError& error, Language language) {
    if constexpr (std::is_same_v<Done, BackgroundMessage::ExportDone>) {
        return failed_job_answer<Done>(core_error_text(language, error));
    } else {
        BackgroundMessage::Kind answer = failed_job_answer<Done>(error.display());
        std::get<Done>(answer).error = error;
        return answer;
    }
}

// Decodes the file at `sample_rate`: ImportDone, numbered with the import
// `batch` it belongs to.
void import_audio_job(const JobReply& reply, std::filesystem::path path, std::uint32_t sample_rate,
                      std::uint64_t batch = 0);
// Writes the copy to `path`: SaveDone, tagged with the copy's identity and
// revision and the count of plug-in state changes it holds.
void save_project_job(const JobReply& reply, core::Project copy, std::filesystem::path path,
                      std::uint64_t plugin_states = 0);
// Reads a project file: OpenDone.
void open_project_job(const JobReply& reply, std::filesystem::path path);
// The mix of [start, end) into one file: ExportDone.
void export_mix_job(const JobReply& reply, core::Project copy, std::filesystem::path path,
                    core::ExportFormat format, std::uint64_t start, std::uint64_t end,
                    Language language);
// One file per unmuted track with clips, numbered by track position: ExportDone.
void export_stems_job(const JobReply& reply, core::Project copy, std::filesystem::path folder,
                      core::ExportFormat format, Language language);
// One file per marker segment: ExportDone.
void export_markers_job(const JobReply& reply, core::Project copy, std::filesystem::path folder,
                        core::ExportFormat format, bool include_intro, Language language);

// ---- rules the jobs and the file operations share ----

// The longest stretch one export file may hold: a range this long at any rate
// is a damaged or crafted project, not a recording.
inline constexpr std::uint64_t kMaxExportSeconds = core::kMaxAudioFileSeconds;
// The refusal text when [start, end) is longer than kMaxExportSeconds at
// `sample_rate`; none when it may be exported.
std::optional<std::string> export_length_refusal(std::uint64_t start, std::uint64_t end,
                                                 std::uint32_t sample_rate, Language language);

// A track or marker name made fit for a file name: letters, digits (any
// script), combining marks, space, '-' and '_' stay, everything else becomes
// '_'; then the spaces at both ends go; an empty result is `fallback`.
std::string clean_export_name(std::string_view name, std::string_view fallback);
// "{:02}_{}.{}": the number (1-based), the cleaned name and the extension.
std::string numbered_export_file_name(std::size_t number, std::string_view name,
                                      std::string_view fallback, std::string_view extension);

// The last component of a path when it is a file name in valid UTF-8.
std::optional<std::string> utf8_file_name(const std::filesystem::path& path);
// The display name a saved project takes: the file name without its last
// extension when usable, else `fallback`.
std::string saved_display_name(const std::filesystem::path& path, std::string_view fallback);

}  // namespace quillet::ui

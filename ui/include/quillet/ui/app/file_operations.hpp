// The file operations on the interface side: importing audio, opening, saving
// and exporting. Each checks there is something to work on, shows a file
// dialog where one is needed, puts a progress text on the status line, counts
// one more pending job and hands the slow part to a background job; the
// outcome arrives later as the job's result message.
//
// The `*_to` forms are what runs once a path is known (the dialogs' answers);
// they check again, because the window kept running while the dialog was open.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "quillet/core/export_format.hpp"

namespace quillet::ui {

struct App;

// "WAV 16-bit PCM", "WAV 24-bit PCM", "WAV 32-bit Float", "FLAC 24-bit
// Lossless" or "M4A / AAC 256kbps (...)": the same in every language.
std::string_view format_label(const core::ExportFormat& format);

// Extensions the import dialog offers.
inline constexpr std::string_view kImportExtensions[] = {"wav", "mp3",  "flac", "ogg", "m4a",
                                                         "aac", "aiff", "aif",  "caf"};

void import_audio_dialog(App& app);
// One decode job per path, in order; project files are opened instead, after
// the save prompt of a project with unsaved work, as Open does. The jobs form
// one import: their failures read as one line.
void import_audio_files(App& app, const std::vector<std::filesystem::path>& paths);
// One decode job at the project's rate, part of the import `batch` (the
// latest one when not given).
void start_import_job(App& app, const std::filesystem::path& path,
                      std::optional<std::uint64_t> batch = std::nullopt);

void open_project_dialog(App& app);
// Ends a recording (discarding it), stops playback and starts the open job.
void open_project_file(App& app, const std::filesystem::path& path);

// Saves to the project's file; asks for one first when there is none or
// `save_as` is set.
void save_project(App& app, bool save_as);
void save_project_to(App& app, const std::filesystem::path& path);

// The whole project, or the selection, into one file.
void export_mixdown(App& app, const core::ExportFormat& format, bool selection_only);
void export_mixdown_to(App& app, const core::ExportFormat& format, bool selection_only,
                       const std::filesystem::path& path);
// One file per track into a chosen folder.
void export_stems(App& app, const core::ExportFormat& format);
void export_stems_to(App& app, const core::ExportFormat& format,
                     const std::filesystem::path& folder);
// One file per marker segment into a chosen folder.
void export_by_markers(App& app, const core::ExportFormat& format, bool include_intro);
void export_by_markers_to(App& app, const core::ExportFormat& format, bool include_intro,
                          const std::filesystem::path& folder);

}  // namespace quillet::ui

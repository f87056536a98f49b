// Exporting the mix, the selection, stems and marker segments, on the
// interface side.
#include <string>

#include "job_start.hpp"
#include "quillet/core/track_list.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/file_dialogs.hpp"
#include "quillet/ui/app/file_operations.hpp"
#include "quillet/ui/jobs/background_jobs.hpp"
#include "quillet/ui/jobs/job_texts.hpp"

namespace quillet::ui {
namespace {

namespace fs = std::filesystem;
using namespace job_start;

// The refusal of an export range that is too long, on the status line.
bool refuse_long_export(App& app, std::uint64_t start, std::uint64_t end) {
    // A refusal text comes back when the range is too long at the project's rate; it is shown
    // flagged and true tells the caller to stop.
    if (auto refusal = export_length_refusal(start, end, app.project.sample_rate, app.language)) {
        set_status_message(app, texts::kExportError.format(app.language, *refusal), true);
        return true;
    }
    return false;
}

// Start and end frames of the mix to render; a full mixdown starts at 0.
struct ExportRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};

// The range of a mixdown or a selection export, or the refusal on the status line.
std::optional<ExportRange> export_range(App& app, bool selection_only) {
    if (selection_only) {
        const auto& selection = app.project.selection;
        // A selection export needs a selection that exists and is valid; otherwise the user is
        // told to select a range first.
        if (!selection || !selection->valid()) {
            set_status_message(app, texts::kSelectRangeBeforeExport(app.language), true);
            return std::nullopt;
        }
        // Its track scope does not matter: the whole mix over the range.
        return ExportRange{selection->start, selection->end};
    }
    // Muted clips count: the mix keeps its length whatever is muted.
    const std::uint64_t end = core::tracks_end_frame(app.project.tracks);
    // An end of 0 means there are no clips, so there is nothing to export.
    if (end == 0) {
        set_status_message(app, texts::kNoAudioToExport(app.language), true);
        return std::nullopt;
    }
    return ExportRange{0, end};
}

// The end of the stems, or the refusal on the status line.
std::optional<std::uint64_t> stems_end(App& app) {
    const std::uint64_t end = core::tracks_end_frame(app.project.tracks);
    // Both cases are refused: no tracks at all, or tracks without clips. The length check then
    // covers 0 to end.
    if (app.project.tracks.empty() || end == 0) {
        set_status_message(app, texts::kNoAudioForStems(app.language), true);
        return std::nullopt;
    }
    if (refuse_long_export(app, 0, end))
        return std::nullopt;
    return end;
}

// The marker segments, or the refusal on the status line.
std::optional<std::vector<core::ExportSegment>> marker_segments(App& app, bool include_intro) {
    auto segments = app.project.marker_segments(include_intro);
    if (segments.empty()) {
        set_status_message(app, texts::kNoMarkersForExport(app.language), true);
        return std::nullopt;
    }
    // Each segment is checked for length, and the first one that is too long refuses the whole
    // export.
    for (const core::ExportSegment& s : segments) {
        if (refuse_long_export(app, s.start, s.end))
            return std::nullopt;
    }
    return segments;
}

}  // namespace

void export_mixdown(App& app, const core::ExportFormat& format, bool selection_only) {
    // The range is checked before the dialog opens and again in export_mixdown_to once a path is
    // chosen, against the project as it is then.
    const auto range = export_range(app, selection_only);
    if (!range || refuse_long_export(app, range->start, range->end))
        return;
    const std::string_view label = format_label(format);
    const std::string_view ext = core::export_extension(format);
    FileDialogRequest request;
    request.kind = FileDialogKind::SaveFile;
    request.title = selection_only ? texts::kExportSelectionDialogTitle.format(app.language, label)
                                   : texts::kExportMixdownDialogTitle.format(app.language, label);
    request.filter = FileFilter{std::string(label), {std::string(ext)}};
    // Proposes quillet_selection. or quillet_mix. followed by the format's extension.
    request.proposed_name =
        std::string(selection_only ? "quillet_selection." : "quillet_mix.") + std::string(ext);
    // for_this_project wraps the continuation that receives the chosen path and passes it on to
    // export_mixdown_to.
    show_file_dialog(app, std::move(request),
                     for_this_project(app, [format, selection_only](App& app, const fs::path& p) {
                         export_mixdown_to(app, format, selection_only, p);
                     }));
}

void export_mixdown_to(App& app, const core::ExportFormat& format, bool selection_only,
                       const fs::path& path) {
    const auto range = export_range(app, selection_only);
    if (!range || refuse_long_export(app, range->start, range->end))
        return;
    begin_job(app, texts::kExportingMix.format(app.language, format_label(format)));
    // The job captures its own project copy, the path, the format, the range and the language, so
    // the background work never reads app.
    spawn_file_job<BackgroundMessage::ExportDone>(
        app, [copy = project_copy_for_job(app), path, format, range = *range,
              language = app.language](const JobReply& reply) mutable {
            export_mix_job(reply, std::move(copy), path, format, range.start, range.end, language);
        });
}

void export_stems(App& app, const core::ExportFormat& format) {
    // Checked before the folder dialog and again in export_stems_to after a folder is chosen.
    if (!stems_end(app))
        return;
    FileDialogRequest request;
    request.kind = FileDialogKind::ChooseFolder;
    request.title = texts::kStemsFolderDialogTitle.format(app.language, format_label(format));
    show_file_dialog(app, std::move(request),
                     for_this_project(app, [format](App& app, const fs::path& folder) {
                         export_stems_to(app, format, folder);
                     }));
}

void export_stems_to(App& app, const core::ExportFormat& format, const fs::path& folder) {
    if (!stems_end(app))
        return;
    begin_job(app, texts::kExportingStems.format(app.language, format_label(format)));
    spawn_file_job<BackgroundMessage::ExportDone>(
        app, [copy = project_copy_for_job(app), folder, format,
              language = app.language](const JobReply& reply) mutable {
            export_stems_job(reply, std::move(copy), folder, format, language);
        });
}

void export_by_markers(App& app, const core::ExportFormat& format, bool include_intro) {
    const auto segments = marker_segments(app, include_intro);
    if (!segments)
        return;
    FileDialogRequest request;
    request.kind = FileDialogKind::ChooseFolder;
    // The title carries the segment count, computed with the same intro choice the export will
    // use.
    request.title = texts::kSegmentsFolderDialogTitle.format(app.language, segments->size(),
                                                             format_label(format));
    show_file_dialog(
        app, std::move(request),
        for_this_project(app, [format, include_intro](App& app, const fs::path& folder) {
            export_by_markers_to(app, format, include_intro, folder);
        }));
}

void export_by_markers_to(App& app, const core::ExportFormat& format, bool include_intro,
                          const fs::path& folder) {
    // Recomputed after the folder is chosen, so the count and the length checks match the project
    // at that moment.
    const auto segments = marker_segments(app, include_intro);
    if (!segments)
        return;
    begin_job(app, texts::kExportingSegments.format(app.language, segments->size(),
                                                    format_label(format)));
    // The job divides its own copy again; this list only gave the count.
    spawn_file_job<BackgroundMessage::ExportDone>(
        app, [copy = project_copy_for_job(app), folder, format, include_intro,
              language = app.language](const JobReply& reply) mutable {
            export_markers_job(reply, std::move(copy), folder, format, include_intro, language);
        });
}

}  // namespace quillet::ui

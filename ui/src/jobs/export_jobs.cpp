// The export jobs: the mix of a range into one file, one file per track, one
// file per marker segment. Each reports once with ExportDone.
#include <system_error>

#include "job_clock.hpp"
#include "quillet/core/mix_export.hpp"
#include "quillet/core/track_list.hpp"
#include "quillet/ui/jobs/background_jobs.hpp"
#include "quillet/ui/jobs/job_failure_text.hpp"
#include "quillet/ui/jobs/job_texts.hpp"

namespace quillet::ui {
namespace {

namespace fs = std::filesystem;

// The job's outcome: the success text, or the error text.
using ExportOutcome = tl::expected<std::string, std::string>;

// Sends exactly one ExportDone. is_error marks an error text, and the elapsed time counts from the
// clock's creation at the job's start.
void send_export(const JobReply& reply, const JobClock& clock, ExportOutcome outcome) {
    BackgroundMessage::ExportDone done;
    done.is_error = !outcome;
    done.text = outcome ? std::move(*outcome) : std::move(outcome.error());
    done.elapsed_ms = clock.elapsed_ms();
    reply.send(std::move(done));
}

// The interface's words for a core failure of an export, naming the file when
// writing it failed; the core's own text goes to the log.
std::string export_failure(Language language, const fs::path& file, const core::CoreError& error) {
    // The core error is logged with the target file. Io and Encode failures happened while
    // writing, so their text names the file; other kinds get the core error's general text.
    log_core_error(fmt::format("export to '{}'", file.string()), error);
    const bool writing =
        error.kind() == core::CoreErrorKind::Io || error.kind() == core::CoreErrorKind::Encode;
    return writing ? file_failure_text(language, file, error) : core_error_text(language, error);
}

// create_directories also succeeds when the folder already exists. A failure becomes a text naming
// the folder.
tl::expected<void, std::string> make_folder(const fs::path& folder, Language language) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return tl::unexpected(file_failure_text(language, folder, core::CoreError::io(ec)));
    return {};
}

// Renders each unmuted track with clips over the same span, 0 to the tracks' end, so every stem
// lines up from the project's start. It fails with the no-audio text when there are no tracks, the
// end is 0, or every track is skipped.
ExportOutcome run_stems(const core::Project& copy, const fs::path& folder,
                        const core::ExportFormat& format, Language language,
                        const std::atomic<bool>* cancel) {
    const std::uint64_t end = core::tracks_end_frame(copy.tracks);
    if (copy.tracks.empty() || end == 0)
        return tl::unexpected(std::string(texts::kNoAudioForStems(language)));
    // A crafted project must not make us write days of audio per track.
    if (auto refusal = export_length_refusal(0, end, copy.sample_rate, language))
        return tl::unexpected(std::move(*refusal));
    // The length is checked before the folder is made, so a refusal creates nothing on disk.
    if (auto made = make_folder(folder, language); !made)
        return tl::unexpected(made.error());
    const std::string_view ext = core::export_extension(format);
    std::size_t written = 0;
    for (std::size_t i = 0; i < copy.tracks.size(); ++i) {
        const core::Track& track = copy.tracks[i];
        // Numbered by position, so a skipped track leaves a gap in the numbers.
        if (track.muted || track.clips.empty())
            continue;
        // For example, track 3 named "Vox/Lead" gives "03_Vox_Lead.<ext>", because
        // clean_export_name replaces the slash.
        const fs::path file = folder / numbered_export_file_name(i + 1, track.name, "Track", ext);
        // The render context destroys its plug-ins whatever the encoder did.
        core::TrackRenderContext source(copy, track);
        // The first failing track ends the job; stems already written stay in the folder.
        if (auto encoded =
                core::encode_track_to_file(file, format, copy.sample_rate, end, source, cancel);
            !encoded)
            return tl::unexpected(export_failure(language, file, encoded.error()));
        ++written;
    }
    if (written == 0)
        return tl::unexpected(std::string(texts::kNoAudioForStems(language)));
    return texts::kExportedStems.format(language, written);
}

ExportOutcome run_segments(const core::Project& copy, const fs::path& folder,
                           const core::ExportFormat& format, bool include_intro, Language language,
                           const std::atomic<bool>* cancel) {
    // Every segment passes the length check before the folder or any file is made, so one overlong
    // segment refuses the whole export.
    const std::vector<core::ExportSegment> segments = copy.marker_segments(include_intro);
    if (segments.empty()) {
        return tl::unexpected(std::string(texts::kNoMarkersForExport(language)));
    }
    for (const core::ExportSegment& s : segments) {
        if (auto refusal = export_length_refusal(s.start, s.end, copy.sample_rate, language))
            return tl::unexpected(std::move(*refusal));
    }
    if (auto made = make_folder(folder, language); !made)
        return tl::unexpected(made.error());
    const std::string_view ext = core::export_extension(format);
    std::size_t written = 0;
    for (const core::ExportSegment& s : segments) {
        // Nothing is skipped here, so the numbers run without gaps from 01.
        const fs::path file =
            folder / numbered_export_file_name(written + 1, s.name, "Segment", ext);
        // A failure stops the loop; files already written are kept.
        if (auto done = core::export_mix_range(copy, file, format, s.start, s.end, cancel); !done)
            return tl::unexpected(export_failure(language, file, done.error()));
        ++written;
    }
    return texts::kExportedSegments.format(language, written);
}

}  // namespace

void export_mix_job(const JobReply& reply, core::Project copy, fs::path path,
                    core::ExportFormat format, std::uint64_t start, std::uint64_t end,
                    Language language) {
    const JobClock clock;
    ExportOutcome outcome;
    // The project copy is moved into the export only after the length check passes.
    if (auto refusal = export_length_refusal(start, end, copy.sample_rate, language)) {
        outcome = tl::unexpected(std::move(*refusal));
    } else if (auto done = core::export_mix_range(std::move(copy), path, format, start, end,
                                                  reply.cancel.get());
               !done) {
        outcome = tl::unexpected(export_failure(language, path, done.error()));
    } else {
        // When the file name is not valid UTF-8, the word "file" stands in for it.
        outcome = texts::kExportedFile.format(language, utf8_file_name(path).value_or("file"));
    }
    send_export(reply, clock, std::move(outcome));
}

void export_stems_job(const JobReply& reply, core::Project copy, fs::path folder,
                      core::ExportFormat format, Language language) {
    const JobClock clock;
    // The reply's cancel flag goes down to the encoders, and exactly one message is sent whatever
    // the outcome.
    send_export(reply, clock, run_stems(copy, folder, format, language, reply.cancel.get()));
}

void export_markers_job(const JobReply& reply, core::Project copy, fs::path folder,
                        core::ExportFormat format, bool include_intro, Language language) {
    const JobClock clock;
    send_export(reply, clock,
                run_segments(copy, folder, format, include_intro, language, reply.cancel.get()));
}

}  // namespace quillet::ui

// Export of the rendered mix, a part of it or one track to a stereo audio file
// at the project rate: WAV (16-bit dithered, 24-bit, 32-bit float), FLAC 24-bit
// or AAC in M4A. The render is handed to the encoder block by block, so no
// export is ever held whole in memory. Runs on a worker-pool job.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>

#include "quillet/core/core_error.hpp"
#include "quillet/core/export_format.hpp"
#include "quillet/core/offline_mix.hpp"
#include "quillet/core/project.hpp"

namespace quillet::core {

// Every export writes a temporary file beside its target ("<stem>.<tag>.<ext>.tmp",
// see replacement_file.hpp) and renames it over the target only once it is
// complete and on disk: a failure or a cancel removes the temporary file and
// leaves a file that was at the target byte for byte as it was. `cancel`, when
// given, is read before every block; once it is true the export stops with
// `export_cancelled()`.

// Renders [start, end) of `project` (a copy the export owns) through the whole
// mix and writes it to `path`. The mixdown is [0, project end), a selection its
// range, an export by markers one call per segment. An empty or reversed range
// fails with CoreError::NoFrames and writes nothing. The render's plug-ins are
// destroyed whatever the outcome.
CoreResult<void> export_mix_range(Project project, const std::filesystem::path& path,
                                  const ExportFormat& format, std::uint64_t start,
                                  std::uint64_t end, const std::atomic<bool>* cancel = nullptr);

// Writes exactly `total_frames` frames taken from `source` in blocks of at most
// 4096 frames.
CoreResult<void> encode_mix_to_file(const std::filesystem::path& path, const ExportFormat& format,
                                    std::uint32_t sample_rate, std::uint64_t total_frames,
                                    MixRenderCursor& source,
                                    const std::atomic<bool>* cancel = nullptr);
// The same with one track's render as the source (a stem: total_frames is the
// project end, rendered from frame 0).
CoreResult<void> encode_track_to_file(const std::filesystem::path& path, const ExportFormat& format,
                                      std::uint32_t sample_rate, std::uint64_t total_frames,
                                      TrackRenderContext& source,
                                      const std::atomic<bool>* cancel = nullptr);

// The error of a cancelled export: CoreError::Io "Operation canceled".
CoreError export_cancelled();

}  // namespace quillet::core

// Import of one audio file as an asset at the project's sample rate.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>

#include "quillet/core/asset.hpp"
#include "quillet/core/core_error.hpp"

namespace quillet::core {

// Recognises the container (WAV, AIFF, CAF, MP4/M4A, MP3, FLAC, Ogg,
// Matroska), decodes its first audio stream completely, keeps mono as mono and
// reduces anything wider to its first two channels, converts to
// `project_sample_rate` (at least 8000 Hz) and returns the samples as a new
// asset named after the file. Nothing of a failed import stays on disk.
//
// Runs on any thread and touches only its own objects, so several imports may
// run at once. The file is read through our own handle: its name is never
// interpreted as a URL or protocol, and nothing in it can make the importer
// open another file.
//
// `cancel`, when given, is read before every packet: once it is true the import
// stops with the error of a cancelled export (CoreError::Io "Operation
// canceled") and removes its sample file.
CoreResult<AssetRef> decode_audio_file(const std::filesystem::path& path,
                                       std::uint32_t project_sample_rate,
                                       const std::atomic<bool>* cancel = nullptr);

}  // namespace quillet::core

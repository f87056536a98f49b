// An asset is immutable audio: interleaved 32-bit float samples at one rate and
// channel count, kept in its own temporary ".sf32" file and read through a
// read-only memory map, with its peak pyramid and an id. Shared by reference
// counting (clips, undo snapshots, the clipboard, mix snapshots, jobs); the file
// is deleted when the last reference goes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quillet/core/core_error.hpp"
#include "quillet/core/peak_pyramid.hpp"
#include "quillet/core/temp_file.hpp"

namespace quillet::core {

class Asset;
using AssetRef = std::shared_ptr<const Asset>;

class Asset {
  public:
    // Maps a finished sample file. The rate is stored as at least 8000 (the
    // samples are not converted); a channel count of 0 counts as 1. On failure
    // the file is deleted.
    static CoreResult<AssetRef> from_temp_file(std::string name,
                                               std::optional<std::filesystem::path> source_path,
                                               std::uint32_t sample_rate, std::uint16_t channels,
                                               std::uint64_t frames, TempFile file);
    // The same for a producer that summarised the samples while it wrote them
    // (`PeakPyramidBuilder`): the file is mapped but not read here.
    static CoreResult<AssetRef> from_summarised_temp_file(
        std::string name, std::optional<std::filesystem::path> source_path,
        std::uint32_t sample_rate, std::uint16_t channels, std::uint64_t frames, TempFile file,
        PeakPyramid peaks);
    static CoreResult<AssetRef> from_stereo_temp_file(
        std::string name, std::optional<std::filesystem::path> source_path,
        std::uint32_t sample_rate, std::uint64_t frames, TempFile file);
    // Writes a new two-channel sample file from two channel buffers (the shorter
    // length counts).
    static CoreResult<AssetRef> from_stereo_samples(std::string name, std::uint32_t sample_rate,
                                                    std::span<const float> left,
                                                    std::span<const float> right);

    Asset(const Asset&) = delete;
    Asset& operator=(const Asset&) = delete;
    ~Asset();

    // Exactly frames * channels samples; empty when the asset has no frames.
    std::span<const float> samples() const { return samples_; }
    const std::string& name() const { return name_; }
    const PeakPyramid& peaks() const { return peaks_; }
    const std::optional<std::filesystem::path>& source_path() const { return source_path_; }
    const std::filesystem::path& file_path() const { return file_.path(); }
    // The sample file's own handle (read-write; never write through it): lets a
    // save copy the samples inside the kernel instead of through the map.
    int file_descriptor() const { return file_.fd(); }
    // Gives the sample file another name in its folder: a take a saved project
    // file holds is no longer one to recover (held_takes.hpp). The name is the
    // file's only part that changes; callers keep `file_path` readers away.
    CoreResult<void> rename_sample_file(const std::string& name) const {
        return file_.rename_in_folder(name);
    }
    std::uint64_t id() const { return id_; }
    std::uint64_t frames() const { return frames_; }
    std::uint32_t sample_rate() const { return sample_rate_; }
    std::uint16_t channels() const { return channels_; }

    // Channel 0 summarised over [start, end) in `columns` columns, for drawing.
    std::vector<PeakEntry> peak_columns(std::uint64_t start, std::uint64_t end,
                                        std::uint64_t columns) const;
    // A frame near `frame` where the signal crosses zero, within `window` frames.
    std::uint64_t nearest_zero_crossing(std::uint64_t frame, std::uint64_t window) const;

  private:
    struct Token {};
    static CoreResult<AssetRef> map_temp_file(std::string name,
                                              std::optional<std::filesystem::path> source_path,
                                              std::uint32_t sample_rate, std::uint16_t channels,
                                              std::uint64_t frames, TempFile file,
                                              std::optional<PeakPyramid> summarised);

  public:
    Asset(Token, std::string name, std::optional<std::filesystem::path> source_path, TempFile file,
          void* map, std::size_t map_bytes, std::uint64_t frames, std::uint32_t sample_rate,
          std::uint16_t channels, PeakPyramid peaks);

  private:
    std::string name_;
    PeakPyramid peaks_;
    std::optional<std::filesystem::path> source_path_;
    mutable TempFile file_;
    void* map_ = nullptr;
    std::size_t map_bytes_ = 0;
    std::span<const float> samples_;
    std::uint64_t id_ = 0;
    std::uint64_t frames_ = 0;
    std::uint32_t sample_rate_ = 8000;
    std::uint16_t channels_ = 1;
};

// CoreError::InvalidEdit "Audio size overflow".
CoreError audio_size_overflow();

// The window every zero-crossing snap uses: about 8 ms, 32..1024 frames.
constexpr std::uint64_t zero_crossing_window(std::uint32_t sample_rate) {
    const std::uint64_t w = sample_rate / 125;
    return w < 32 ? 32 : (w > 1024 ? 1024 : w);
}

}  // namespace quillet::core

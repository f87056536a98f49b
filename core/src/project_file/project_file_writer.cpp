/*
 * Saves a project as one file with three parts: a 16-byte header of magic bytes and manifest
 * length, the manifest as JSON, then each asset's raw samples back to back. The samples come in
 * manifest order, which is the order the reader uses to find each payload's offset.
 * write_project_file calls write_file and marks its I/O failures as failures to write. write_file
 * refuses anything a reader would refuse, and the target is replaced only after the new file is
 * synced and closed.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <unordered_set>

#include "assets/file_range_copy.hpp"
#include "project_file/json_text_writer.hpp"
#include "project_file/project_file_format.hpp"
#include "project_file/project_manifest.hpp"
#include "quillet/base/utf8.hpp"
#include "quillet/core/project_io.hpp"
#include "replacement_file.hpp"

namespace quillet::core {
namespace {

namespace fs = std::filesystem;

// The manifest's name: the target's file stem, when that is a usable name.
std::string manifest_name(const fs::path& target, const std::string& project_name) {
    // A target that ends in a separator has an empty filename, so it falls back to the project's
    // name. So do "." and "..".
    const fs::path file = target.filename();
    const std::string whole = file.string();
    if (whole.empty() || whole == "." || whole == "..")
        return project_name;
    // A name whose only dot leads (".quillet") is its own stem.
    const std::string stem = file.stem().string();
    // The JSON text writer fails on invalid UTF-8, so such a stem gives way to the project's name.
    if (stem.empty() || !base::is_valid_utf8(stem))
        return project_name;
    return stem;
}

// Dereferences clip.asset without a check. This relies on write_file refusing any clip without an
// asset before it builds records.
SavedTrack saved_track(const Track& track) {
    SavedTrack saved;
    saved.id = track.id;
    saved.name = track.name;
    saved.color = track.color;
    saved.gain_db = track.gain_db;
    saved.pan = track.pan;
    saved.muted = track.muted;
    saved.solo = track.solo;
    saved.armed = track.armed;
    saved.height = track.height;
    saved.view_mode = track.view_mode;
    saved.fx = track.fx;
    saved.volume_automation = track.volume_automation;
    saved.show_automation = track.show_automation;
    saved.clips.reserve(track.clips.size());
    for (const Clip& clip : track.clips) {
        SavedClip c;
        c.id = clip.id;
        c.name = clip.name;
        c.asset_id = clip.asset->id();
        c.timeline_start = clip.timeline_start;
        c.source_offset = clip.source_offset;
        c.length = clip.length;
        c.gain_db = clip.gain_db;
        c.fade_in_frames = clip.fade_in_frames;
        c.fade_out_frames = clip.fade_out_frames;
        c.muted = clip.muted;
        saved.clips.push_back(std::move(c));
    }
    return saved;
}

CoreResult<void> write_all(int fd, const void* data, std::size_t bytes) {
    const auto* p = static_cast<const char*>(data);
    // write may take only part of the buffer, so this loops until every byte is written. EINTR
    // retries the same call.
    while (bytes > 0) {
        const ssize_t n = ::write(fd, p, bytes);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return tl::unexpected(CoreError::io_errno(errno));
        }
        // A write that takes no bytes would otherwise loop forever, so it is reported as EIO.
        if (n == 0)
            return tl::unexpected(CoreError::io_errno(EIO));
        p += n;
        bytes -= static_cast<std::size_t>(n);
    }
    return {};
}

CoreResult<void> write_file(const Project& project, const fs::path& target,
                            const std::optional<fs::path>& records);

}  // namespace

CoreResult<void> write_project_file(const Project& project, const fs::path& target,
                                    const std::optional<fs::path>& records) {
    // Every system failure here is one of writing the file.
    auto written = write_file(project, target, records);
    // Encoding refusals are not Io errors and pass through unchanged. An Io error that already has
    // a cause keeps it.
    if (!written && written.error().kind() == CoreErrorKind::Io)
        return tl::unexpected(
            written.error().with_cause_if_unspecified(CoreErrorCause::Unwritable));
    return written;
}

namespace {

CoreResult<void> write_file(const Project& project, const fs::path& target,
                            const std::optional<fs::path>& records) {
    // 1. The folder, with every missing ancestor (0777 less the umask).
    const fs::path folder = target.parent_path();
    // A bare file name has an empty parent, meaning the current folder, so nothing is created.
    if (!folder.empty()) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec)
            return tl::unexpected(CoreError::io(ec));
    }

    // 2. Every asset a clip uses, once, in order of first use.
    std::vector<const Asset*> assets;
    std::unordered_set<std::uint64_t> listed;
    for (const Track& track : project.tracks) {
        for (const Clip& clip : track.clips) {
            if (!clip.asset) {
                return tl::unexpected(
                    CoreError::encode(
                        fmt::format("Manifest JSON: clip '{}' has no audio", clip.name))
                        .with_cause(CoreErrorCause::Unsavable));
            }
            // Keyed by asset id, so clips that share an asset give one manifest entry and one
            // payload. The reader maps each clip back to it through asset_id.
            if (listed.insert(clip.asset->id()).second)
                assets.push_back(clip.asset.get());
        }
    }

    // 3. The manifest.
    ProjectManifest manifest;
    manifest.version = kProjectFileVersion;
    manifest.name = manifest_name(target, project.name);
    manifest.sample_rate = project.sample_rate;
    manifest.master_gain_db = project.master_gain_db;
    manifest.master_fx = project.master_fx;
    manifest.loop_enabled = project.loop_enabled;
    manifest.loop_range = project.loop_range;
    manifest.auto_crossfade = project.auto_crossfade;
    manifest.snap_zero_crossing = project.snap_zero_crossing;
    if (project.noise_profile)
        manifest.noise_profile = *project.noise_profile;
    manifest.markers = project.markers;
    manifest.assets.reserve(assets.size());
    for (const Asset* asset : assets) {
        // The reader refuses any entry whose byte_len is not frames times channels (at least 1)
        // times 4.
        manifest.assets.push_back({asset->id(), asset->name(), asset->sample_rate(),
                                   asset->channels(), asset->frames(),
                                   asset->samples().size_bytes()});
    }
    manifest.tracks.reserve(project.tracks.size());
    for (const Track& track : project.tracks)
        manifest.tracks.push_back(saved_track(track));

    // 4. Encode it; refuse what a reader would refuse.
    auto text = encode_project_manifest(manifest);
    if (!text)
        return tl::unexpected(CoreError::encode(fmt::format("Manifest JSON: {}", text.error()))
                                  .with_cause(CoreErrorCause::Unsavable));
    // The reader refuses a longer manifest before allocating room for it, so the file could not be
    // opened again.
    if (text->size() > kMaxManifestBytes) {
        return tl::unexpected(
            CoreError::encode(fmt::format("Manifest JSON: the manifest takes {} bytes, more than "
                                          "the {} a project file can hold",
                                          text->size(), kMaxManifestBytes))
                .with_cause(CoreErrorCause::Unsavable));
    }

    // 5-9. Header, manifest and samples into a new temporary file, on disk.
    auto temp = ReplacementFile::create(target, ".quillet.tmp", records);
    if (!temp)
        return tl::unexpected(temp.error());
    // The length is written as 8 bytes, least significant first, to match the reader's decoding.
    // For example, a 300-byte manifest gives 2C 01 00 00 00 00 00 00.
    std::string head(kProjectMagic, sizeof kProjectMagic);
    const std::uint64_t length = text->size();
    for (int i = 0; i < 8; ++i)
        head += static_cast<char>((length >> (8 * i)) & 0xFF);
    head += *text;
    text->clear();
    if (auto r = write_all(temp->fd(), head.data(), head.size()); !r)
        return r;
    // The samples go from each asset's own sample file straight into place,
    // inside the kernel when it can, from the asset's map otherwise.
    std::uint64_t offset = head.size();
    for (const Asset* asset : assets) {
        const auto samples = std::as_bytes(asset->samples());
        if (auto r = copy_file_range_parallel(asset->file_descriptor(), 0, temp->fd(), offset,
                                              samples.size(), samples);
            !r)
            return r;
        offset += samples.size();
    }
    // Every return above comes before replace_target. So the target is replaced only by a file
    // that was fully written, synced and closed.
    if (auto r = temp->sync_and_close(); !r)
        return r;

    // 10. Into place in one step, then make the rename durable.
    return temp->replace_target();
}

}  // namespace

}  // namespace quillet::core

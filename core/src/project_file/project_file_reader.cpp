#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "assets/file_range_copy.hpp"
#include "project_file/project_file_format.hpp"
#include "project_file/project_manifest.hpp"
#include "quillet/base/numeric.hpp"
#include "quillet/base/worker_pool.hpp"
#include "quillet/core/object_id.hpp"
#include "quillet/core/project_io.hpp"

namespace quillet::core {
namespace {

namespace fs = std::filesystem;

constexpr float kMinTrackHeight = 68.0f;
constexpr float kMaxTrackHeight = 360.0f;

class FileHandle {
  public:
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now and reports what close says (late write errors).
    CoreResult<void> close() {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0)
            return tl::unexpected(CoreError::io_errno(errno));
        return {};
    }

  private:
    int fd_;
};

// Reads up to `bytes` at `offset`; returns how many were read (fewer at the end
// of the file).
CoreResult<std::size_t> read_at(int fd, void* data, std::size_t bytes, std::uint64_t offset) {
    std::size_t done = 0;
    auto* p = static_cast<char*>(data);
    while (done < bytes) {
        const ssize_t n = ::pread(fd, p + done, bytes - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return tl::unexpected(CoreError::io_errno(errno));
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

CoreResult<void> read_exact_at(int fd, void* data, std::size_t bytes, std::uint64_t offset) {
    auto n = read_at(fd, data, bytes, offset);
    if (!n)
        return tl::unexpected(n.error());
    if (*n != bytes)
        return tl::unexpected(unexpected_end_of_file());
    return {};
}

CoreError rate_refused(std::uint32_t rate) {
    return CoreError::decode(
        fmt::format("Tần số lấy mẫu {} Hz vượt quá giới hạn {} Hz", rate, kMaxProjectSampleRate));
}

CoreResult<AssetRef> read_asset(int fd, std::uint64_t offset, const SavedAssetMeta& meta,
                                const fs::path& path) {
    const std::uint16_t channels = std::max<std::uint16_t>(meta.channels, 1);
    // Checked, so a size that would wrap is refused before any byte is copied.
    const auto samples = base::checked_mul(meta.total_frames, channels);
    const auto expected = samples ? base::checked_mul(*samples, 4) : std::nullopt;
    if (!expected)
        return tl::unexpected(audio_size_overflow());
    if (meta.byte_len != *expected) {
        return tl::unexpected(CoreError::decode(fmt::format(
            "Asset '{}' có byte_len không khớp ({} != {})", meta.name, meta.byte_len, *expected)));
    }
    if (meta.sample_rate > kMaxProjectSampleRate)
        return tl::unexpected(rate_refused(meta.sample_rate));

    auto file = TempFile::create(".sf32");
    if (!file)
        return tl::unexpected(file.error());
    auto second = file->reopen();
    if (!second)
        return tl::unexpected(second.error());
    FileHandle out(*second);
    // A failure to write the copy is the temporary folder's, not the project file's.
    const fs::path temp_folder = file->path().parent_path();
    if (auto r = copy_file_range_parallel(fd, offset, out.get(), 0, meta.byte_len, {}, temp_folder);
        !r)
        return tl::unexpected(r.error());
    if (auto r = out.close(); !r)
        return tl::unexpected(std::move(r).error().of_folder(temp_folder));
    return Asset::from_temp_file(meta.name, path, meta.sample_rate, meta.channels,
                                 meta.total_frames, std::move(*file));
}

std::uint64_t largest_id(const ProjectManifest& m) {
    std::uint64_t largest = 0;
    auto see = [&](std::uint64_t id) { largest = std::max(largest, id); };
    for (const settings::AuPluginSlot& slot : m.master_fx.au_plugins)
        see(slot.id);
    for (const Marker& marker : m.markers)
        see(marker.id);
    for (const SavedTrack& track : m.tracks) {
        see(track.id);
        for (const SavedClip& clip : track.clips)
            see(clip.id);
        for (const settings::AuPluginSlot& slot : track.fx.au_plugins)
            see(slot.id);
    }
    return largest;
}

// A slot id keys the slot's live plug-in instance, so two slots of one project
// must never share one: later duplicates get new ids (after the counter was
// raised past every loaded id, so the new ones collide with nothing).
void renumber_duplicate_slots(std::vector<Track>& tracks, settings::MasterBusConfig& master) {
    std::unordered_set<std::uint64_t> seen;
    auto visit = [&](std::vector<settings::AuPluginSlot>& slots) {
        for (settings::AuPluginSlot& slot : slots) {
            if (!seen.insert(slot.id).second) {
                slot.id = next_object_id();
                seen.insert(slot.id);
            }
        }
    };
    for (Track& track : tracks)
        visit(track.fx.au_plugins);
    visit(master.au_plugins);
}

// The magic and the manifest's length, which is bounded before anything is
// allocated for it.
CoreResult<std::uint64_t> read_header(int fd) {
    // Any failure to read 8 bytes means this is no project file.
    char magic[8];
    if (auto n = read_at(fd, magic, sizeof magic, 0); !n || *n != sizeof magic) {
        return tl::unexpected(CoreError::decode("File không đúng định dạng Quillet (.quillet)")
                                  .with_cause(CoreErrorCause::NotProjectFile));
    }
    if (std::memcmp(magic, kProjectMagic, sizeof magic) != 0) {
        return tl::unexpected(
            CoreError::decode("Header không hợp lệ — không phải file dự án Quillet")
                .with_cause(CoreErrorCause::NotProjectFile));
    }
    unsigned char length_bytes[8];
    if (auto r = read_exact_at(fd, length_bytes, sizeof length_bytes, 8); !r)
        return tl::unexpected(r.error());
    std::uint64_t length = 0;
    for (int i = 7; i >= 0; --i)
        length = (length << 8) | length_bytes[i];
    if (length == 0 || length > kMaxManifestBytes) {
        return tl::unexpected(CoreError::decode(
            fmt::format("Kích thước manifest dự án không hợp lệ ({} bytes)", length)));
    }
    return length;
}

// Reads and parses the manifest, then checks its version and rate. A file too
// short for the manifest ends early: that is said before allocating room for a
// length that a few bytes of a broken file claim.
CoreResult<ProjectManifest> read_manifest(int fd, std::uint64_t length) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return tl::unexpected(CoreError::io_errno(errno));
    if (static_cast<std::uint64_t>(st.st_size) < kProjectHeaderBytes + length)
        return tl::unexpected(unexpected_end_of_file());
    std::string text(static_cast<std::size_t>(length), '\0');
    if (auto r = read_exact_at(fd, text.data(), text.size(), kProjectHeaderBytes); !r)
        return tl::unexpected(r.error());
    auto parsed = parse_project_manifest(text);
    if (!parsed)
        return tl::unexpected(project_metadata_error(parsed.error()));
    if (parsed->version != kProjectFileVersion) {
        // Versions only ever go up: a later one is a newer program's file.
        return tl::unexpected(
            CoreError::decode(
                fmt::format("Phiên bản file .quillet v{} chưa được hỗ trợ", parsed->version))
                .with_cause(parsed->version > kProjectFileVersion ? CoreErrorCause::NewerVersion
                                                                  : CoreErrorCause::Damaged));
    }
    if (parsed->sample_rate > kMaxProjectSampleRate)
        return tl::unexpected(rate_refused(parsed->sample_rate));
    return std::move(*parsed);
}

// The assets by id. Payloads follow the manifest in entry order. Once their
// offsets are known the entries are independent, so they are read side by side;
// the earliest failing entry decides the error, as reading them one after the
// other would. (An offset that would wrap lies beyond the end of the file.) A
// later entry with the same id replaces an earlier one.
CoreResult<std::unordered_map<std::uint64_t, AssetRef>> read_assets(
    int fd, std::uint64_t payload_start, const std::vector<SavedAssetMeta>& entries_meta,
    const fs::path& path) {
    const std::size_t entries = entries_meta.size();
    std::vector<std::uint64_t> offsets(entries);
    std::uint64_t offset = payload_start;
    for (std::size_t i = 0; i < entries; ++i) {
        offsets[i] = offset;
        offset = base::sat_add(offset, entries_meta[i].byte_len);
    }
    std::vector<CoreResult<AssetRef>> made(entries);
    base::parallel_for_chunks(entries, 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            made[i] = read_asset(fd, offsets[i], entries_meta[i], path);
    });
    for (const auto& asset : made) {
        if (!asset)
            return tl::unexpected(asset.error());
    }
    std::unordered_map<std::uint64_t, AssetRef> assets;
    assets.reserve(entries);
    for (std::size_t i = 0; i < entries; ++i)
        assets.insert_or_assign(entries_meta[i].id, std::move(*made[i]));
    return assets;
}

// The tracks of the saved records, their clips pointing at the assets read.
CoreResult<std::vector<Track>> build_tracks(
    std::vector<SavedTrack>& saved_tracks,
    const std::unordered_map<std::uint64_t, AssetRef>& assets) {
    std::vector<Track> tracks;
    tracks.reserve(saved_tracks.size());
    for (SavedTrack& saved : saved_tracks) {
        Track track;
        track.clips.reserve(saved.clips.size());
        for (SavedClip& c : saved.clips) {
            const auto found = assets.find(c.asset_id);
            if (found == assets.end()) {
                return tl::unexpected(CoreError::decode(fmt::format(
                    "Thiếu dữ liệu media asset #{} cho clip '{}'", c.asset_id, c.name)));
            }
            Clip clip;
            clip.id = c.id;
            clip.name = std::move(c.name);
            clip.asset = found->second;
            clip.timeline_start = c.timeline_start;
            clip.source_offset = c.source_offset;
            clip.length = c.length;
            clip.gain_db = c.gain_db;
            // Edits keep a fade within its clip; a file saved before they did
            // may hold a longer one (a piece left by an earlier cut).
            clip.fade_in_frames = std::min(c.fade_in_frames, c.length);
            clip.fade_out_frames = std::min(c.fade_out_frames, c.length);
            clip.muted = c.muted;
            track.clips.push_back(std::move(clip));
        }
        sort_clips_by_start(track.clips);
        track.volume_automation = std::move(saved.volume_automation);
        std::stable_sort(
            track.volume_automation.begin(), track.volume_automation.end(),
            [](const AutomationPoint& a, const AutomationPoint& b) { return a.frame < b.frame; });
        track.height = std::clamp(saved.height, kMinTrackHeight, kMaxTrackHeight);
        track.id = saved.id;
        track.name = std::move(saved.name);
        track.color = saved.color;
        track.gain_db = saved.gain_db;
        track.pan = saved.pan;
        track.muted = saved.muted;
        track.solo = saved.solo;
        track.armed = saved.armed;
        track.view_mode = saved.view_mode;
        track.fx = std::move(saved.fx);
        track.show_automation = saved.show_automation;
        tracks.push_back(std::move(track));
    }
    return tracks;
}

// The project of a manifest whose tracks were built: saved, clean, at revision 1.
Project assemble_project(ProjectManifest& manifest, std::vector<Track> tracks,
                         const fs::path& path) {
    Project project(manifest.sample_rate);
    project.loop_range = manifest.loop_range;
    project.play_range.reset();
    project.selection.reset();
    project.name = std::move(manifest.name);
    project.tracks = TrackList(std::move(tracks));
    project.markers = std::move(manifest.markers);
    project.master_fx = std::move(manifest.master_fx);
    project.path = path;
    if (manifest.noise_profile) {
        project.noise_profile =
            std::make_shared<const settings::NoiseProfile>(std::move(*manifest.noise_profile));
    }
    project.revision = 1;
    project.master_gain_db = manifest.master_gain_db;
    project.loop_enabled = manifest.loop_enabled;
    project.auto_crossfade = manifest.auto_crossfade;
    project.snap_zero_crossing = manifest.snap_zero_crossing;
    project.dirty = false;
    return project;
}

// What a user is told: that a file is no project file, or is a newer one, was
// said where it was found; any other fault of its content (a bad length, a
// manifest that does not parse, payloads that do not match it, a file cut
// short) is damage. A failing disk or a refused permission keeps its own cause.
CoreError as_damaged(const CoreError& e) {
    const bool content = e.kind() != CoreErrorKind::Io || e.payload() == "unexpected end of file";
    if (content && e.cause() == CoreErrorCause::Unspecified)
        return e.with_cause(CoreErrorCause::Damaged);
    return e;
}

}  // namespace

CoreResult<Project> read_project_file(const fs::path& path) {
    const int raw_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (raw_fd < 0) {
        const CoreError e = CoreError::io_errno(errno);
        return tl::unexpected(e.cause() == CoreErrorCause::Unspecified
                                  ? e.with_cause(CoreErrorCause::Unreadable)
                                  : e);
    }
    FileHandle file(raw_fd);
    const int fd = file.get();

    const auto length = read_header(fd);
    if (!length)
        return tl::unexpected(as_damaged(length.error()));
    auto manifest = read_manifest(fd, *length);
    if (!manifest)
        return tl::unexpected(as_damaged(manifest.error()));
    // Before the records are moved out below.
    const std::uint64_t largest = largest_id(*manifest);

    const auto assets = read_assets(fd, kProjectHeaderBytes + *length, manifest->assets, path);
    if (!assets)
        return tl::unexpected(as_damaged(assets.error()));
    auto tracks = build_tracks(manifest->tracks, *assets);
    if (!tracks)
        return tl::unexpected(as_damaged(tracks.error()));
    sort_markers_by_frame(manifest->markers);

    // Only a read that succeeded touches the shared counter.
    raise_object_id_counter(largest);
    renumber_duplicate_slots(*tracks, manifest->master_fx);
    return assemble_project(*manifest, std::move(*tracks), path);
}

}  // namespace quillet::core

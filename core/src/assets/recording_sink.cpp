/*
 * Records a take as raw 4-byte float samples in a file in the takes folder, or in the temporary
 * folder when that fails, while keeping a per-channel min, max and rms summary for display. create
 * picks the folder, names the file after the rate and channels, and sets up a buffered writer plus
 * a sync handle. append writes whole frames and feeds update_live. begin_sync, wait_for_disk and
 * end_sync split a disk sync so the wait can run apart from the writer. finish flushes, closes the
 * writer and hands the file on as an Asset. The first write, flush or sync error is kept in
 * write_error_, the file is cut to whole frames, and later appends and syncs return that error.
 */
#include "quillet/core/recording_sink.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <mutex>

#include "assets/sample_file_name.hpp"
#include "quillet/base/log.hpp"
#include "quillet/core/data_dir.hpp"
#include "quillet/core/takes_folder.hpp"

namespace quillet::core {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr const char* kLogTarget = "quillet_core::recording";

// A summary with no samples yet: min starts at +inf and max at -inf so the first sample replaces
// both, and there is one empty entry list per channel.
LivePeaks empty_live(std::uint16_t channels) {
    LivePeaks live;
    live.channels = channels;
    live.bucket_min.assign(channels, kInf);
    live.bucket_max.assign(channels, -kInf);
    live.bucket_sum_sq.assign(channels, 0.0f);
    live.entries.assign(channels, {});
    return live;
}

}  // namespace

RecordingSink::RecordingSink(std::string name, TempFile file, BufferedWriter writer,
                             std::uint32_t rate, std::uint16_t channels)
    : temp_file_(std::move(file)),
      writer_(std::move(writer)),
      name_(std::move(name)),
      live_(empty_live(channels)),
      pending_(empty_live(channels)),
      sample_rate_(rate < 8000 ? 8000 : rate),
      channels_(channels) {}

// frames_ is atomic and must be read with load. live_lock_ is not moved, so the new sink starts
// with a lock of its own.
RecordingSink::RecordingSink(RecordingSink&& other) noexcept
    : temp_file_(std::move(other.temp_file_)),
      writer_(std::move(other.writer_)),
      name_(std::move(other.name_)),
      frames_(other.frames_.load()),
      live_(std::move(other.live_)),
      pending_(std::move(other.pending_)),
      sample_rate_(other.sample_rate_),
      channels_(other.channels_),
      write_error_(std::move(other.write_error_)),
      outside_takes_folder_(other.outside_takes_folder_),
      frames_syncing_(other.frames_syncing_),
      file_sync_(std::move(other.file_sync_)) {}

CoreResult<RecordingSink> RecordingSink::create(std::string name, std::uint32_t sample_rate,
                                                std::uint16_t channels) {
    // Zero channels becomes one, so the divisions by channels_ in append, update_live and
    // truncate_to_whole_frames never divide by zero.
    if (channels == 0)
        channels = 1;
    sample_rate = std::max<std::uint32_t>(sample_rate, 8000);
    // The name tells the format of the raw samples: a take left by a run that
    // died is saved as audio at the next start (take_recovery.hpp).
    const std::string suffix = take_file_suffix({sample_rate, channels});
    const TakesFolder folder = choose_takes_folder(user_files_dir());
    auto file = TempFile::create_in(folder.path, suffix.c_str());
    // A take counts as outside the takes folder when the folder was only a fallback, or when the
    // chosen folder refused the file and the temporary folder is used instead.
    bool outside = folder.fallback_reason.has_value();
    if (!file && !folder.fallback_reason) {
        outside = true;
        base::log_warn(kLogTarget,
                       "cannot create a take in {} ({}): this take is in the temporary folder, "
                       "which a boot may empty",
                       folder.path.string(), file.error().display());
        file = TempFile::create(suffix.c_str());
    } else if (folder.fallback_reason) {
        base::log_warn(kLogTarget,
                       "no takes folder ({}): this take is in {}, which a boot may empty",
                       folder.fallback_reason->display(), folder.path.string());
    }
    if (!file)
        return tl::unexpected(file.error());
    auto fd = file->reopen();
    if (!fd)
        return tl::unexpected(fd.error());
    RecordingSink sink(std::move(name), std::move(*file), BufferedWriter(*fd, kWriterCapacity),
                       sample_rate, channels);
    sink.outside_takes_folder_ = outside;
    // Folders not yet synced are passed only for a file inside the takes folder; a take outside it
    // syncs no folder.
    auto file_sync = TakeFileSync::open(
        sink.writer_.fd(), sink.temp_file_.path(),
        outside ? std::vector<std::filesystem::path>{} : folder.unsynced_folders);
    if (!file_sync)
        return tl::unexpected(file_sync.error());
    sink.file_sync_ = std::move(*file_sync);
    return sink;
}

CoreResult<void> RecordingSink::truncate_to_whole_frames() {
    // Whatever was buffered when the disk failed is gone; keep the whole frames
    // that did reach the file so the take's length matches its content.
    const std::uint64_t frame_bytes = std::uint64_t{channels_} * 4;
    const std::uint64_t whole = writer_.bytes_written() / frame_bytes;
    // The count is stored before ftruncate, so even if cutting fails it matches the whole frames
    // that reached the file.
    frames_.store(whole, std::memory_order_seq_cst);
    // With 2 channels a frame is 8 bytes: 100 bytes written gives 12 whole frames, and the file is
    // cut to 96 bytes.
    if (::ftruncate(writer_.fd(), static_cast<off_t>(whole * frame_bytes)) != 0) {
        return tl::unexpected(CoreError::io_errno(errno));
    }
    return {};
}

CoreResult<void> RecordingSink::append(std::span<const float> samples) {
    if (write_error_)
        return tl::unexpected(*write_error_);
    // A span shorter than one frame is ignored. A trailing partial frame is dropped: with 2
    // channels, 7 samples write 3 frames, which is 6 samples.
    if (samples.size() < channels_)
        return {};
    const std::size_t whole_frames = samples.size() / channels_;
    const auto data = samples.first(whole_frames * channels_);
    if (auto r = writer_.write_floats(data); !r) {
        write_error_ = r.error();
        (void)truncate_to_whole_frames();
        return tl::unexpected(*write_error_);
    }
    // Frames and the live summary advance only after the write succeeded, so neither counts
    // samples the file lacks.
    frames_.fetch_add(whole_frames, std::memory_order_seq_cst);
    update_live(data);
    return {};
}

CoreResult<std::uint64_t> RecordingSink::begin_sync() {
    if (write_error_)
        return tl::unexpected(*write_error_);
    if (auto r = writer_.flush(); !r) {
        write_error_ = r.error();
        (void)truncate_to_whole_frames();
        return tl::unexpected(*write_error_);
    }
    // Read after the flush, so every counted frame is in the file. Frames appended later are not
    // part of this sync.
    frames_syncing_ = frames_.load(std::memory_order_acquire);
    return frames_syncing_;
}

CoreResult<void> RecordingSink::wait_for_disk() {
    // Through a handle of its own: the writer may append meanwhile.
    return file_sync_->wait_for_disk();
}

CoreResult<std::uint64_t> RecordingSink::end_sync(CoreResult<void> waited) {
    // On success the count from begin_sync is returned, not the current one, since later frames
    // may not be on disk yet.
    if (waited)
        return frames_syncing_;
    // An error already recorded is left as it is, so the file is not flushed or cut a second time.
    if (!write_error_) {
        // What was appended while the sync waited goes to the file before the
        // error stops the take: it is kept with the rest.
        (void)writer_.flush();
        write_error_ = waited.error();
        (void)truncate_to_whole_frames();
    }
    return tl::unexpected(waited.error());
}

// Runs the three steps one after another on the calling thread.
CoreResult<void> RecordingSink::sync_to_disk() {
    if (auto r = begin_sync(); !r)
        return tl::unexpected(r.error());
    if (auto r = end_sync(wait_for_disk()); !r)
        return tl::unexpected(r.error());
    return {};
}

void RecordingSink::update_live(std::span<const float> data) {
    // Summarised on the writer's side first; published under the lock only when
    // no reader holds it, so a reader that stalls never holds up the take.
    LivePeaks& p = pending_;
    const std::size_t ch = channels_;
    const std::size_t frames = data.size() / ch;
    for (std::size_t f = 0; f < frames; ++f) {
        for (std::size_t c = 0; c < ch; ++c) {
            const float x = data[f * ch + c];
            if (x < p.bucket_min[c])
                p.bucket_min[c] = x;
            if (x > p.bucket_max[c])
                p.bucket_max[c] = x;
            // A non-finite sample must not poison the bucket's rms.
            const float d = std::fabs(x) <= std::numeric_limits<float>::max() ? x : 0.0f;
            p.bucket_sum_sq[c] += d * d;
        }
        // When a bucket fills, each channel gets an entry of min, max and rms, and the bucket
        // restarts. For example, 4 frames of 0.5, -0.5, 0.5, -0.5 give min -0.5, max 0.5 and rms
        // sqrt(1.0/4) = 0.5.
        if (++p.bucket_fill == p.frames_per_bucket) {
            for (std::size_t c = 0; c < ch; ++c) {
                const float lo = p.bucket_min[c];
                const float hi = p.bucket_max[c];
                p.entries[c].push_back(
                    {std::isfinite(lo) ? lo : 0.0f, std::isfinite(hi) ? hi : 0.0f,
                     std::sqrt(p.bucket_sum_sq[c] / static_cast<float>(p.frames_per_bucket))});
                p.bucket_min[c] = kInf;
                p.bucket_max[c] = -kInf;
                p.bucket_sum_sq[c] = 0.0f;
            }
            p.bucket_fill = 0;
        }
    }
    // If a reader holds the lock, finished entries stay in pending_ and are moved on a later call.
    std::unique_lock lock(live_lock_, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    for (std::size_t c = 0; c < ch; ++c) {
        live_.entries[c].insert(live_.entries[c].end(), p.entries[c].begin(), p.entries[c].end());
        p.entries[c].clear();
    }
    // The partial bucket is copied as well, so readers also see the bucket in progress.
    live_.bucket_min = p.bucket_min;
    live_.bucket_max = p.bucket_max;
    live_.bucket_sum_sq = p.bucket_sum_sq;
    live_.bucket_fill = p.bucket_fill;
}

// Callable only on an rvalue, since the writer, name and file are moved out.
RecordingSink::Finished RecordingSink::finish() && {
    if (!write_error_) {
        if (auto r = writer_.flush(); !r) {
            write_error_ = r.error();
            (void)truncate_to_whole_frames();
        }
    }
    // Read after the flush and any truncation, so the count matches the file.
    const std::uint64_t frames = frames_.load(std::memory_order_acquire);
    { BufferedWriter closing(std::move(writer_)); }
    // write_error_ travels with the asset, so the caller gets the frames that were kept and the
    // error that stopped the take.
    Finished done{Asset::from_temp_file(std::move(name_), std::nullopt, sample_rate_, channels_,
                                        frames, std::move(temp_file_)),
                  write_error_};
    return done;
}

}  // namespace quillet::core

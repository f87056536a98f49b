// The sample file of a recording in progress, with live 64-frame summaries for
// drawing the growing take. The recorder's writer appends and, every few
// seconds, syncs the file to the disk; the interface reads the live summaries;
// ending the recording turns the file into an asset. The file is in the takes
// folder (takes_folder.hpp), where a boot leaves it for the next start to
// recover should the run never end in order.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <vector>

#include "quillet/core/asset.hpp"
#include "quillet/core/peak_pyramid.hpp"
#include "quillet/core/take_file_sync.hpp"
#include "quillet/core/temp_file.hpp"

namespace quillet::core {

struct LivePeaks {
    std::vector<float> bucket_min;
    std::vector<float> bucket_max;
    std::vector<float> bucket_sum_sq;
    std::vector<std::vector<PeakEntry>> entries;
    std::uint64_t channels = 0;
    std::uint64_t frames_per_bucket = kPeakBaseFrames;
    std::uint64_t bucket_fill = 0;
};

class RecordingSink {
  public:
    static constexpr std::size_t kWriterCapacity = 64 * 1024;

    // The file goes to the takes folder of the user's files folder; when that
    // cannot be had, to the temporary folder (with a warning in the log), so
    // that the take still records.
    static CoreResult<RecordingSink> create(std::string name, std::uint32_t sample_rate,
                                            std::uint16_t channels);

    RecordingSink(RecordingSink&& other) noexcept;
    RecordingSink& operator=(RecordingSink&&) = delete;

    // Appends whole frames of interleaved samples. After a write error nothing
    // more is appended and the error is returned again; `frames` then counts
    // only the whole frames that reached the file.
    CoreResult<void> append(std::span<const float> samples);

    // A sync in three steps, so that the writer goes on appending while the
    // disk takes its time (a busy disk, a USB stick, a network home can take
    // seconds):
    // - `begin_sync` (the writer's thread) writes out what is buffered and
    //   says how many frames the file then holds: the ones the sync puts on
    //   the disk;
    // - `wait_for_disk` (any one thread, while the writer appends) waits until
    //   the file's data are on the disk, and the first time also its entry in
    //   its folder; `file_sync` waits the same way and outlives the sink;
    // - `end_sync` (the writer's thread) takes the wait's result and says how
    //   many frames are now on the disk: those counted by `begin_sync`, not
    //   the ones appended while it waited. A failed sync is a write failure
    //   (latched as `append`'s) that keeps what was appended while it waited.
    CoreResult<std::uint64_t> begin_sync();
    CoreResult<void> wait_for_disk();
    CoreResult<std::uint64_t> end_sync(CoreResult<void> waited);
    // The three in a row: the frames appended so far outlive a power cut.
    CoreResult<void> sync_to_disk();
    // The take's own handle for `wait_for_disk`, shared with the sink.
    const std::shared_ptr<TakeFileSync>& file_sync() const { return file_sync_; }

    // Flushes and turns the file into an asset (its pyramid built as usual).
    // A latched write error is returned, with the asset of what reached the disk.
    struct Finished {
        CoreResult<AssetRef> asset;
        std::optional<CoreError> write_error;
    };
    Finished finish() &&;

    std::uint64_t frames() const { return frames_.load(std::memory_order_acquire); }
    std::uint32_t sample_rate() const { return sample_rate_; }
    std::uint16_t channels() const { return channels_; }
    const std::string& name() const { return name_; }
    bool has_failed() const { return write_error_.has_value(); }
    // The folder of the take's file, and whether it is the temporary folder
    // the take went to because the takes folder could not hold it.
    std::filesystem::path folder() const { return temp_file_.path().parent_path(); }
    bool outside_takes_folder() const { return outside_takes_folder_; }

    // Read access to the live summaries (takes `live` for reading). The writer
    // never waits for a reader: while one holds the lock, new summaries gather
    // on the writer's side and join at its next append.
    template <class Fn>
    void read_live(Fn&& fn) const {
        std::shared_lock lock(live_lock_);
        fn(live_);
    }

  private:
    RecordingSink(std::string name, TempFile file, BufferedWriter writer, std::uint32_t rate,
                  std::uint16_t channels);
    void update_live(std::span<const float> frames_data);
    CoreResult<void> truncate_to_whole_frames();

    TempFile temp_file_;
    BufferedWriter writer_;
    std::string name_;
    std::atomic<std::uint64_t> frames_{0};
    mutable std::shared_mutex live_lock_;
    LivePeaks live_;
    // The writer's side: the running bucket and the entries not yet published.
    LivePeaks pending_;
    std::uint32_t sample_rate_;
    std::uint16_t channels_;
    std::optional<CoreError> write_error_;
    bool outside_takes_folder_ = false;
    // The frames the sync in progress puts on the disk.
    std::uint64_t frames_syncing_ = 0;
    // Waits for the disk on a handle of its own; one wait at a time.
    std::shared_ptr<TakeFileSync> file_sync_;
};

// The slot the recorder and the interface share: an outer reader-writer lock
// around the optional sink. Lock order: this lock, then the sink's `live`.
struct SharedRecordingSink {
    mutable std::shared_mutex lock;
    std::optional<RecordingSink> sink;
};

}  // namespace quillet::core

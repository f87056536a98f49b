/*
 * Runs the writing side of an import on a dedicated thread. The importing thread passes filled
 * blocks to `hand_over`, which queues them under `mutex_` and returns a recycled empty buffer.
 * `run` takes blocks off the queue one at a time and calls `store` without holding the lock;
 * `store` resamples, checks the length limit, writes the file and feeds the peak builder. `finish`
 * raises `flushing_` so that `run` writes the resampler's tail after the last block, then stops
 * and joins the thread. The first error is kept in `error_`, and every later call reports it.
 */
#include "import/import_block_writer.hpp"

#include <optional>
#include <span>

#include "quillet/base/thread_name.hpp"

namespace quillet::core {
namespace {

// The queue holds at most two blocks; `hand_over` blocks the producer until there is room.
constexpr std::size_t kMaxQueued = 2;

}  // namespace

// `thread_` is the last member, so every other member is constructed before `run` starts on the
// new thread.
ImportBlockWriter::ImportBlockWriter(SampleFileWriter file, unsigned channels,
                                     std::optional<dsp::Resampler> resampler, std::uint32_t rate,
                                     std::uint64_t max_frames,
                                     CoreError (*too_long)(double seconds))
    : file_(std::move(file)),
      peaks_(channels),
      channels_(channels == 0 ? 1 : channels),
      resampler_(std::move(resampler)),
      rate_(rate),
      max_frames_(max_frames),
      too_long_(too_long),
      thread_([this] { run(); }) {}

std::optional<CoreError> ImportBlockWriter::store(std::span<const float> block, bool last) {
    std::span<const float> out = block;
    if (resampler_) {
        // On the final call the resampler only flushes its buffered tail. Without a resampler the
        // empty final block returns early below.
        if (last) {
            resampler_->flush(converted_);
        } else {
            resampler_->process(block, converted_);
        }
        out = converted_;
    }
    if (out.empty())
        return std::nullopt;
    // The length check runs before the write, so the file never holds more than `max_frames`
    // frames. At 48000 Hz, a block that would bring the total to 96000 frames past a limit of
    // 48000 passes `too_long` 2.0 seconds.
    const std::uint64_t frames = frames_ + out.size() / channels_;
    if (frames > max_frames_)
        return too_long_(static_cast<double>(frames) / static_cast<double>(rate_));
    if (auto written = file_.write(out); !written)
        return written.error();
    peaks_.add(out);
    // The total advances only after the write and peak update succeed.
    frames_ = frames;
    return std::nullopt;
}

ImportBlockWriter::~ImportBlockWriter() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        // Queued blocks are dropped, so the thread can return at once without writing them.
        queued_.clear();
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void ImportBlockWriter::run() {
    base::set_current_thread_name("quillet-import");
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return closing_ || flushing_ || !queued_.empty(); });
        // A flush waits until the queue has drained, so the resampler tail always comes after
        // every block.
        if (queued_.empty() && flushing_) {
            // Every block is in: the converter's tail comes last.
            flushing_ = false;
            writing_ = true;
            const bool failed = error_.has_value();
            // The lock is released during the write so that `hand_over` can queue the next block
            // meanwhile. `writing_` tells `finish` that work is still in flight.
            lock.unlock();
            std::optional<CoreError> error;
            if (!failed)
                error = store({}, true);
            lock.lock();
            if (error && !error_)
                error_ = std::move(error);
            writing_ = false;
            changed_.notify_all();
            continue;
        }
        // The thread exits only when `closing_` is set and the queue is empty.
        if (queued_.empty())
            return;
        std::vector<float> block = std::move(queued_.front());
        queued_.pop_front();
        writing_ = true;
        const bool failed = error_.has_value();
        lock.unlock();
        std::optional<CoreError> error;
        if (!failed)
            error = store(block, false);
        // Clearing keeps the capacity, so the buffer goes back to `spare_` for reuse without
        // reallocating.
        block.clear();
        lock.lock();
        if (error && !error_)
            error_ = std::move(error);
        spare_.push_back(std::move(block));
        writing_ = false;
        changed_.notify_all();
    }
}

CoreResult<void> ImportBlockWriter::hand_over(std::vector<float>& block) {
    std::unique_lock lock(mutex_);
    // An error already recorded wakes the caller straight away, even when the queue is full.
    changed_.wait(lock, [&] { return queued_.size() < kMaxQueued || error_; });
    if (error_)
        return tl::unexpected(*error_);
    queued_.push_back(std::move(block));
    if (!spare_.empty()) {
        block = std::move(spare_.back());
        spare_.pop_back();
    } else {
        // With no spare buffer, a new block is reserved at full size. At most three buffers exist
        // in total.
        block = std::vector<float>();
        block.reserve(kBlockFloats);
    }
    lock.unlock();
    changed_.notify_all();
    return {};
}

CoreResult<ImportBlockWriter::Finished> ImportBlockWriter::finish(std::vector<float>& last) {
    if (!last.empty()) {
        if (auto handed = hand_over(last); !handed)
            return tl::unexpected(handed.error());
    }
    {
        std::unique_lock lock(mutex_);
        flushing_ = true;
        changed_.notify_all();
        // `run` clears `flushing_` and `writing_` only once the tail is stored. An error ends the
        // wait early.
        changed_.wait(lock, [&] { return (queued_.empty() && !writing_ && !flushing_) || error_; });
        closing_ = true;
    }
    changed_.notify_all();
    // The join comes before `file_` and `peaks_` are touched, so the writing thread has stopped
    // using them.
    thread_.join();
    if (error_)
        return tl::unexpected(*error_);
    auto file = std::move(file_).finish();
    if (!file)
        return tl::unexpected(file.error());
    return Finished{std::move(*file), std::move(peaks_).finish(), frames_};
}

}  // namespace quillet::core

/*
 * Runs a wrapped encoder on its own thread. write copies each block into a queue, reusing buffers
 * from a spare list, and run pops blocks in order and encodes them outside the lock. One mutex and
 * one condition variable cover the queue, the in-flight flag, the closing flag and the first
 * error. finish drains the queue, joins, then finishes the encoder on the caller's thread.
 */
#include "export/encoder_thread.hpp"

#include "quillet/base/thread_name.hpp"

namespace quillet::core {
namespace {

// Blocks waiting for the encoder: enough to ride out an uneven render, few
// enough that memory stays small (4096-frame blocks: 32 KiB each).
constexpr std::size_t kMaxQueued = 8;

}  // namespace

EncoderThread::EncoderThread(std::unique_ptr<StereoFileEncoder> encoder)
    : encoder_(std::move(encoder)), thread_([this] { run(); }) {}

EncoderThread::~EncoderThread() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        queued_.clear();
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void EncoderThread::run() {
    base::set_current_thread_name("quillet-encode");
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return closing_ || !queued_.empty(); });
        if (queued_.empty())
            return;
        Block block = std::move(queued_.front());
        queued_.pop_front();
        // Marks a block in flight, so finish does not treat an empty queue as done while a block
        // is still being encoded.
        encoding_ = true;
        // After the first failure, blocks are still popped and recycled but not written, so
        // writers waiting for room wake and see the error.
        const bool failed = error_.has_value();
        lock.unlock();
        CoreResult<void> written;
        if (!failed)
            written = encoder_->write(block.left, block.right);
        lock.lock();
        if (!written && !error_)
            error_ = written.error();
        spare_.push_back(std::move(block));
        encoding_ = false;
        changed_.notify_all();
    }
}

CoreResult<void> EncoderThread::write(std::span<const float> left, std::span<const float> right) {
    const std::size_t frames = std::min(left.size(), right.size());
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return queued_.size() < kMaxQueued || error_; });
    if (error_)
        return tl::unexpected(*error_);
    Block block;
    if (!spare_.empty()) {
        block = std::move(spare_.back());
        spare_.pop_back();
    }
    lock.unlock();
    // The copy happens unlocked; a recycled block's vectors keep their capacity, so assign usually
    // needs no allocation.
    block.left.assign(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(frames));
    block.right.assign(right.begin(), right.begin() + static_cast<std::ptrdiff_t>(frames));
    lock.lock();
    queued_.push_back(std::move(block));
    lock.unlock();
    changed_.notify_all();
    return {};
}

CoreResult<void> EncoderThread::finish() {
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return (queued_.empty() && !encoding_) || error_; });
        closing_ = true;
    }
    changed_.notify_all();
    thread_.join();
    if (error_)
        return tl::unexpected(*error_);
    return encoder_->finish();
}

}  // namespace quillet::core

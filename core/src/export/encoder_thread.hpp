// An encoder on a thread of its own, fed through a short queue of rendered
// blocks: the export's thread renders the next blocks while this one encodes,
// so an export takes about as long as the slower of the two instead of their
// sum. The encoder sees exactly the blocks, in exactly the order, it would see
// without the thread, so its output is the same to the byte. Memory stays
// bounded by the queue (a few blocks).
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "quillet/core/stereo_file_encoder.hpp"

namespace quillet::core {

class EncoderThread final : public StereoFileEncoder {
  public:
    explicit EncoderThread(std::unique_ptr<StereoFileEncoder> encoder);
    // Stops the thread (blocks still queued are dropped) and destroys the
    // encoder on the calling thread.
    ~EncoderThread() override;

    // Queues a copy of the block; waits while the queue is full. Returns the
    // error of an earlier block, if one failed.
    CoreResult<void> write(std::span<const float> left, std::span<const float> right) override;
    // Waits for every queued block, then finishes the encoder.
    CoreResult<void> finish() override;

  private:
    struct Block {
        std::vector<float> left;
        std::vector<float> right;
    };
    void run();

    std::unique_ptr<StereoFileEncoder> encoder_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Block> queued_;
    std::vector<Block> spare_;
    bool encoding_ = false;
    bool closing_ = false;
    std::optional<CoreError> error_;
    std::thread thread_;
};

}  // namespace quillet::core

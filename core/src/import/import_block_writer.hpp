// The back half of an import: blocks of decoded samples (interleaved floats,
// the asset's channels) are converted to the project rate when they need it,
// written to the new sample file and summarised into its peak pyramid on a
// thread of their own, while the importing thread decodes the next block. The
// file is written once, in large sequential writes, and never read back: the
// pyramid is built from each block while it is still in cache.
//
// Three blocks circulate at most (one being filled, one queued, one being
// written), so memory stays bounded however long the file is. The writing
// thread touches only this object; the first failed write ends the writing and
// comes back to the importing thread at its next hand-over.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "quillet/core/core_error.hpp"
#include "quillet/core/peak_pyramid.hpp"
#include "quillet/core/temp_file.hpp"
#include "quillet/dsp/resampler.hpp"

namespace quillet::core {

class ImportBlockWriter {
  public:
    // About 1 MiB per block: few, large writes.
    static constexpr std::size_t kBlockFloats = 256 * 1024;

    // `resampler`, when given, converts every block first; past `max_frames`
    // frames of output the writing stops with `too_long(seconds)`.
    ImportBlockWriter(SampleFileWriter file, unsigned channels,
                      std::optional<dsp::Resampler> resampler, std::uint32_t rate,
                      std::uint64_t max_frames, CoreError (*too_long)(double seconds));
    // Stops the writing thread; a file not finished is deleted with this object.
    ~ImportBlockWriter();
    ImportBlockWriter(const ImportBlockWriter&) = delete;
    ImportBlockWriter& operator=(const ImportBlockWriter&) = delete;

    // Queues `block` (whole frames) for writing and gives back an empty block to
    // fill, waiting while two blocks are still queued. Returns the error of an
    // earlier write, if one failed.
    CoreResult<void> hand_over(std::vector<float>& block);

    struct Finished {
        TempFile file;
        PeakPyramid peaks;
        std::uint64_t frames = 0;
    };
    // Writes `last` and the converter's tail, waits for every block, flushes
    // and hands the file over.
    CoreResult<Finished> finish(std::vector<float>& last);

  private:
    void run();
    // On the writing thread: converts, checks the length, writes, summarises.
    std::optional<CoreError> store(std::span<const float> block, bool last);

    SampleFileWriter file_;
    PeakPyramidBuilder peaks_;
    unsigned channels_;
    std::optional<dsp::Resampler> resampler_;
    std::vector<float> converted_;
    std::uint32_t rate_;
    std::uint64_t max_frames_;
    CoreError (*too_long_)(double seconds);
    std::uint64_t frames_ = 0;
    bool flushing_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<float>> queued_;
    std::vector<std::vector<float>> spare_;
    bool closing_ = false;
    bool writing_ = false;
    std::optional<CoreError> error_;
    std::thread thread_;
};

}  // namespace quillet::core

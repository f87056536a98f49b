// The recorder thread "quillet-recorder": drains the input ring through the
// rate converter into the write queue. It runs at the audio threads' priority
// and touches no lock, file or interface state, so a stalled interface or disk
// never delays the draining of the ring; when the write queue is full it stops
// draining and the input ring (a second more than the server keeps for a late
// client) takes up the slack. Its buffers are
// made when it starts; the pass allocates nothing.
#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "quillet/dsp/resampler.hpp"
#include "quillet/engine/recorder.hpp"

namespace quillet::engine {

namespace {

constexpr auto kAcquire = std::memory_order_acquire;
constexpr auto kRelease = std::memory_order_release;
constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr std::size_t kDrainBlock = 4096;
constexpr std::size_t kResamplerChunk = 512;
constexpr auto kIdleSleep = std::chrono::milliseconds(2);

using Clock = std::chrono::steady_clock;

void raise_to(std::atomic<std::uint64_t>& maximum, std::uint64_t value) {
    std::uint64_t seen = maximum.load(kRelaxed);
    while (value > seen && !maximum.compare_exchange_weak(seen, value, kRelaxed)) {
    }
}

// Converted samples waiting for room in the write queue.
class Outbox {
  public:
    explicit Outbox(std::size_t reserve) { samples_.reserve(reserve); }
    std::vector<float>& buffer() { return samples_; }
    bool empty() const { return sent_ == samples_.size(); }
    // Queues as much as fits; true when everything went.
    bool send(SpscRing<float>::Producer& queue) {
        const std::span<const float> rest(samples_.data() + sent_, samples_.size() - sent_);
        sent_ += queue.push_slice(rest);
        if (!empty())
            return false;
        samples_.clear();
        sent_ = 0;
        return true;
    }

  private:
    std::vector<float> samples_;
    std::size_t sent_ = 0;
};

}  // namespace

void recorder_thread_main(RecorderThreadState state) {
    RecorderShared& shared = *state.shared;
    const std::size_t c = state.channels;
    const std::uint32_t target = std::max<std::uint32_t>(state.project_rate, 8000);
    std::optional<dsp::Resampler> resampler;
    if (state.device_rate != target)
        resampler.emplace(c, state.device_rate, target, kResamplerChunk,
                          dsp::ResamplerMode::Realtime);
    std::vector<float> input;
    input.reserve(kDrainBlock);
    // Conversion to a higher rate makes more samples than it takes.
    const double ratio =
        static_cast<double>(target) / std::max<std::uint32_t>(state.device_rate, 1);
    Outbox out(static_cast<std::size_t>(kDrainBlock * std::max(1.0, ratio) * 2 + 4096));
    std::vector<float> converted;
    converted.reserve(out.buffer().capacity());

    auto last_look = Clock::now();
    const auto look_at_ring = [&] {
        const auto now = Clock::now();
        raise_to(
            shared.longest_drain_gap_ns,
            static_cast<std::uint64_t>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(now - last_look).count()));
        last_look = now;
    };

    for (;;) {
        // What the queue had no room for goes first; until it has gone the ring
        // is left alone (it holds a second more than the server's backlog).
        if (!out.empty() && !out.send(state.write_queue)) {
            std::this_thread::sleep_for(kIdleSleep);
            continue;
        }
        if (const std::uint32_t stall = shared.simulated_recorder_stall_ms.exchange(0, kRelaxed))
            std::this_thread::sleep_for(std::chrono::milliseconds(stall));
        look_at_ring();
        while (input.size() < kDrainBlock) {
            auto pieces = state.ring.read_available(kDrainBlock - input.size());
            if (pieces.size() == 0)
                break;
            input.insert(input.end(), pieces.first.begin(), pieces.first.end());
            input.insert(input.end(), pieces.second.begin(), pieces.second.end());
            state.ring.consume(pieces.size());
        }
        const std::size_t f = input.size() / c * c;
        if (f > 0) {
            const std::span<const float> block(input.data(), f);
            std::vector<float>& buffer = out.buffer();
            if (resampler) {
                resampler->process(block, converted);
                buffer.insert(buffer.end(), converted.begin(), converted.end());
            } else {
                buffer.insert(buffer.end(), block.begin(), block.end());
            }
            input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(f));
            out.send(state.write_queue);
            continue;
        }
        // The stop is looked at only once the ring is empty, and the stream
        // stopped before the flag was set: everything captured is queued.
        if (shared.stop_flag.load(kAcquire))
            break;
        std::this_thread::sleep_for(kIdleSleep);
    }
    if (resampler) {
        resampler->flush(converted);
        out.buffer().insert(out.buffer().end(), converted.begin(), converted.end());
    }
    while (!out.send(state.write_queue))
        std::this_thread::sleep_for(kIdleSleep);
    shared.capture_done.store(true, kRelease);
}

}  // namespace quillet::engine

// One hosted plug-in for one insert slot of a track or of the master bus.
//
// Live instances are shared through the registry and run on the mixer thread;
// offline renders own theirs directly for the length of one render. The
// instance's `lock` serialises everything that touches the plug-in's audio path:
// processing, rate changes, state restoration, preset selection, reset and
// destruction. The mixer only ever tries the lock: when another thread holds it
// the block passes through unprocessed rather than waiting.
#pragma once

#include <tl/expected.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillet/au/au_error.hpp"
#include "quillet/native/au_host.hpp"
#include "quillet/settings/au_plugin_slot.hpp"

namespace quillet::au {

// Frames handed to one native render call; longer blocks are split.
inline constexpr std::uint32_t kAuMaxFramesPerRender = 2048;
inline constexpr std::uint32_t kAuMinSampleRate = 8000;

struct AuPreset {
    std::string name;
    std::int32_t number = 0;

    bool operator==(const AuPreset&) const = default;
};

class AuInstance {
  public:
    // Instantiates the slot's plug-in at `sample_rate` (raised to 8000 Hz when
    // lower): the one its saved state names by URI when installed, else the one
    // with the slot's codes. Reads its presets and latency, applies the slot's saved state when
    // it decodes (a state that does not is ignored) and records the slot's
    // revision. Blocks for as long as creation takes (up to the host's time-out):
    // never call it on the mixer thread.
    static tl::expected<std::unique_ptr<AuInstance>, AuError> create(
        const settings::AuPluginSlot& slot, std::uint32_t sample_rate);

    AuInstance(const AuInstance&) = delete;
    AuInstance& operator=(const AuInstance&) = delete;
    // Destroys the plug-in under the lock and reports render failures not yet
    // reported.
    ~AuInstance();

    // Processes the first min(left, right) frames in place and returns the
    // render status (0 = success). Real-time safe: never waits, allocates or logs.
    // The block passes through unprocessed while the instance is busy elsewhere
    // and, for a live instance, while it is configured for another rate (the
    // registry's loader switches it). An offline instance switches its rate here.
    std::int32_t process(std::span<float> left, std::span<float> right,
                         std::uint32_t sample_rate) noexcept;

    // Applies the slot's saved state when its revision is new to the instance; a
    // text that does not decode or is refused still counts as applied.
    void sync_state(const settings::AuPluginSlot& slot);
    // Reconfigures the plug-in for `sample_rate` keeping its state. False leaves
    // it without render resources (its blocks pass through) until a later call
    // succeeds. Blocks: never on the mixer thread.
    bool apply_sample_rate(std::uint32_t sample_rate);
    // Clears tails and delay lines. Blocks: never on the mixer thread.
    void reset();
    // Makes a factory preset current under the lock, so it never overlaps a
    // render; false for an unknown number.
    bool select_preset(std::int32_t number);
    // Opens or raises the editor; a title holding a NUL byte becomes "LV2".
    void open_window(std::string_view title);
    // Destroys the plug-in now (offline renders at their end); later calls do
    // nothing and processing passes audio through.
    void destroy();

    // The slot's plug-in is this instance's plug-in.
    bool matches(const settings::AuPluginSlot& slot) const noexcept;
    // sample_rate x latency_secs, rounded; a negative or undefined latency is 0.
    std::uint64_t latency_frames(std::uint32_t sample_rate) const noexcept;
    // True while a failed rate change has left the plug-in without render resources.
    bool needs_reconfiguration() const noexcept;
    // Logs one warning per run of failing blocks since the last report. Called
    // off the mixer thread (the registry's housekeeper, the destructor).
    void report_render_failures();
    // True once for each run of processed blocks whose output was not finite
    // (the host muted them); the next call is false until the output has been
    // finite again and then fails anew. Real-time safe.
    bool take_output_fault_report() noexcept;
    // The id of the slot the instance was made for.
    std::uint64_t slot_id() const noexcept { return slot_id_; }

    // The unit's factory presets in its order, read once at creation.
    std::vector<AuPreset> presets;
    // The host handle; null once destroyed. Guarded by `lock` for processing,
    // rate changes, state restoration, reset and destruction.
    QuilletAuInstance* handle = nullptr;
    std::mutex lock;
    // The slot revision last applied. Written under `lock`; atomic so that the
    // common "nothing new" check takes no lock (a held lock makes the mixer
    // pass a block through).
    std::atomic<std::uint64_t> applied_revision{0};
    // The rate the plug-in runs at, at least 8000 Hz. Written under `lock`;
    // atomic for the same reason.
    std::atomic<std::uint32_t> sample_rate{0};
    // The plug-in's latency, read at creation and after every rate change; read
    // without the lock.
    std::atomic<double> latency_secs{0.0};

  private:
    friend class AuRegistry;
    AuInstance() = default;

    std::uint64_t slot_id_ = 0;
    std::uint32_t type_ = 0;
    std::uint32_t subtype_ = 0;
    std::uint32_t manufacturer_ = 0;
    // Owned by the registry: rate changes are left to its loader thread.
    bool shared_ = false;
    // Set when a rate change failed; cleared by the next one that succeeds.
    std::atomic<bool> needs_reconfiguration_{false};

    // Render failures, written by process() and read by report_render_failures().
    std::atomic<bool> failing_{false};
    std::atomic<std::int32_t> last_failure_status_{0};
    std::atomic<std::uint64_t> failure_runs_{0};
    std::uint64_t reported_failure_runs_ = 0;  // touched by the reporting thread only
    std::mutex report_lock_;

    // Non-finite output, written by process(): whether the last block had it,
    // and whether a new run of such blocks awaits take_output_fault_report().
    std::atomic<bool> output_faulty_{false};
    std::atomic<bool> output_fault_unreported_{false};
};

}  // namespace quillet::au

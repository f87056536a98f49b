// The object behind an instance handle: what every hosted unit shares whatever
// its plug-in format (chunking, scratch buffers, dry pass-through on failure,
// muting of a block with non-finite output, the flags, the parameter values the
// interface thread writes), and the backend interface a plug-in format
// implements underneath it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quillet/native/au_host.hpp"

namespace quillet::native {

inline constexpr std::uint32_t kMinRenderFrames = 256;
inline constexpr std::uint32_t kMaxRenderFrames = 8192;
inline constexpr double kMinSampleRate = 8000.0;
inline constexpr double kFallbackSampleRate = 48000.0;

// A labelled value of a parameter.
struct ParameterChoice {
    std::string label;
    float value = 0.0f;
};

// One control of the unit. The interface thread stores `value`; the backend
// copies every value into the plug-in's port once per rendered chunk, so a
// change never tears a chunk.
struct Parameter {
    std::string name;
    std::string symbol;
    // A bound that is not finite is open. Atomic: a plug-in whose range follows
    // the sample rate has it rescaled at a rate change while an editor reads it.
    std::atomic<float> min_value{0.0f};
    std::atomic<float> max_value{1.0f};
    std::atomic<float> default_value{0.0f};
    // QUILLET_AU_PARAMETER_* flags: how an editor presents the control.
    std::uint32_t flags = 0;
    // By value, ascending.
    std::vector<ParameterChoice> choices;
    std::atomic<float> value{0.0f};

    // Clamps into the range; a bound that is not finite does not clamp.
    float clamp(float v) const noexcept;
};

// Fixed once the unit is created; values change, the list never does.
class ParameterList {
  public:
    ParameterList() = default;
    explicit ParameterList(std::size_t count) : items_(new Parameter[count]), count_(count) {}
    std::size_t size() const noexcept { return count_; }
    Parameter& operator[](std::size_t i) noexcept { return items_[i]; }
    const Parameter& operator[](std::size_t i) const noexcept { return items_[i]; }
    Parameter* find_symbol(std::string_view symbol) noexcept;

  private:
    std::unique_ptr<Parameter[]> items_;
    std::size_t count_ = 0;
};

// The scratch buffers a backend renders between: `frames` samples each, owned by
// the instance and fixed for its life.
struct ScratchBuffers {
    float* in[2] = {nullptr, nullptr};
    float* out[2] = {nullptr, nullptr};
    std::uint32_t frames = 0;
};

struct PresetInfo {
    std::int32_t number = 0;
    std::string name;
};

class UnitBackend {
  public:
    virtual ~UnitBackend() = default;

    // 1 or 2. A unit with one input receives (left + right) / 2; a unit with one
    // output has it written to both sides.
    virtual unsigned input_channels() const noexcept = 0;
    virtual unsigned output_channels() const noexcept = 0;

    // Runs `frames` (at most the scratch size) from the scratch inputs into the
    // scratch outputs. Real-time: no lock, no allocation. 0 or a failure status.
    virtual std::int32_t render(std::uint32_t frames) noexcept = 0;

    virtual void reset() = 0;
    // Reconfigures at a new rate keeping the state; false leaves the unit without
    // render resources.
    virtual bool reconfigure(double sample_rate) = 0;
    virtual bool has_render_resources() const noexcept = 0;
    virtual double latency_secs() const noexcept = 0;

    // nullopt: failure; an empty vector: the unit has no state.
    virtual std::optional<std::vector<std::uint8_t>> save_state() = 0;
    virtual bool restore_state(std::span<const std::uint8_t> bytes) = 0;

    virtual std::vector<PresetInfo> presets() const = 0;
    virtual bool select_preset(std::int32_t number) = 0;

    // Drops the plug-in itself; the parameter list stays readable.
    virtual void release() noexcept = 0;
};

}  // namespace quillet::native

struct QuilletAuInstance {
    QuilletAuInstance(std::uint32_t max_frames, double sample_rate);
    ~QuilletAuInstance();

    // References: the caller's (from creation until destroy) and the open-editor
    // list's while the editor is open. The object is freed with the last one.
    std::atomic<std::uint32_t> refs{1};

    const std::uint32_t max_frames;
    double sample_rate;
    double sample_time = 0.0;
    std::vector<float> scratch;
    quillet::native::ScratchBuffers buffers;
    quillet::native::ParameterList parameters;
    std::unique_ptr<quillet::native::UnitBackend> backend;

    std::atomic<bool> state_dirty{false};
    std::atomic<bool> window_open{false};
    std::atomic<bool> destroyed{false};
    // Set by process() when a block's output held a sample that is not finite
    // (the block was muted); read and cleared by quillet_au_take_output_fault.
    std::atomic<bool> output_fault{false};

    void retain() noexcept { refs.fetch_add(1, std::memory_order_relaxed); }
    void release() noexcept;
    std::int32_t process(float* left, float* right, std::uint32_t frames) noexcept;

  private:
    // Silences the first `frames` frames and sets output_fault.
    void mute(float* left, float* right, std::uint32_t frames) noexcept;
};

namespace quillet::native {

// Builds the instance shell: scratch buffers of max_frames (clamped) samples. The
// caller then installs the parameters and the backend. Throws std::bad_alloc.
std::unique_ptr<QuilletAuInstance> make_instance_shell(std::uint32_t max_frames,
                                                       double sample_rate);

std::uint32_t clamp_max_frames(std::uint32_t requested) noexcept;
double effective_sample_rate(double requested) noexcept;

}  // namespace quillet::native

// An LV2 plug-in hosted behind an instance handle.
//
// A plug-in with two main audio inputs or outputs runs as one instance; a
// 1-in/1-out plug-in runs as two identical instances, one per channel, so that a
// mono effect keeps a stereo track stereo (state and presets go to both).
//
// Threads: render() runs on the mixer thread and touches only the scratch
// buffers, the port values and the plug-in's run(). Everything else takes the
// unit's lifecycle mutex, which render() never takes: LV2 forbids instantiation
// functions and state save/restore to overlap on one instance, and the callers'
// instance lock already keeps restore, reset and reconfiguration away from run().
#pragma once

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "au_host/hosted_unit.hpp"
#include "au_host/lv2/lv2_instantiation.hpp"
#include "au_host/lv2/lv2_world.hpp"
#include "quillet/native/au_state_document.hpp"

namespace quillet::native::lv2 {

class Lv2Unit final : public UnitBackend {
  public:
    // Instantiates the plug-in of `entry`, one of `catalogue`'s, into `shell`
    // (parameters and backend installed); the unit keeps the catalogue alive.
    // Returns false with `error` set (and `timed_out` when instantiation did
    // not finish in time); the shell is then discarded by the caller.
    static bool create_into(QuilletAuInstance& shell, std::shared_ptr<Lv2Catalogue> catalogue,
                            const PluginEntry& entry, std::string& error, bool& timed_out);

    ~Lv2Unit() override;

    unsigned input_channels() const noexcept override { return input_channels_; }
    unsigned output_channels() const noexcept override { return output_channels_; }
    std::int32_t render(std::uint32_t frames) noexcept override;
    void reset() override;
    bool reconfigure(double sample_rate) override;
    bool has_render_resources() const noexcept override;
    double latency_secs() const noexcept override;
    std::optional<std::vector<std::uint8_t>> save_state() override;
    bool restore_state(std::span<const std::uint8_t> bytes) override;
    std::vector<PresetInfo> presets() const override;
    bool select_preset(std::int32_t number) override;
    void release() noexcept override;

  private:
    Lv2Unit(std::shared_ptr<Lv2Catalogue> catalogue, const PluginEntry& entry,
            const std::vector<PresetEntry>& presets, ParameterList& parameters,
            const ScratchBuffers& buffers);

    // Instantiates at `sample_rate` on the helper thread (no lock held while
    // waiting), then connects, activates and measures the latency. On failure
    // the unit has no render resources and `error` says why; `timed_out` is set
    // when instantiation did not finish in time.
    bool bring_up(double sample_rate, std::string& error, bool* timed_out = nullptr);
    void connect_and_activate_locked();
    void measure_latency_locked(double sample_rate);
    void shut_down_locked() noexcept;
    // Sets every parameter's range and default for `sample_rate` (a range given
    // as fractions of the rate is scaled by it) and the bounds the values are
    // held to on their way into the ports. Only while nothing renders.
    void apply_port_ranges(double sample_rate) noexcept;
    // Copies the parameter values into the ports, each held inside its port's
    // declared range at the current rate.
    void copy_parameters_to_ports() noexcept;
    std::vector<AuStateProperty> save_properties_locked(bool& ok);
    void restore_properties_locked(const std::vector<AuStateProperty>& properties);

    // The scan the entry and presets belong to, kept alive for them.
    const std::shared_ptr<Lv2Catalogue> catalogue_;
    const PluginEntry& entry_;
    const std::vector<PresetEntry>& presets_;
    ParameterList& parameters_;
    ScratchBuffers buffers_;
    unsigned instance_count_ = 1;
    unsigned input_channels_ = 2;
    unsigned output_channels_ = 2;

    std::shared_ptr<Lv2Library> library_;
    const LV2_Descriptor* descriptor_ = nullptr;
    const LV2_State_Interface* state_interface_ = nullptr;
    std::shared_ptr<HostFeatures> features_;

    std::mutex lifecycle_;
    std::array<LV2_Handle, 2> handles_{};
    // Instances that are instantiated and active; 0 means no render resources.
    std::atomic<unsigned> live_{0};
    std::atomic<double> latency_secs_{0.0};
    // Plug-in state kept across a failed reconfiguration, restored by the next
    // successful one.
    std::vector<AuStateProperty> carried_properties_;

    std::vector<float> control_in_;                  // by port index
    std::array<std::vector<float>, 2> control_out_;  // by port index, per instance
    std::vector<std::uint32_t> parameter_ports_;     // parameter -> port index
    // Per parameter, the port's range at the current rate (open bounds are
    // infinite). Written by apply_port_ranges while nothing renders.
    std::vector<float> port_min_;
    std::vector<float> port_max_;
    std::vector<float> silence_;
    std::vector<float> discard_;
};

}  // namespace quillet::native::lv2

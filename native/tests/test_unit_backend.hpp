// A scripted backend for the parts of the host that no real plug-in can be made
// to show on demand: a render failure in a chosen chunk, exact render sizes,
// state bytes of our choosing.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "au_host/hosted_unit.hpp"

namespace quillet::native::testing {

struct TestUnitScript {
    unsigned inputs = 2;
    unsigned outputs = 2;
    float gain = 2.0f;
    int fail_on_call = -1;  // 0-based render call that returns `fail_status`
    std::int32_t fail_status = -50;
    bool spew_nan = false;
    bool has_state = true;
    double latency = 0.0;
    std::vector<std::uint32_t> render_sizes;  // filled by the backend
};

class TestUnit final : public UnitBackend {
  public:
    TestUnit(TestUnitScript& script, const ScratchBuffers& buffers)
        : script_(script), buffers_(buffers) {}

    unsigned input_channels() const noexcept override { return script_.inputs; }
    unsigned output_channels() const noexcept override { return script_.outputs; }
    std::int32_t render(std::uint32_t frames) noexcept override {
        const int call = static_cast<int>(script_.render_sizes.size());
        script_.render_sizes.push_back(frames);
        if (call == script_.fail_on_call)
            return script_.fail_status;
        for (unsigned c = 0; c < script_.outputs; ++c) {
            const float* in = buffers_.in[std::min(c, script_.inputs - 1)];
            for (std::uint32_t i = 0; i < frames; ++i) {
                buffers_.out[c][i] = script_.spew_nan && i % 2 ? NAN : in[i] * script_.gain;
            }
        }
        return 0;
    }
    void reset() override {}
    bool reconfigure(double) override { return true; }
    bool has_render_resources() const noexcept override { return true; }
    double latency_secs() const noexcept override { return script_.latency; }
    std::optional<std::vector<std::uint8_t>> save_state() override {
        if (!script_.has_state)
            return std::vector<std::uint8_t>{};
        return state_;
    }
    bool restore_state(std::span<const std::uint8_t> bytes) override {
        if (bytes.size() < 2 || bytes[0] != 'O' || bytes[1] != 'K')
            return false;
        state_.assign(bytes.begin(), bytes.end());
        return true;
    }
    std::vector<PresetInfo> presets() const override { return {{0, "Preset"}, {7, "Seven"}}; }
    bool select_preset(std::int32_t number) override { return number == 0 || number == 7; }
    void release() noexcept override {}

  private:
    TestUnitScript& script_;
    ScratchBuffers buffers_;
    std::vector<std::uint8_t> state_{'O', 'K'};
};

// A handle whose unit follows `script`; destroy it with quillet_au_destroy.
inline QuilletAuInstance* create_test_unit(TestUnitScript& script, std::uint32_t max_frames,
                                           double rate = 48000.0) {
    auto shell = make_instance_shell(max_frames, rate);
    shell->backend = std::make_unique<TestUnit>(script, shell->buffers);
    return shell.release();
}

}  // namespace quillet::native::testing

// The real device layer behind a host that a test changes in part: every call
// goes to the real one unless a subclass overrides it.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "quillet/engine/audio_device.hpp"

namespace quillet::ui::testing {

class ForwardingAudioHost : public engine::AudioHost {
  public:
    explicit ForwardingAudioHost(std::shared_ptr<engine::AudioHost> real)
        : real_(std::move(real)) {}

    engine::DeviceResult<std::vector<engine::AudioDeviceInfo>> list_devices(
        engine::DeviceDirection direction) override {
        return real_->list_devices(direction);
    }
    engine::DeviceResult<engine::AudioDeviceInfo> default_device(
        engine::DeviceDirection direction) override {
        return real_->default_device(direction);
    }
    engine::DeviceResult<std::unique_ptr<engine::AudioStream>> open_output_stream(
        const engine::StreamRequest& request,
        std::unique_ptr<engine::OutputStreamCallbacks> callbacks) override {
        return real_->open_output_stream(request, std::move(callbacks));
    }
    engine::DeviceResult<std::unique_ptr<engine::AudioStream>> open_input_stream(
        const engine::StreamRequest& request,
        std::unique_ptr<engine::InputStreamCallbacks> callbacks) override {
        return real_->open_input_stream(request, std::move(callbacks));
    }

  private:
    std::shared_ptr<engine::AudioHost> real_;
};

}  // namespace quillet::ui::testing

// The real device layer with one output device that will not open: listing,
// defaults and every other stream go to the sound server; opening the refused
// device fails the way a busy or broken device does, before any callback runs.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "forwarding_audio_host.hpp"
#include "quillet/engine/audio_device.hpp"

namespace quillet::ui::testing {

class RefusingAudioHost final : public ForwardingAudioHost {
  public:
    // `refused_id` is the server's name of the device (`AudioDeviceInfo::id`).
    RefusingAudioHost(std::shared_ptr<engine::AudioHost> real, std::string refused_id,
                      std::string error_text)
        : ForwardingAudioHost(std::move(real)),
          refused_(std::move(refused_id)),
          error_(std::move(error_text)) {}

    engine::DeviceResult<std::unique_ptr<engine::AudioStream>> open_output_stream(
        const engine::StreamRequest& request,
        std::unique_ptr<engine::OutputStreamCallbacks> callbacks) override {
        if (request.device_id == refused_) {
            ++refusals;
            return tl::unexpected(engine::DeviceError{error_});
        }
        return ForwardingAudioHost::open_output_stream(request, std::move(callbacks));
    }

    int refusals = 0;

  private:
    std::string refused_;
    std::string error_;
};

}  // namespace quillet::ui::testing

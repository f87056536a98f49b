// The Audio Devices dialog: what it shows of the audio system, what it asks
// the application to do, and the recording channel chips as a plain list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "quillet/engine/recorder.hpp"
#include "quillet/ui/app/preferences.hpp"
#include "quillet/ui/theme/theme.hpp"

namespace quillet::ui {

// The audio system as the dialog shows it, copied by the application each frame.
struct AudioStateView {
    bool engine_running = false;
    std::uint32_t device_rate = 48000;
    std::optional<std::string> output_device_name;
    bool follow_default = true;
    std::optional<std::string> audio_error;
    std::optional<std::string> input_device_name;
    engine::InputChannelMode channel_mode = engine::InputChannelMode::Default;
    std::uint16_t channel_index = 0;
};

// The status group's colours: its frame turns red and its dot too while the
// last device operation failed; the dot is faint while no engine runs.
struct DeviceStatusLook {
    gui::Color stroke;
    gui::Color dot;
};
DeviceStatusLook device_status_look(const AudioStateView& audio, const ThemePalette& palette);

// What the dialog's body asks of the application.
struct DeviceRequest {
    struct RefreshDialogLists {};
    struct PlayTestSound {};
    // None: follow the system default.
    struct SelectOutput {
        std::optional<std::string> name;
    };
    struct SelectInput {
        std::string name;
    };
    struct SelectChannels {
        engine::InputChannelMode mode = engine::InputChannelMode::Default;
        std::uint16_t index = 0;
    };
    std::variant<RefreshDialogLists, PlayTestSound, SelectOutput, SelectInput, SelectChannels> kind;
};

// One recording channel chip: its text, and the mode with its channel index.
struct InputChannelChip {
    std::string text;
    engine::InputChannelMode mode = engine::InputChannelMode::Default;
    std::uint16_t index = 0;
};
// "Auto", then "Mono In k" for k = 1..n, then "Stereo a–a+1" for each pair
// within n, with n = 1 for 0 channels, else min(channels, 8).
std::vector<InputChannelChip> input_channel_chips(std::uint16_t channels);
// "Input: Mono · Input 2", "Input: Stereo · Input 1–2"; none for Auto.
std::optional<std::string> input_channel_status(const InputChannelChip& chip, Language language);

}  // namespace quillet::ui

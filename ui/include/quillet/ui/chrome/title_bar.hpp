// The title row's buttons: Undo and Redo at the left; the inspector toggle, the
// theme switch, the device quick-switch with its menu, "+ AU" and the update
// button at the right. A click stores one command in the frame's slot, which
// runs right after the title is drawn.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "quillet/engine/audio_device.hpp"
#include "quillet/ui/app/command.hpp"
#include "quillet/ui/app/preferences.hpp"
#include "quillet/ui/theme/theme.hpp"

namespace quillet::gui {
class Ui;
}  // namespace quillet::gui

namespace quillet::ui {

// The device group's label: the output device's name, or "Audio"; a name of
// more than 16 Unicode scalar values is cut to 15 and "…".
std::string device_label(const std::optional<std::string>& output_device_name);

// What the output device menu shows.
struct DeviceMenuState {
    Language language = Language::English;
    std::vector<engine::AudioDeviceInfo> outputs;
    std::vector<engine::AudioDeviceInfo> inputs;
    std::optional<std::string> output_device_name;
    std::optional<std::string> input_device_name;
    bool follow_default = true;
};
// The device menu's contents: settings, test sound and refresh, the outputs
// (the system default first) and the inputs. A choice stores its command in
// `slot` (and closes the menu, except test sound and refresh).
void output_device_menu(gui::Ui& menu, const ThemePalette& palette, const DeviceMenuState& state,
                        std::optional<Command>& slot);

}  // namespace quillet::ui

// The menu bar's contents: the state the menus show, the build through the
// native glue's menu functions, and the ids that tie items to commands.
//
// The frame derives a `NativeMenuState` from the application record at its end
// and rebuilds the menus only when that state differs from the one they were
// built from. Picked items arrive as ids in the glue's queue; the next frame
// takes them and runs their commands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillet/gui/gui.hpp"
#include "quillet/ui/app/command.hpp"
#include "quillet/ui/app/preferences.hpp"

namespace quillet::ui {

// The window whose frame loop the menu callback wakes (the latest one set).
void set_menu_repaint_handle(gui::RepaintHandle handle);

// What the menus show; two states are equal when every field is.
struct NativeMenuState {
    Language language = Language::Vietnamese;
    KeymapPreset keymap = KeymapPreset::Quillet;
    // Copies of the listed devices' names: a change of a device's rate alone
    // does not rebuild the menus.
    std::vector<std::string> output_device_names;
    std::vector<std::string> input_device_names;
    std::optional<std::string> selected_output_name;
    std::optional<std::string> selected_input_name;
    std::uint64_t marker_count = 0;
    bool can_undo = false;
    bool can_redo = false;
    // A selection whose start lies before its end.
    bool has_selection = false;
    bool has_tracks = false;
    bool has_noise_profile = false;
    bool inspector_shown = false;
    bool auto_scroll = false;
    bool smart_snap = false;
    bool auto_crossfade = false;
    bool snap_zero_crossing = false;
    bool dark_mode = false;
    // A text field holds the keyboard focus: the editing keys are left to it.
    bool text_input_focused = false;
    bool follow_system_output = false;
    bool mono_monitor = false;
    friend bool operator==(const NativeMenuState&, const NativeMenuState&) = default;
};

// Builds the whole menu bar for the state and installs it.
void build_native_menu(const NativeMenuState& state);

// Item ids: one hundred per menu, in command order within each; device choices
// are 700 + index and 800 + index. 0 is never an item id.
std::uint32_t menu_item_id(const Command& command);

// The title without its NUL bytes, NUL-terminated for the glue.
std::string menu_c_string(std::string_view text);

// Device items exist for the first this many devices of each list.
inline constexpr std::size_t kMaxMenuDevices = 64;

}  // namespace quillet::ui

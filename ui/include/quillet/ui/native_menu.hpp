// The menu row's side of the frame: the queue of chosen menu items, the state
// the menus are built from, and the repaint handle the menu callback uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quillet/ui/gui/gui.hpp"
#include "quillet/ui/preferences.hpp"

namespace quillet::ui {

// Queues a chosen menu item (id 0 is no item) and wakes the frame loop. Called
// on the interface thread by the menu row; any thread may call it.
void push_menu_action(std::uint32_t id);
// Every queued id in the order chosen; the queue is left empty. The queue's
// lock is released before the caller runs anything.
std::vector<std::uint32_t> take_menu_actions();
// The window whose frame loop the menu callback wakes (the latest one set).
void set_menu_repaint_handle(gui::RepaintHandle handle);

// What the menus show; the menus are rebuilt only when it changes.
struct NativeMenuState {
    Language language = Language::Vietnamese;
    KeymapPreset keymap = KeymapPreset::Quillet;
    bool can_undo = false;
    bool can_redo = false;
    bool selection_valid = false;
    bool has_tracks = false;
    bool has_noise_profile = false;
    std::size_t marker_count = 0;
    Theme theme = Theme::Light;
    bool text_focus = false;
    bool inspector_shown = false;
    bool auto_scroll = false;
    bool magnetic_snap = false;
    bool auto_crossfade = false;
    bool zero_crossing_snap = false;
    bool follows_default_output = false;
    std::string output_device;
    std::string input_device;
    std::vector<std::string> output_devices;
    std::vector<std::string> input_devices;
    bool mono_monitor = false;
    friend bool operator==(const NativeMenuState&, const NativeMenuState&) = default;
};

// Builds the menus from the state.
void build_native_menu(const NativeMenuState& state);

}  // namespace quillet::ui

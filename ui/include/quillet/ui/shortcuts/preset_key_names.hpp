// The keys the interface's texts name where the keymap presets differ: the
// quick tour's chips and bodies, the quick setup's shortcut pairs, the Edit
// menu's trim items, the loop button's tooltip and the empty timeline's hint.
// Under its preset's shortcuts and menu keys each key does what the text
// beside it says; a key that does the same in every preset is written in its
// text. Keys are in their designed form ("⌥M / ⌥S"); `linux_key_text` shows
// them in Linux form.
#pragma once

#include <string_view>

#include "quillet/ui/app/preferences.hpp"

namespace quillet::ui {

struct PresetKeyNames {
    // Splits the clip at the playhead: the preset's own split key.
    std::string_view split;
    // Splits as well, the one the empty timeline's hint names: a single letter
    // where the preset has one.
    std::string_view hint_split;
    // Toggles the magnetic snap.
    std::string_view snap;
    // Turns the loop on or off.
    std::string_view loop;
    std::string_view mute_solo;
    // Exports the WAV 24-bit mixdown.
    std::string_view export_wav24;
    // Trim the clip under the playhead without closing the gap, as the Edit
    // menu's trim items do.
    std::string_view trim_start;
    std::string_view trim_end;
    // Mark the selection's start and end ("I/O"); empty when the preset has no
    // such keys.
    std::string_view mark_in_out;
};

const PresetKeyNames& preset_key_names(KeymapPreset preset);

}  // namespace quillet::ui

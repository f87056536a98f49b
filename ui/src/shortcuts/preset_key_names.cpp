// The named keys of the four keymap presets.
#include "quillet/ui/shortcuts/preset_key_names.hpp"

namespace quillet::ui {
namespace {

// In the order Quillet Studio, Premiere / Audition, Logic Pro, Audacity. With
// Premiere / Audition "L" shuttles (⌥L loops) and "Q" / "W" trim with ripple
// (⇧ without); Logic Pro solos with "S", loops with "C" and has no mark keys;
// only Audacity exports WAV with ⇧⌘E (its ⌘E zooms to the selection).
constexpr PresetKeyNames kPresetKeyNames[4] = {
    {"S", "S", "N", "L", "⌥M / ⌥S", "⌘E", "Q", "W", "I/O"},
    {"⌘K", "S", "N", "⌥L", "⌥M / ⌥S", "⌘E", "⇧Q", "⇧W", "I/O"},
    {"⌘T", "⌘T", "N", "C", "M / S", "⌘E", "Q", "W", ""},
    {"⌘I", "S", "N", "L", "⌥M / ⌥S", "⇧⌘E", "Q", "W", "I/O"},
};

}  // namespace

const PresetKeyNames& preset_key_names(KeymapPreset preset) {
    const auto i = static_cast<std::size_t>(preset);
    return kPresetKeyNames[i < 4 ? i : 0];
}

}  // namespace quillet::ui

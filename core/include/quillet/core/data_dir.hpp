#pragma once

#include <filesystem>
#include <optional>

namespace quillet::core {

// The folder of the preference files: $XDG_CONFIG_HOME/quillet, else
// $HOME/.config/quillet; none when neither gives an absolute path. It is not
// created here: every writer of a preference file creates it first.
std::optional<std::filesystem::path> app_data_dir();

// The preference file names kept in that folder.
inline constexpr const char* kLanguageFile = "language.txt";
inline constexpr const char* kThemeFile = "theme.txt";
inline constexpr const char* kKeymapFile = "keymap.txt";
inline constexpr const char* kAudioOutputFile = "audio_output.txt";
inline constexpr const char* kTourSeenFile = "tour_seen_v1.txt";

}  // namespace quillet::core

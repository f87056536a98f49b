#pragma once

#include <filesystem>
#include <optional>

namespace quillet::core {

// The folder of the preference files: $XDG_CONFIG_HOME/quillet, else
// $HOME/.config/quillet; none when neither gives an absolute path. It is not
// created here: every writer of a preference file creates it first.
std::optional<std::filesystem::path> app_data_dir();

// The folder of the user's own files the program makes (recovered takes):
// $XDG_DATA_HOME/quillet, else $HOME/.local/share/quillet; none when neither
// gives an absolute path. Settings never go here, and audio never goes to the
// preference folder. Not created here.
std::optional<std::filesystem::path> user_files_dir();

// The preference file names kept in that folder.
inline constexpr const char* kLanguageFile = "language.txt";
inline constexpr const char* kThemeFile = "theme.txt";
inline constexpr const char* kKeymapFile = "keymap.txt";
inline constexpr const char* kAudioOutputFile = "audio_output.txt";
inline constexpr const char* kTourSeenFile = "tour_seen_v1.txt";

}  // namespace quillet::core

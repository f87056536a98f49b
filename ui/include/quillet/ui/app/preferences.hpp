// The three remembered preferences (interface language, theme, keymap preset),
// their files in the data directory, and how a language is recognised from a
// locale tag.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillet::ui {

// The interface languages, in the order that indexes every localised text.
enum class Language : std::uint8_t {
    Vietnamese = 0,
    English = 1,
    Japanese = 2,
    Chinese = 3,
    Korean = 4
};
inline constexpr std::array<Language, 5> kAllLanguages = {Language::Vietnamese, Language::English,
                                                          Language::Japanese, Language::Chinese,
                                                          Language::Korean};

enum class Theme : std::uint8_t { Light = 0, Dark = 1 };

enum class KeymapPreset : std::uint8_t { Quillet = 0, Premiere = 1, Logic = 2, Audacity = 3 };

// "vi", "en", "ja", "zh", "ko": the content of language.txt.
std::string_view language_code(Language language);
// "Quillet Studio", "Premiere / Audition", "Logic Pro", "Audacity": the same in
// every language.
std::string_view keymap_display_name(KeymapPreset preset);
// "quillet", "premiere", "logic", "audacity": the content of keymap.txt.
std::string_view keymap_file_text(KeymapPreset preset);

// "ja_JP.UTF-8" → Japanese; the part before the first '-', '_' or '.' must be one
// of vi, en, ja/jp, zh/cn, ko/kr (ASCII case ignored, surrounding space trimmed).
std::optional<Language> parse_language_tag(std::string_view text);
// The environment variables that name the language of messages on Linux, in
// the order they are consulted; null when unset.
struct LocaleVariables {
    // A colon-separated list of languages; only its first entry counts.
    const char* language = nullptr;
    const char* lc_all = nullptr;
    const char* lc_messages = nullptr;
    const char* lang = nullptr;
};
// LANGUAGE's first entry, then LC_ALL, LC_MESSAGES and LANG: the first that
// names one of ours. An unset, empty, non-UTF-8, "C" or "POSIX" or
// unrecognised value falls through.
std::optional<Language> detect_language_from(const LocaleVariables& variables);
// The same, from this process's environment.
std::optional<Language> detect_system_language();

// theme.txt: dark exactly when the trimmed, ASCII-lower-cased text is "dark".
bool theme_text_is_dark(std::string_view text);
// keymap.txt: compared case-sensitively after trimming; anything unknown is the
// program's own preset.
KeymapPreset parse_keymap_text(std::string_view text);

// The whole content of a preference file of the data directory; none without a
// data directory or when the file cannot be read.
std::optional<std::string> read_preference_file(const char* name);

// Each writes its file whole (creating the data directory first) and ignores
// every failure: a preference that cannot be stored lasts for the run.
void write_language_file(Language language);
void write_theme_file(bool dark);
void write_keymap_file(KeymapPreset preset);
// "1" into tour_seen_v1.txt: the quick tour was seen and does not start by itself.
void write_tour_seen_file();

}  // namespace quillet::ui

/*
 * Reads and writes small preference files (language, theme, keymap, tour seen) in the application
 * data directory, and maps languages and keymap presets to and from the texts stored there. The
 * system language is found by checking the usual locale environment variables in a fixed order. A
 * read gives nothing for a missing, non-regular, unreadable or non-UTF-8 file; a write gives up
 * silently when the directory cannot be found or created.
 */
#include "quillet/ui/app/preferences.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "quillet/base/file_replace.hpp"
#include "quillet/base/utf8.hpp"
#include "quillet/core/data_dir.hpp"

namespace quillet::ui {
namespace {

// Lowers only ASCII A to Z; every other byte, including those in UTF-8 multibyte sequences, is
// left unchanged.
std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Replaces the file through a temporary beside it, so a crash never leaves a
// half-written preference that would count as a first run. A preference that
// cannot be written is simply not remembered.
void write_preference(const char* name, std::string_view content) {
    const auto dir = core::app_data_dir();
    if (!dir)
        return;
    std::error_code ec;
    std::filesystem::create_directories(*dir, ec);
    if (ec)
        return;
    (void)base::replace_file_contents(*dir / name, content);
}

}  // namespace

std::string_view language_code(Language language) {
    switch (language) {
        case Language::Vietnamese:
            return "vi";
        case Language::English:
            return "en";
        case Language::Japanese:
            return "ja";
        case Language::Chinese:
            return "zh";
        case Language::Korean:
            return "ko";
    }
    return "ko";
}

std::string_view keymap_display_name(KeymapPreset preset) {
    switch (preset) {
        case KeymapPreset::Quillet:
            return "Quillet Studio";
        case KeymapPreset::Premiere:
            return "Premiere / Audition";
        case KeymapPreset::Logic:
            return "Logic Pro";
        case KeymapPreset::Audacity:
            return "Audacity";
    }
    return "Quillet Studio";
}

// These are the texts parse_keymap_text reads back; any other text parses as the Quillet preset.
std::string_view keymap_file_text(KeymapPreset preset) {
    switch (preset) {
        case KeymapPreset::Quillet:
            return "quillet";
        case KeymapPreset::Premiere:
            return "premiere";
        case KeymapPreset::Logic:
            return "logic";
        case KeymapPreset::Audacity:
            return "audacity";
    }
    return "quillet";
}

std::optional<Language> parse_language_tag(std::string_view text) {
    const std::string t = ascii_lower(base::trim_unicode_white_space(text));
    // Keeps the part before the first '-', '_' or '.', so "en_US.UTF-8" gives "en" and "zh-Hant"
    // gives "zh"; with no separator the whole text is kept.
    const std::string_view head = std::string_view(t).substr(0, t.find_first_of("-_."));
    // A head of any other length, such as "eng", is refused instead of being matched by its
    // prefix.
    if (head.size() != 2)
        return std::nullopt;
    if (head == "vi")
        return Language::Vietnamese;
    if (head == "en")
        return Language::English;
    // The country-style codes jp, cn and kr are accepted as well as the language codes.
    if (head == "ja" || head == "jp")
        return Language::Japanese;
    if (head == "zh" || head == "cn")
        return Language::Chinese;
    if (head == "ko" || head == "kr")
        return Language::Korean;
    return std::nullopt;
}

std::optional<Language> detect_language_from(const LocaleVariables& variables) {
    // The plain locale ("C", "POSIX") names no language: the next variable decides.
    const auto language_of = [](const char* value,
                                bool first_entry_only) -> std::optional<Language> {
        if (value == nullptr)
            return std::nullopt;
        std::string_view text = value;
        // LANGUAGE holds a colon-separated priority list and only its first entry counts, so
        // "fr:en" gives "fr", which matches nothing, and the search moves on to LC_ALL.
        if (first_entry_only)
            text = text.substr(0, text.find(':'));
        if (text.empty() || text == "C" || text == "POSIX" || !base::is_valid_utf8(text))
            return std::nullopt;
        return parse_language_tag(text);
    };
    if (auto l = language_of(variables.language, true))
        return l;
    // Checked in the order LC_ALL, LC_MESSAGES, LANG; the first that names a known language wins,
    // and an unset variable is skipped.
    for (const char* value : {variables.lc_all, variables.lc_messages, variables.lang}) {
        if (auto l = language_of(value, false))
            return l;
    }
    return std::nullopt;
}

std::optional<Language> detect_system_language() {
    return detect_language_from({std::getenv("LANGUAGE"), std::getenv("LC_ALL"),
                                 std::getenv("LC_MESSAGES"), std::getenv("LANG")});
}

bool theme_text_is_dark(std::string_view text) {
    return ascii_lower(base::trim_unicode_white_space(text)) == "dark";
}

// Compared case-sensitively after trimming, unlike the theme text; empty or unknown text gives the
// Quillet preset.
KeymapPreset parse_keymap_text(std::string_view text) {
    const std::string_view t = base::trim_unicode_white_space(text);
    if (t == "premiere")
        return KeymapPreset::Premiere;
    if (t == "logic")
        return KeymapPreset::Logic;
    if (t == "audacity")
        return KeymapPreset::Audacity;
    return KeymapPreset::Quillet;
}

std::optional<std::string> read_preference_file(const char* name) {
    const auto dir = core::app_data_dir();
    if (!dir)
        return std::nullopt;
    std::error_code ec;
    // A directory or a missing path under that name gives nullopt instead of an error.
    if (!std::filesystem::is_regular_file(*dir / name, ec))
        return std::nullopt;
    std::ifstream in(*dir / name, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    // A read that marks the stream bad is refused as a whole, not returned as partial text.
    if (in.bad())
        return std::nullopt;
    // The files are plain UTF-8; anything else cannot be read as text.
    std::string content = std::move(text).str();
    if (!base::is_valid_utf8(content))
        return std::nullopt;
    return content;
}

void write_language_file(Language language) {
    write_preference(core::kLanguageFile, language_code(language));
}

void write_theme_file(bool dark) {
    write_preference(core::kThemeFile, dark ? "dark" : "light");
}

void write_keymap_file(KeymapPreset preset) {
    write_preference(core::kKeymapFile, keymap_file_text(preset));
}

void write_tour_seen_file() {
    write_preference(core::kTourSeenFile, "1");
}

}  // namespace quillet::ui

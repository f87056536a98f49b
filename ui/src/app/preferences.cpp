#include "quillet/ui/app/preferences.hpp"

#include <utf8proc.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "quillet/core/data_dir.hpp"

namespace quillet::ui {
namespace {

bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool is_valid_utf8(std::string_view s) {
    const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
    utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(s.size());
    while (left > 0) {
        utf8proc_int32_t cp = 0;
        const utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
        if (n <= 0 || cp < 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

// Replaces the file through a temporary beside it, so a crash never leaves a
// half-written preference that would count as a first run.
void write_preference(const char* name, std::string_view content) {
    const auto dir = core::app_data_dir();
    if (!dir)
        return;
    std::error_code ec;
    std::filesystem::create_directories(*dir, ec);
    if (ec)
        return;
    const auto target = *dir / name;
    auto temp = target;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return;
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out) {
            out.close();
            std::filesystem::remove(temp, ec);
            return;
        }
    }
    std::filesystem::rename(temp, target, ec);
    if (ec)
        std::filesystem::remove(temp, ec);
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

std::string_view trim_unicode_space(std::string_view text) {
    // Leading: decode forwards.
    std::size_t begin = 0;
    while (begin < text.size()) {
        utf8proc_int32_t cp = 0;
        const auto n =
            utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + begin),
                             static_cast<utf8proc_ssize_t>(text.size() - begin), &cp);
        if (n <= 0 || cp < 0 || !is_unicode_space(static_cast<char32_t>(cp)))
            break;
        begin += static_cast<std::size_t>(n);
    }
    // Trailing: step back to the start of each character.
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        utf8proc_int32_t cp = 0;
        const auto n =
            utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + start),
                             static_cast<utf8proc_ssize_t>(end - start), &cp);
        if (n != static_cast<utf8proc_ssize_t>(end - start) || cp < 0 ||
            !is_unicode_space(static_cast<char32_t>(cp))) {
            break;
        }
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::optional<Language> parse_language_tag(std::string_view text) {
    const std::string t = ascii_lower(trim_unicode_space(text));
    const std::string_view head = std::string_view(t).substr(0, t.find_first_of("-_."));
    if (head.size() != 2)
        return std::nullopt;
    if (head == "vi")
        return Language::Vietnamese;
    if (head == "en")
        return Language::English;
    if (head == "ja" || head == "jp")
        return Language::Japanese;
    if (head == "zh" || head == "cn")
        return Language::Chinese;
    if (head == "ko" || head == "kr")
        return Language::Korean;
    return std::nullopt;
}

std::optional<Language> detect_language_from(const char* lc_all, const char* lang) {
    for (const char* value : {lc_all, lang}) {
        if (value == nullptr || !is_valid_utf8(value))
            continue;
        if (auto l = parse_language_tag(value))
            return l;
    }
    return std::nullopt;
}

std::optional<Language> detect_system_language() {
    return detect_language_from(std::getenv("LC_ALL"), std::getenv("LANG"));
}

bool theme_text_is_dark(std::string_view text) {
    return ascii_lower(trim_unicode_space(text)) == "dark";
}

KeymapPreset parse_keymap_text(std::string_view text) {
    const std::string_view t = trim_unicode_space(text);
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
    if (!std::filesystem::is_regular_file(*dir / name, ec))
        return std::nullopt;
    std::ifstream in(*dir / name, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    // The files are plain UTF-8; anything else cannot be read as text.
    std::string content = std::move(text).str();
    if (!is_valid_utf8(content))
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

}  // namespace quillet::ui

/*
 * Tests the preference layer: turning language tags and locale variables into a Language, reading
 * the theme and keymap texts, and writing and reading the three preference files. The file tests
 * point the module at a temporary directory through XDG_CONFIG_HOME, so every write lands in
 * `<tmp>/quillet`. The local helpers `read_file` and `write_file` touch the disk directly, so the
 * expected bytes are checked without going through `read_preference_file`.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "quillet/testing/temp_dir.hpp"
#include "quillet/ui/app/preferences.hpp"

using namespace quillet::ui;
using quillet::testing::ScopedEnv;
using quillet::testing::TempDir;

namespace {

// Reads the whole file as raw bytes with no newline translation; a file that cannot be opened
// reads as an empty string.
std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Creates the parent folders first, so a test can plant a file at a nested path or put a plain
// file where the module expects its folder.
void write_file(const std::filesystem::path& p, std::string_view text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

}  // namespace

// The table shows the accepted forms. Case and surrounding white space are ignored, and so is a
// region or encoding after `_` or `.`. Country-style codes such as `CN`, `kr` and `jp` map too. A
// three-letter `vie`, the bare `C` locale, an unsupported language and a leading `-` give nullopt.
TEST(Preferences, LanguageTags) {
    struct Case {
        const char* tag;
        std::optional<Language> language;
    };
    const Case cases[] = {
        {"ja_JP.UTF-8", Language::Japanese},
        {"zh-Hans", Language::Chinese},
        {"CN", Language::Chinese},
        {"kr", Language::Korean},
        {"jp", Language::Japanese},
        {" EN ", Language::English},
        {"en_US.UTF-8", Language::English},
        {"vi", Language::Vietnamese},
        {"\u00A0vi\u3000", Language::Vietnamese},  // Unicode white space trimmed
        {"ko.UTF-8", Language::Korean},
        {"vie", std::nullopt},
        {"", std::nullopt},
        {"e", std::nullopt},
        {"C", std::nullopt},
        {"fr_FR.UTF-8", std::nullopt},
        {"-en", std::nullopt},
    };
    // The tag is streamed into the message so a failing row names itself.
    for (const auto& c : cases)
        EXPECT_EQ(parse_language_tag(c.tag), c.language) << c.tag;
}

// LC_ALL is consulted before LANG. A `C` value, or bytes that are not UTF-8, fall through to LANG
// rather than ending the search.
TEST(Preferences, SystemLanguageFromLcAllThenLang) {
    struct Case {
        const char* lc_all;
        const char* lang;
        std::optional<Language> language;
    };
    const Case cases[] = {
        {"C", "ko_KR.UTF-8", Language::Korean},
        {nullptr, nullptr, std::nullopt},
        {"ja_JP.UTF-8", "en_US.UTF-8", Language::Japanese},
        {nullptr, "vi_VN.UTF-8", Language::Vietnamese},
        {"fr_FR.UTF-8", nullptr, std::nullopt},
        {"\xff\xfe", "zh_CN.UTF-8", Language::Chinese},  // not UTF-8: falls through
        {"en\xff", nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        // Designated initializers leave the other two variables null, as if unset.
        EXPECT_EQ(detect_language_from({.lc_all = c.lc_all, .lang = c.lang}), c.language)
            << (c.lc_all ? c.lc_all : "(unset)") << " / " << (c.lang ? c.lang : "(unset)");
    }
}

// The order of Linux's message language: LANGUAGE's first entry, LC_ALL,
// LC_MESSAGES, LANG; empty values, the plain locale and languages we do not
// have fall through.
TEST(Preferences, SystemLanguageInTheOrderOfLinuxMessages) {
    // The brace order of LocaleVariables is language, lc_all, lc_messages, lang, the same order
    // the failure message prints.
    struct Case {
        LocaleVariables variables;
        std::optional<Language> language;
    };
    // Trace of the third row: the first LANGUAGE entry `fr` is unsupported and its second entry
    // `ja` is never consulted. LC_ALL and LC_MESSAGES are unset, so LANG's `ko_KR.UTF-8` gives
    // Korean.
    const Case cases[] = {
        {{"ja:en", "ko_KR.UTF-8", "zh_CN.UTF-8", "vi_VN.UTF-8"}, Language::Japanese},
        {{"en_GB:ja", nullptr, nullptr, "vi_VN.UTF-8"}, Language::English},
        {{"fr:ja", nullptr, nullptr, "ko_KR.UTF-8"}, Language::Korean},  // first entry only
        {{":ja", nullptr, nullptr, "ko_KR.UTF-8"}, Language::Korean},
        {{"", "ko_KR.UTF-8", "zh_CN.UTF-8", "vi_VN.UTF-8"}, Language::Korean},
        {{nullptr, "", "zh_CN.UTF-8", "vi_VN.UTF-8"}, Language::Chinese},
        {{nullptr, "C", "POSIX", "vi_VN.UTF-8"}, Language::Vietnamese},
        {{nullptr, "POSIX", "ja_JP.UTF-8", "vi_VN.UTF-8"}, Language::Japanese},
        {{nullptr, nullptr, nullptr, "en_US.UTF-8"}, Language::English},
        {{nullptr, nullptr, "C.UTF-8", nullptr}, std::nullopt},
        {{"C", "C", "C", "C"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        // Null shows as "(unset)", because streaming a null `const char*` is undefined.
        const auto show = [](const char* v) { return v ? std::string(v) : std::string("(unset)"); };
        EXPECT_EQ(detect_language_from(c.variables), c.language)
            << show(c.variables.language) << " / " << show(c.variables.lc_all) << " / "
            << show(c.variables.lc_messages) << " / " << show(c.variables.lang);
    }
}

// Theme text is trimmed and case-insensitive but must be the whole word. Keymap text is trimmed
// but case-sensitive, and anything unrecognised falls back to the Quillet preset.
TEST(Preferences, ThemeAndKeymapTexts) {
    EXPECT_TRUE(theme_text_is_dark(" Dark\n"));
    EXPECT_TRUE(theme_text_is_dark("DARK"));
    EXPECT_FALSE(theme_text_is_dark("darkmode"));
    EXPECT_FALSE(theme_text_is_dark("light"));
    EXPECT_FALSE(theme_text_is_dark(""));

    EXPECT_EQ(parse_keymap_text("premiere"), KeymapPreset::Premiere);
    EXPECT_EQ(parse_keymap_text(" logic\n"), KeymapPreset::Logic);
    EXPECT_EQ(parse_keymap_text("audacity"), KeymapPreset::Audacity);
    EXPECT_EQ(parse_keymap_text("Logic"), KeymapPreset::Quillet);  // case-sensitive
    EXPECT_EQ(parse_keymap_text("quillet"), KeymapPreset::Quillet);
    EXPECT_EQ(parse_keymap_text("unknown"), KeymapPreset::Quillet);
}

TEST(Preferences, FilesRoundTripWithExactContents) {
    TempDir tmp;
    ScopedEnv xdg("XDG_CONFIG_HOME", tmp.path().string());
    const auto dir = tmp.path() / "quillet";  // not there yet: the writers create it

    // The language file holds exactly the two-byte code, which parses back to the same language
    // and is what `read_preference_file` returns.
    for (Language l : kAllLanguages) {
        write_language_file(l);
        const std::string text = read_file(dir / "language.txt");
        EXPECT_EQ(text.size(), 2u);
        EXPECT_EQ(parse_language_tag(text), l);
        EXPECT_EQ(read_preference_file("language.txt"), text);
    }
    for (bool dark : {true, false}) {
        write_theme_file(dark);
        const std::string text = read_file(dir / "theme.txt");
        EXPECT_EQ(text, dark ? "dark" : "light");
        EXPECT_EQ(theme_text_is_dark(text), dark);
    }
    for (auto preset : {KeymapPreset::Quillet, KeymapPreset::Premiere, KeymapPreset::Logic,
                        KeymapPreset::Audacity}) {
        write_keymap_file(preset);
        const std::string text = read_file(dir / "keymap.txt");
        // Between 5 and 8 bytes fits the known texts, `logic` at 5 and `audacity` at 8.
        EXPECT_GE(text.size(), 5u);
        EXPECT_LE(text.size(), 8u);
        EXPECT_EQ(parse_keymap_text(text), preset);
    }
    // Nothing but the three files: no temporary is left behind.
    std::size_t entries = 0;
    // Each writer overwrote the same name several times, so exactly three entries means nothing
    // else was left in the folder.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir))
        ++entries;
    EXPECT_EQ(entries, 3u);
}

TEST(Preferences, UnreadableOrMissingDirectoryIsIgnored) {
    {
        // No data directory at all: nothing is read and nothing written.
        ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
        // With both variables cleared no config folder can be formed, so the write does nothing
        // and the read gives nullopt.
        ScopedEnv home("HOME", std::nullopt);
        write_language_file(Language::English);
        EXPECT_FALSE(read_preference_file("language.txt"));
    }
    {
        // A file where the folder should be: the writer gives up silently.
        TempDir tmp;
        // A plain file sits at the folder's path, so creating the folder fails. The writer must
        // neither throw nor overwrite that file.
        write_file(tmp / "quillet", "not a folder");
        ScopedEnv xdg("XDG_CONFIG_HOME", tmp.path().string());
        write_theme_file(true);
        EXPECT_EQ(read_file(tmp / "quillet"), "not a folder");
        EXPECT_FALSE(read_preference_file("theme.txt"));
    }
    {
        // Content that is not UTF-8 cannot be read as text.
        TempDir tmp;
        // One invalid UTF-8 byte makes the read fail as a whole instead of returning partial text.
        write_file(tmp / "quillet" / "language.txt", "en\xff");
        ScopedEnv xdg("XDG_CONFIG_HOME", tmp.path().string());
        EXPECT_FALSE(read_preference_file("language.txt"));
    }
}

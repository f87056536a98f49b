#include <gtest/gtest.h>

#include <fmt/args.h>

#include <regex>
#include <set>

#include "quillet/ui/menus/menu_texts.hpp"
#include "quillet/ui/plugins/plugin_texts.hpp"
#include "quillet/ui/shortcuts/shortcut_texts.hpp"
#include "quillet/ui/text/key_text.hpp"
#include "quillet/ui/text/texts.hpp"
#include "quillet/ui/timeline/timeline_texts.hpp"
#include "quillet/ui/tour/tour_texts.hpp"

using namespace quillet::ui;

TEST(Texts, TemplatesFillTheirArgumentsInEveryLanguage) {
    for (const TemplateEntry& entry : localized_template_catalogue()) {
        for (Language l : kAllLanguages) {
            const std::string_view form = (*entry.text)(l);
            fmt::dynamic_format_arg_store<fmt::format_context> args;
            std::vector<std::string> markers;
            std::size_t optional = 0;
            for (std::size_t i = 0; i < entry.argument_kinds.size(); ++i) {
                switch (entry.argument_kinds[i]) {
                    case 's':
                        markers.push_back(fmt::format("<arg{}>", i));
                        args.push_back(markers.back());
                        break;
                    case 'h':
                        // A text some languages leave out (the maker's host).
                        ++optional;
                        args.push_back(std::string("<optional>"));
                        break;
                    case 'f':
                        args.push_back(12.345);
                        break;
                    case 'u':
                        args.push_back(std::uint64_t{7});
                        break;
                    case 'i':
                        args.push_back(std::int64_t{-7});
                        break;
                }
            }
            std::string out;
            ASSERT_NO_THROW(out = fmt::vformat(form, args)) << form;
            for (const auto& m : markers)
                EXPECT_NE(out.find(m), std::string::npos) << form;
            // As many placeholders as arguments, but for those a language may leave out.
            std::size_t placeholders = 0;
            for (std::size_t i = 0; i + 1 < form.size(); ++i) {
                if (form[i] == '{' && form[i + 1] != '{')
                    ++placeholders;
            }
            EXPECT_LE(placeholders, entry.argument_kinds.size()) << form;
            EXPECT_GE(placeholders, entry.argument_kinds.size() - optional) << form;
        }
    }
}

TEST(Texts, EveryFormFitsItsLengthRow) {
    for (const LocalizedText* t : localized_text_catalogue()) {
        for (Language l : kAllLanguages) {
            EXPECT_FALSE((*t)(l).empty());
            EXPECT_LE((*t)(l).size(), 255u);
        }
    }
}

// No text names the macOS plug-in facility: the plug-in format is named by the
// one platform name ("LV2"), which the texts take as an argument. (The
// descriptions of the platform's effects keep their product names, such as
// AUReverb2, which are no name of the facility.) The group of the platform's
// own effects has a name in each language.
TEST(Texts, PluginFormatIsNamedByThePlatform) {
    const std::regex facility(R"(Audio ?Units?|\bAU\b)");
    auto check = [&](std::string_view form) {
        EXPECT_FALSE(std::regex_search(form.begin(), form.end(), facility)) << form;
    };
    for (const LocalizedText* t : localized_text_catalogue()) {
        for (Language l : kAllLanguages)
            check((*t)(l));
    }
    for (const TemplateEntry& entry : localized_template_catalogue()) {
        for (Language l : kAllLanguages)
            check((*entry.text)(l));
    }
    for (Language l : kAllLanguages) {
        if (l != Language::English) {
            EXPECT_NE(texts::kBuiltInEffects(l), texts::kBuiltInEffects(Language::English));
        }
    }
    EXPECT_EQ(texts::kAddedAudioUnit.format(Language::English, "LV2", "Comp", "Maker", "Vox"),
              "Added LV2 plug-in 'Comp' (Maker) to 'Vox'.");
}

TEST(Texts, KeymapAndTargetTemplates) {
    EXPECT_EQ(keymap_switched_text(Language::Japanese, "Logic Pro"),
              "ショートカット設定を変更しました: Logic Pro");
    EXPECT_EQ(keymap_switched_text(Language::English, "Logic Pro"),
              "Switched keymap preset: Logic Pro.");
    // Names are inserted unchanged, whatever they hold.
    EXPECT_EQ(target_track_text(Language::English, "My \"Vox\" {1}"),
              "Target: Track \"My \"Vox\" {1}\"");
    EXPECT_EQ(target_track_text(Language::Japanese, "「A」"), "追加先: トラック「「A」」");
    // A language value outside the five takes the Korean form.
    EXPECT_EQ(texts::kTourButton(static_cast<Language>(9)), texts::kTourButton(Language::Korean));
    EXPECT_EQ(keymap_description(KeymapPreset::Audacity, Language::English),
              "Audacity layout (⌘I split · ⇧⌘I import · ⌘B label · ⌘L silence · ⌘E zoom selection "
              "· ⌘F fit)");
    // Each language confirms a switch in itself.
    EXPECT_EQ(texts::kLanguageSwitched(Language::Korean), "언어가 한국어로 변경되었습니다.");
}

// One name per tool in each language, the tool bar's: the cheat sheet's tool
// rows and the tour's tool step call the Razor what its button is called.
TEST(Texts, TheRazorHasTheToolBarsNameInEveryLanguage) {
    for (Language l : kAllLanguages) {
        const std::string_view razor = texts::kToolRazor(l);
        for (std::string_view text : {texts::kRowToolsLettered(l), texts::kRowTools(l),
                                      texts::kTourTitles[0](l), texts::kTourBody0(l)})
            EXPECT_NE(text.find(razor), std::string_view::npos) << text;
    }
}

// The captions under the track header's controls are the interface's words,
// each language its own, the unit kept.
TEST(Texts, TrackHeaderCaptionsInEveryLanguage) {
    std::set<std::string_view> forms;
    for (Language l : kAllLanguages) {
        const std::string_view gain = texts::kGainCaption(l);
        EXPECT_NE(gain.find("(dB)"), std::string_view::npos) << gain;
        forms.insert(gain);
    }
    EXPECT_EQ(forms.size(), kAllLanguages.size());
    EXPECT_EQ(texts::kGainCaption(Language::English), "GAIN (dB)");
}

TEST(Texts, KeyGlyphsInLinuxForm) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"⇧⌘Z", "Ctrl+Shift+Z"},
        {"Undo (⌘Z)", "Undo (Ctrl+Z)"},
        {"⌘/ Shortcuts", "Ctrl+/ Shortcuts"},
        {"⌥L", "Alt+L"},
        {"⌘+ / −", "Ctrl++ / −"},
        {"⇧Space", "Shift+Space"},
        {"⇧Enter", "Shift+Enter"},
        {"⇧⌫", "Shift+Backspace"},
        {"⌘←", "Ctrl+Left"},
        {"⌃⌥⌘Z", "Ctrl+Alt+Super+Z"},
        {"⌘\\", "Ctrl+\\"},
        {"⌘,", "Ctrl+,"},
        {"Hold ⌥ to snap", "Hold Alt to snap"},
        {"⌘I split · ⇧⌘I import", "Ctrl+I split · Ctrl+Shift+I import"},
        {"press ? or ⌘/ to switch", "press ? or Ctrl+/ to switch"},
        {"no keys here", "no keys here"},
        {"⌘", "Ctrl"},
        {"Trim Start / End (⇧: Ripple)", "Trim Start / End (Shift: Ripple)"},
        {"⌫  /  ⇧⌫", "Backspace  /  Shift+Backspace"},
        {"← / →", "← / →"},
        {"⌘← / ⌘→", "Ctrl+Left / Ctrl+Right"},
        {"⌘/  /  ?", "Ctrl+/  /  ?"},
        {"= / -  (⌘+ / ⌘-)", "= / -  (Ctrl++ / Ctrl+-)"},
        {"Scrub ±1s (⇧ ±5s · ⌥ ±50ms)", "Scrub ±1s (Shift ±5s · Alt ±50ms)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(linux_key_text(c.in), c.out) << c.in;
}

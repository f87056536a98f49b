#include <gtest/gtest.h>

#include <fmt/format.h>

#include "quillet/ui/theme/fonts.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/ui/theme/theme.hpp"

using namespace quillet::ui;
namespace gui = quillet::gui;

namespace {

std::string describe(std::optional<Language> l) {
    return l ? std::string(language_code(*l)) : std::string("all");
}

// Every character of every interface text of the language has a glyph in each
// baked style: first in the atlas baked before the first frame, then in the
// complete one baked in the background.
void expect_every_glyph(gui::Gui& gui, std::optional<Language> language, const char* stage) {
    const gui::TextStyles styles = style_for(palette_for(false)).text;
    const std::u32string cps = interface_codepoints(language);
    ASSERT_FALSE(cps.empty());
    for (gui::FontId font :
         {styles.small, styles.body, styles.button, styles.heading, styles.monospace}) {
        std::string missing;
        for (char32_t c : cps) {
            if (!gui.has_glyph(font, c))
                missing += fmt::format(" U+{:04X}", static_cast<unsigned>(c));
        }
        EXPECT_TRUE(missing.empty())
            << describe(language) << " " << stage << " size " << font.size << " lacks" << missing;
    }
}

}  // namespace

TEST(Fonts, EveryInterfaceCharacterHasAGlyphInItsLanguagesAtlas) {
    // The keys texts drawn as they are (the cheat sheet's keycaps keep their
    // arrows) count as interface characters, as do the ± of the action texts.
    const std::u32string all = interface_codepoints(std::nullopt);
    for (char32_t c : {U'←', U'→', U'↑', U'↓', U'±'})
        EXPECT_NE(all.find(c), std::u32string::npos) << static_cast<unsigned>(c);
    std::vector<std::optional<Language>> languages(kAllLanguages.begin(), kAllLanguages.end());
    languages.push_back(std::nullopt);
    for (const auto& language : languages) {
        auto gui = gui::Gui::create_headless({1400, 860});
        install_fonts(*gui, language);
        expect_every_glyph(*gui, language, "at start");
        gui->wait_for_fonts();
        expect_every_glyph(*gui, language, "complete");
    }
}

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>

#include "quillet/base/utf8.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/ui/text/key_text.hpp"
#include "quillet/ui/text/localized_text.hpp"
#include "quillet/ui/theme/fonts.hpp"
#include "quillet/ui/theme/theme.hpp"

using namespace quillet::ui;
namespace gui = quillet::gui;

namespace {

std::string describe(std::optional<Language> l) {
    return l ? std::string(language_code(*l)) : std::string("all");
}

// Every character of the interface's texts as shown in the language (every
// language when none), each with the first text that uses it.
std::map<char32_t, std::string> characters_of_texts(std::optional<Language> language) {
    std::map<char32_t, std::string> out;
    auto add = [&](std::string_view form) {
        const std::string shown = linux_key_text(form);
        for (std::size_t i = 0; i < shown.size();) {
            const auto c = quillet::base::decode_utf8(shown, i);
            i += std::max<std::size_t>(c.length, 1);
            // Line breaks are layout, not glyphs.
            if (c.length != 0 && c.code_point >= U' ')
                out.try_emplace(c.code_point, shown);
        }
    };
    auto add_forms = [&](auto&& form_of) {
        if (language) {
            add(form_of(*language));
        } else {
            for (Language l : kAllLanguages)
                add(form_of(l));
        }
    };
    for (const LocalizedText* t : localized_text_catalogue())
        add_forms([t](Language l) { return (*t)(l); });
    for (const TemplateEntry& e : localized_template_catalogue())
        add_forms([&e](Language l) { return (*e.text)(l); });
    for (std::string_view fixed : fixed_text_catalogue())
        add(fixed);
    return out;
}

// Every character of every interface text is drawn from the fonts of the
// language at every size the interface draws text in (proportional from 8.5
// to 15.5 points, monospace from 7.2 to 11.5): it has a glyph there, and the
// glyph's ink is at least a pixel wide and high, so no stroke (a dash, a
// middle dot, the ideograph 一) falls between two rows of pixels and vanishes.
void expect_every_glyph(gui::Gui& gui, std::optional<Language> language, const char* stage) {
    const std::map<char32_t, std::string> chars = characters_of_texts(language);
    ASSERT_GT(chars.size(), 100u);
    struct Family {
        const char* name;
        float smallest;
        float largest;
        gui::FontId (*font)(float);
    };
    const Family families[] = {
        {"proportional", 8.5f, 15.5f, &gui::FontId::proportional},
        {"monospace", 7.2f, 11.5f, &gui::FontId::monospace},
    };
    for (const Family& family : families) {
        std::string faults;
        int count = 0;
        for (const auto& [c, text] : chars) {
            for (float size = family.smallest; size <= family.largest + 0.001f; size += 0.05f) {
                const auto ink = gui.drawn_glyph(family.font(size), c);
                std::string fault;
                if (!ink) {
                    fault = "no glyph";
                } else if (ink->width() > 0.0f &&
                           (ink->width() < 0.999f || ink->height() < 0.999f)) {
                    fault = fmt::format("ink {:.2f} x {:.2f} px", ink->width(), ink->height());
                }
                if (!fault.empty()) {
                    if (++count <= 12) {
                        faults += fmt::format("\n  U+{:04X} at {:.2f} pt: {} (in \"{}\")",
                                              static_cast<unsigned>(c), size, fault, text);
                    }
                    break;
                }
            }
        }
        EXPECT_EQ(count, 0) << describe(language) << " " << stage << " " << family.name << ":"
                            << faults;
    }
}

}  // namespace

TEST(Fonts, EveryInterfaceCharacterIsDrawnAtLeastAPixelThickAtEverySize) {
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

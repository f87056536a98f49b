#include <algorithm>
#include <set>

#include "quillet/ui/theme/fonts.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/ui/text/key_text.hpp"
#include "quillet/ui/text/localized_text.hpp"
#include "quillet/ui/theme/theme.hpp"
#include "theme/cjk_ranges.hpp"
#include "theme/system_fonts.hpp"

namespace quillet::ui {
namespace {

// Latin-1 and Latin Extended-A, the Vietnamese letters (Ơ ơ Ư ư, the tone marks
// as combining marks, Latin Extended Additional), general punctuation and the
// common currency signs. Every glyph is baked at each text size, so the set is
// kept to what names and texts of the five languages need.
const std::vector<gui::CodepointRange> kLatinRanges = {
    {0x0020, 0x007E}, {0x00A0, 0x017F}, {0x01A0, 0x01A1}, {0x01AF, 0x01B0},
    {0x0300, 0x0303}, {0x0309, 0x0309}, {0x0323, 0x0323}, {0x1EA0, 0x1EF9},
    {0x2010, 0x2027}, {0x2030, 0x203A}, {0x20AB, 0x20AC},
};

bool in_ranges(const std::vector<gui::CodepointRange>& ranges, char32_t cp) {
    return std::any_of(ranges.begin(), ranges.end(), [cp](const gui::CodepointRange& r) {
        return cp >= r.first && cp <= r.last;
    });
}

// East Asian scripts and their punctuation: drawn by the language's own face.
bool is_east_asian(char32_t cp) {
    return (cp >= 0x1100 && cp <= 0x11FF) || (cp >= 0x2E80 && cp <= 0x2FFF) ||
           (cp >= 0x3000 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) ||
           (cp >= 0xFF00 && cp <= 0xFFEF);
}

void append_utf8(std::set<char32_t>& out, std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        std::size_t n = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : 4;
        if (i + n > s.size())
            break;
        char32_t cp = n == 1 ? b0 : n == 2 ? (b0 & 0x1F) : n == 3 ? (b0 & 0x0F) : (b0 & 0x07);
        for (std::size_t k = 1; k < n; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.insert(cp);
        i += n;
    }
}

std::vector<gui::CodepointRange> to_ranges(const std::set<char32_t>& cps) {
    std::vector<gui::CodepointRange> out;
    for (char32_t c : cps) {
        if (!out.empty() && out.back().last + 1 == c) {
            out.back().last = c;
        } else {
            out.push_back({c, c});
        }
    }
    return out;
}

// The CJK faces of a language, by fontconfig language tag; the probe makes
// sure the face really draws the script.
struct CjkQuery {
    const char* family;
    const char* lang;
    std::u32string_view probe;
    Language language;
};

std::vector<CjkQuery> cjk_queries(std::optional<Language> language) {
    static constexpr CjkQuery kJa{"Noto Sans CJK JP", "ja", U"あア漢", Language::Japanese};
    static constexpr CjkQuery kZh{"Noto Sans CJK SC", "zh-cn", U"汉语简", Language::Chinese};
    static constexpr CjkQuery kKo{"Noto Sans CJK KR", "ko", U"한국어", Language::Korean};
    if (!language)
        return {kJa, kZh, kKo};
    switch (*language) {
        case Language::Japanese:
            return {kJa};
        case Language::Chinese:
            return {kZh};
        case Language::Korean:
            return {kKo};
        default:
            return {};
    }
}

}  // namespace

std::u32string interface_codepoints(std::optional<Language> language) {
    std::set<char32_t> cps;
    auto add_forms = [&](auto&& form_of) {
        if (language) {
            append_utf8(cps, linux_key_text(form_of(*language)));
        } else {
            for (Language l : kAllLanguages)
                append_utf8(cps, linux_key_text(form_of(l)));
        }
    };
    for (const LocalizedText* t : localized_text_catalogue())
        add_forms([t](Language l) { return (*t)(l); });
    for (const TemplateEntry& e : localized_template_catalogue()) {
        add_forms([&e](Language l) { return (*e.text)(l); });
    }
    for (std::string_view fixed : fixed_text_catalogue())
        append_utf8(cps, linux_key_text(fixed));
    // Line breaks (multi-line tooltips) are layout, not glyphs.
    cps.erase(cps.begin(), cps.lower_bound(U' '));
    return std::u32string(cps.begin(), cps.end());
}

FontPlan plan_fonts(std::optional<Language> language) {
    const std::u32string used = interface_codepoints(language);
    std::set<char32_t> symbols;  // beyond the Latin ranges, outside East Asian scripts
    std::set<char32_t> east_asian;
    for (char32_t c : used) {
        if (is_east_asian(c)) {
            east_asian.insert(c);
        } else if (!in_ranges(kLatinRanges, c)) {
            symbols.insert(c);
        }
    }
    auto latin_and = [](const std::set<char32_t>& extra) {
        std::vector<gui::CodepointRange> r = kLatinRanges;
        const auto more = to_ranges(extra);
        r.insert(r.end(), more.begin(), more.end());
        return r;
    };

    // Faces for the characters of the interface texts that a family's own faces
    // lack, found one character at a time (most land in the same face).
    auto fallback_sources = [&](const std::vector<const SystemFace*>& own) {
        std::vector<gui::FontSource> out;
        std::vector<SystemFace> faces;
        std::set<char32_t> uncovered;
        for (char32_t c : used) {
            if (is_east_asian(c))
                continue;
            if (std::any_of(own.begin(), own.end(),
                            [c](const SystemFace* f) { return f->covers(c); })) {
                continue;
            }
            uncovered.insert(c);
            const bool have = std::any_of(faces.begin(), faces.end(),
                                          [c](const SystemFace& f) { return f.covers(c); });
            if (!have) {
                if (auto f = find_face_covering(c))
                    faces.push_back(*f);
            }
        }
        for (const SystemFace& f : faces) {
            std::set<char32_t> mine;
            for (char32_t c : uncovered) {
                if (f.covers(c))
                    mine.insert(c);
            }
            out.push_back({f.face(), to_ranges(mine), false});
        }
        return out;
    };

    const auto ui_face = find_system_face("Noto Sans", "en", U"AaĐđ");
    auto mono_face = find_system_face("Noto Sans Mono", "en", U"Aa0", true);
    if (!mono_face)
        mono_face = find_system_face("monospace", "en", U"Aa0", true);

    // With every language at once, each face draws its own language's
    // characters first, so shared ideographs take the right regional forms.
    std::vector<std::pair<SystemFace, std::vector<gui::CodepointRange>>> cjk_faces;
    for (const CjkQuery& q : cjk_queries(language)) {
        auto f = find_system_face(q.family, q.lang, q.probe);
        if (!f)
            continue;
        if (language) {
            cjk_faces.emplace_back(*f, to_ranges(east_asian));
        } else {
            std::set<char32_t> own;
            for (char32_t c : interface_codepoints(q.language)) {
                if (is_east_asian(c))
                    own.insert(c);
            }
            cjk_faces.emplace_back(*f, to_ranges(own));
        }
    }

    const gui::TextStyles styles = style_for(palette_for(false)).text;
    FontPlan plan;
    plan.now.proportional_sizes = {styles.small.size, styles.button.size, styles.body.size,
                                   styles.heading.size};
    plan.now.monospace_sizes = {styles.monospace.size};
    std::sort(plan.now.proportional_sizes.begin(), plan.now.proportional_sizes.end());

    const auto latin = latin_and(symbols);
    std::vector<const SystemFace*> prop_own;
    std::vector<const SystemFace*> mono_own;
    if (ui_face) {
        plan.now.proportional.push_back({ui_face->face(), latin, false});
        prop_own.push_back(&*ui_face);
    }
    if (mono_face) {
        plan.now.monospace.push_back({mono_face->face(), latin, false});
        mono_own.push_back(&*mono_face);
    }
    // Letters a monospace face lacks (Vietnamese tone marks, often) come from
    // the interface face rather than the toolkit's replacement box.
    if (ui_face) {
        plan.now.monospace.push_back({ui_face->face(), latin, false});
        mono_own.push_back(&*ui_face);
    }
    const auto prop_fallbacks = fallback_sources(prop_own);
    const auto mono_fallbacks = fallback_sources(mono_own);
    plan.now.proportional.insert(plan.now.proportional.end(), prop_fallbacks.begin(),
                                 prop_fallbacks.end());
    plan.now.monospace.insert(plan.now.monospace.end(), mono_fallbacks.begin(),
                              mono_fallbacks.end());

    for (const auto& [face, ranges] : cjk_faces) {
        plan.now.proportional.push_back({face.face(), ranges, true});
        plan.now.monospace.push_back({face.face(), ranges, true});
    }
    const auto interface_cjk = to_ranges(east_asian);

    // The everyday characters of the language, baked in the background.
    if (language && !cjk_faces.empty()) {
        auto everyday = everyday_cjk_ranges(*language);
        if (!everyday.empty()) {
            everyday.insert(everyday.end(), interface_cjk.begin(), interface_cjk.end());
            gui::FontSetup later = plan.now;
            for (auto* family : {&later.proportional, &later.monospace}) {
                for (auto& source : *family) {
                    if (source.dense_script)
                        source.ranges = everyday;
                }
            }
            plan.later = std::move(later);
        }
    }
    return plan;
}

void install_fonts(gui::Gui& gui, std::optional<Language> language) {
    FontPlan plan = plan_fonts(language);
    gui.set_fonts(std::move(plan.now), std::move(plan.later));
}

}  // namespace quillet::ui

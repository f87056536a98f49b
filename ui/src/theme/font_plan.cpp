#include <algorithm>
#include <deque>
#include <iterator>
#include <set>

#include "quillet/gui/gui.hpp"
#include "quillet/ui/text/key_text.hpp"
#include "quillet/ui/text/localized_text.hpp"
#include "quillet/ui/theme/fonts.hpp"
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

// Sizes baked beside those of the text styles. Text is drawn from the
// largest baked size at most as large as its own, so the smallest sizes the
// interface draws (meter and chip labels: 7.2 points monospace, 8.5
// proportional) need one of their own, and those between keep the scaling up
// small enough that glyphs stay sharp.
constexpr float kMoreProportionalSizes[] = {8.5f, 9.5f, 11.5f};
constexpr float kMoreMonospaceSizes[] = {7.2f, 8.4f, 9.5f};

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

namespace {

// A source of a family with the face it reads, so coverage can be asked.
struct Planned {
    SystemFace face;
    gui::FontSource source;
};

std::vector<gui::FontSource> sources_of(const std::vector<Planned>& family) {
    std::vector<gui::FontSource> out;
    out.reserve(family.size());
    for (const Planned& p : family)
        out.push_back(p.source);
    return out;
}

// Faces found for characters none of a family's faces has, kept for one plan.
class FaceFinder {
  public:
    const SystemFace* covering(char32_t c) {
        for (const SystemFace& f : found_) {
            if (f.covers(c))
                return &f;
        }
        if (tried_.insert(c).second) {
            if (auto f = find_face_covering(c)) {
                found_.push_back(*f);
                return &found_.back();
            }
        }
        return nullptr;
    }

  private:
    std::deque<SystemFace> found_;  // stable addresses
    std::set<char32_t> tried_;
};

// The sources that draw the user's characters a family leaves out: each from
// the family's first face that has it, else from a face of the system.
std::vector<gui::FontSource> user_glyph_sources(const std::vector<Planned>& family,
                                                const std::set<char32_t>& user_glyphs,
                                                FaceFinder& finder) {
    std::vector<std::pair<SystemFace, std::set<char32_t>>> extra;
    for (char32_t c : user_glyphs) {
        if (c < 0x20 || c > 0xFFFF)
            continue;
        const bool drawn = std::any_of(family.begin(), family.end(), [c](const Planned& p) {
            return in_ranges(p.source.ranges, c) && p.face.covers(c);
        });
        if (drawn)
            continue;
        const SystemFace* face = nullptr;
        for (const Planned& p : family) {
            if (p.face.covers(c)) {
                face = &p.face;
                break;
            }
        }
        if (face == nullptr)
            face = finder.covering(c);
        if (face == nullptr)
            continue;
        auto it = std::find_if(extra.begin(), extra.end(),
                               [face](const auto& e) { return e.first.face() == face->face(); });
        if (it == extra.end()) {
            extra.emplace_back(*face, std::set<char32_t>{});
            it = std::prev(extra.end());
        }
        it->second.insert(c);
    }
    std::vector<gui::FontSource> out;
    for (const auto& [face, chars] : extra) {
        const bool dense = std::any_of(chars.begin(), chars.end(), is_east_asian);
        out.push_back({face.face(), to_ranges(chars), dense});
    }
    return out;
}

}  // namespace

FontPlan plan_fonts(std::optional<Language> language, const std::set<char32_t>& user_glyphs) {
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
        std::vector<Planned> out;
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
            out.push_back({f, {f.face(), to_ranges(mine), false}});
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
    plan.now.proportional_sizes.insert(plan.now.proportional_sizes.end(),
                                       std::begin(kMoreProportionalSizes),
                                       std::end(kMoreProportionalSizes));
    plan.now.monospace_sizes.insert(plan.now.monospace_sizes.end(), std::begin(kMoreMonospaceSizes),
                                    std::end(kMoreMonospaceSizes));
    for (auto* sizes : {&plan.now.proportional_sizes, &plan.now.monospace_sizes}) {
        std::sort(sizes->begin(), sizes->end());
        sizes->erase(std::unique(sizes->begin(), sizes->end()), sizes->end());
    }

    const auto latin = latin_and(symbols);
    std::vector<Planned> proportional;
    std::vector<Planned> monospace;
    std::vector<const SystemFace*> prop_own;
    std::vector<const SystemFace*> mono_own;
    if (ui_face) {
        proportional.push_back({*ui_face, {ui_face->face(), latin, false}});
        prop_own.push_back(&*ui_face);
    }
    if (mono_face) {
        monospace.push_back({*mono_face, {mono_face->face(), latin, false}});
        mono_own.push_back(&*mono_face);
    }
    // Letters a monospace face lacks (Vietnamese tone marks, often) come from
    // the interface face rather than the toolkit's replacement box.
    if (ui_face) {
        monospace.push_back({*ui_face, {ui_face->face(), latin, false}});
        mono_own.push_back(&*ui_face);
    }
    const auto prop_fallbacks = fallback_sources(prop_own);
    const auto mono_fallbacks = fallback_sources(mono_own);
    proportional.insert(proportional.end(), prop_fallbacks.begin(), prop_fallbacks.end());
    monospace.insert(monospace.end(), mono_fallbacks.begin(), mono_fallbacks.end());

    for (const auto& [face, ranges] : cjk_faces) {
        proportional.push_back({face, {face.face(), ranges, true}});
        monospace.push_back({face, {face.face(), ranges, true}});
    }
    const auto interface_cjk = to_ranges(east_asian);

    // The everyday characters of the language, baked in the background.
    std::optional<std::pair<std::vector<Planned>, std::vector<Planned>>> later;
    if (language && !cjk_faces.empty()) {
        auto everyday = everyday_cjk_ranges(*language);
        if (!everyday.empty()) {
            everyday.insert(everyday.end(), interface_cjk.begin(), interface_cjk.end());
            later.emplace(proportional, monospace);
            for (auto* family : {&later->first, &later->second}) {
                for (Planned& p : *family) {
                    if (p.source.dense_script)
                        p.source.ranges = everyday;
                }
            }
        }
    }

    // The user's characters go last in each family, after the interface's
    // faces and ranges, which they leave as they are.
    FaceFinder finder;
    auto finish = [&](gui::FontSetup& setup, const std::vector<Planned>& prop,
                      const std::vector<Planned>& mono) {
        setup.proportional = sources_of(prop);
        setup.monospace = sources_of(mono);
        for (auto [family, planned] :
             {std::pair{&setup.proportional, &prop}, std::pair{&setup.monospace, &mono}}) {
            const auto extra = user_glyph_sources(*planned, user_glyphs, finder);
            family->insert(family->end(), extra.begin(), extra.end());
        }
    };
    finish(plan.now, proportional, monospace);
    if (later) {
        gui::FontSetup complete = plan.now;
        finish(complete, later->first, later->second);
        plan.later = std::move(complete);
    }
    return plan;
}

void install_fonts(gui::Gui& gui, std::optional<Language> language) {
    FontPlan plan = plan_fonts(language);
    gui.set_fonts(std::move(plan.now), std::move(plan.later));
}

void install_fonts(gui::Gui& gui, FontRequest& request, std::optional<Language> language) {
    request.language = language;
    FontPlan plan = plan_fonts(language, request.user_glyphs);
    gui.set_fonts(std::move(plan.now), std::move(plan.later));
}

bool add_missing_glyphs(gui::Gui& gui, FontRequest& request) {
    bool added = false;
    for (char32_t c : gui.take_missing_glyphs())
        added = request.user_glyphs.insert(c).second || added;
    if (!added)
        return false;
    install_fonts(gui, request, request.language);
    return true;
}

}  // namespace quillet::ui

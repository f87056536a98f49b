/*
 * Finds scalable font faces through fontconfig and wraps each as a SystemFace holding the file
 * path, the collection index and a shared copy of the face's character set. find_system_face first
 * asks fontconfig for its single best match of family, language and style. It keeps that match
 * only when it is a usable outline face that covers every required character; otherwise
 * first_covering walks fontconfig's sorted list, with those characters added to the pattern.
 * find_face_covering does the same walk for one character over sans-serif. Each public entry runs
 * FcInit once before any query.
 */
#include "theme/system_fonts.hpp"

#include <fontconfig/fontconfig.h>

#include <mutex>
#include <string>

namespace quillet::ui {

// Owns one reference to a fontconfig character set and releases it on destruction; SystemFace
// copies share it through a shared_ptr, so the set lives as long as the last copy.
struct SystemFace::Charset {
    FcCharSet* set = nullptr;
    ~Charset() {
        if (set != nullptr)
            FcCharSetDestroy(set);
    }
};

// False when the face carries no character set, so such a face is treated as covering nothing.
bool SystemFace::covers(char32_t cp) const {
    return charset_ && charset_->set != nullptr && FcCharSetHasChar(charset_->set, cp) != 0;
}

namespace {

std::once_flag g_fc_init;

void ensure_init() {
    std::call_once(g_fc_init, [] { FcInit(); });
}

// A face the rasteriser can bake: an outline (TrueType or CFF) font file.
std::optional<SystemFace> usable_face(FcPattern* p, bool monospace) {
    if (monospace) {
        int spacing = FC_PROPORTIONAL;
        // When monospace is asked, a missing spacing entry or a value below FC_MONO (proportional
        // or dual) rejects the face; FC_MONO and above pass.
        if (FcPatternGetInteger(p, FC_SPACING, 0, &spacing) != FcResultMatch || spacing < FC_MONO) {
            return std::nullopt;
        }
    }
    FcBool scalable = FcFalse;
    if (FcPatternGetBool(p, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable) {
        return std::nullopt;
    }
    FcChar8* format = nullptr;
    // A pattern with no format entry is not rejected here; only a present format other than these
    // two is.
    if (FcPatternGetString(p, FC_FONTFORMAT, 0, &format) == FcResultMatch) {
        const std::string f(reinterpret_cast<const char*>(format));
        if (f != "TrueType" && f != "CFF")
            return std::nullopt;
    }
    FcChar8* file = nullptr;
    if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch || file == nullptr) {
        return std::nullopt;
    }
    int index = 0;
    // With no index entry, index stays 0, the first face of the file.
    FcPatternGetInteger(p, FC_INDEX, 0, &index);
    auto charset = std::make_shared<SystemFace::Charset>();
    FcCharSet* cs = nullptr;
    // A missing charset leaves set null, which makes covers() false for every character and fails
    // covers_all on any non-empty required string.
    if (FcPatternGetCharSet(p, FC_CHARSET, 0, &cs) == FcResultMatch && cs != nullptr) {
        charset->set = FcCharSetCopy(cs);
    }
    // Only the regular face of a collection; variable-font instances carry the
    // instance number in the upper bits, which the rasteriser does not take.
    return SystemFace(gui::FontFace{reinterpret_cast<const char*>(file), index & 0xFFFF},
                      std::move(charset));
}

bool covers_all(const SystemFace& face, std::u32string_view required) {
    for (char32_t c : required) {
        if (!face.covers(c))
            return false;
    }
    return true;
}

FcPattern* make_pattern(std::string_view family, std::string_view lang, std::u32string_view chars,
                        bool monospace) {
    FcPattern* p = FcPatternCreate();
    if (monospace)
        FcPatternAddInteger(p, FC_SPACING, FC_MONO);
    if (!family.empty()) {
        const std::string f(family);
        FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(f.c_str()));
    }
    if (!lang.empty()) {
        const std::string l(lang);
        FcPatternAddString(p, FC_LANG, reinterpret_cast<const FcChar8*>(l.c_str()));
    }
    FcPatternAddInteger(p, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(p, FC_SCALABLE, FcTrue);
    if (!chars.empty()) {
        FcCharSet* cs = FcCharSetCreate();
        for (char32_t c : chars)
            FcCharSetAddChar(cs, c);
        FcPatternAddCharSet(p, FC_CHARSET, cs);
        // The pattern keeps its own copy of the charset, so the local one is released right after
        // adding.
        FcCharSetDestroy(cs);
    }
    // Configuration and default substitution fill in the remaining properties; FcFontMatch and
    // FcFontSort expect a substituted pattern.
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    return p;
}

// The first face of fontconfig's preference order for the pattern that covers
// every required character.
std::optional<SystemFace> first_covering(std::string_view family, std::string_view lang,
                                         std::u32string_view required, bool monospace) {
    FcPattern* p = make_pattern(family, lang, required, monospace);
    FcResult result = FcResultNoMatch;
    // FcFalse for trim keeps every font in the sorted list, not only those that add coverage, so
    // the loop can look past fonts that cover a subset.
    FcFontSet* set = FcFontSort(nullptr, p, FcFalse, nullptr, &result);
    std::optional<SystemFace> found;
    if (set != nullptr) {
        for (int i = 0; i < set->nfont && !found; ++i) {
            auto face = usable_face(set->fonts[i], monospace);
            if (face && covers_all(*face, required))
                found = std::move(face);
        }
        FcFontSetDestroy(set);
    }
    FcPatternDestroy(p);
    return found;
}

}  // namespace

std::optional<SystemFace> find_system_face(std::string_view family, std::string_view lang,
                                           std::u32string_view required, bool monospace) {
    ensure_init();
    // The first match is made without the required characters so the preferred family wins;
    // coverage is checked afterwards.
    FcPattern* p = make_pattern(family, lang, {}, monospace);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, p, &result);
    FcPatternDestroy(p);
    if (match != nullptr) {
        auto face = usable_face(match, monospace);
        FcPatternDestroy(match);
        if (face && covers_all(*face, required))
            return face;
    }
    return first_covering(family, lang, required, monospace);
}

std::optional<SystemFace> find_face_covering(char32_t cp) {
    ensure_init();
    const char32_t one[1] = {cp};
    return first_covering("sans-serif", {}, std::u32string_view(one, 1), false);
}

}  // namespace quillet::ui

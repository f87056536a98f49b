/*
 * Classifies scanned effects and turns the scanned list into the plug-in browser's rows. The
 * platform maker's effects are looked up by subtype in a fixed table; every other effect is
 * classified by substring keywords in its lower-cased name. `next_au_browser_entry` walks the list
 * one passing effect at a time, and `au_browser_rows` collects those rows and orders them with
 * `sort_au_list`. Rows point into the effect vector they came from, so that vector must outlive
 * them unchanged.
 */
#include "quillet/au/au_catalogue.hpp"

#include <algorithm>
#include <array>
#include <numeric>

#include "quillet/base/utf8.hpp"

namespace quillet::au {
namespace {

// Packs the four characters most significant first, matching how the subtype codes are stored; the
// literal's trailing NUL is ignored. The casts to unsigned char keep a byte above 0x7F from
// sign-extending into the upper bits.
constexpr std::uint32_t code_of(const char (&c)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(c[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c[3]));
}

struct PlatformRow {
    std::uint32_t subtype;
    std::string_view label;
    AuGroup group;
    std::uint8_t rank;
    AuDescription description;
};

using D = AuDescription;
using G = AuGroup;
// One row per `AuDescription` except `Generic`: 23 rows plus `Generic` make `kAuDescriptionCount`
// (24). Only the subtype is compared here; the caller has already checked the manufacturer.
constexpr std::array<PlatformRow, 23> kPlatformTable{{
    {code_of("bpas"), "FILTER", G::Eq, 2, D::BandPass},
    {code_of("dcmp"), "DYNAMICS", G::Dynamics, 1, D::DynamicsProcessor},
    {code_of("dely"), "DELAY", G::Reverb, 1, D::Delay},
    {code_of("dist"), "FX", G::VoiceFx, 2, D::Distortion},
    {code_of("filt"), "FILTER", G::Eq, 2, D::Filter},
    {code_of("greq"), "EQ", G::Eq, 2, D::GraphicEq},
    {code_of("hpas"), "FILTER", G::Eq, 2, D::HighPass},
    {code_of("hshf"), "EQ", G::Eq, 2, D::HighShelf},
    {code_of("lmtr"), "LIMITER", G::Dynamics, 1, D::PeakLimiter},
    {code_of("lpas"), "FILTER", G::Eq, 2, D::LowPass},
    {code_of("lshf"), "EQ", G::Eq, 2, D::LowShelf},
    {code_of("mcmp"), "DYNAMICS", G::Dynamics, 1, D::MultibandCompressor},
    {code_of("mrev"), "REVERB", G::Reverb, 1, D::MatrixReverb},
    {code_of("nbeq"), "EQ", G::Eq, 1, D::NBandEq},
    {code_of("nsnd"), "UTILITY", G::VoiceFx, 3, D::NetSend},
    {code_of("nutp"), "PITCH", G::VoiceFx, 1, D::NewTimePitch},
    {code_of("pmeq"), "EQ", G::Eq, 2, D::ParametricEq},
    {code_of("raac"), "MASTER", G::VoiceFx, 3, D::AacPreview},
    {code_of("rogr"), "UTILITY", G::VoiceFx, 3, D::RogerBeep},
    {code_of("rvb2"), "REVERB", G::Reverb, 1, D::Reverb2},
    {code_of("sdly"), "UTILITY", G::Reverb, 3, D::SampleDelay},
    {code_of("tmpt"), "PITCH", G::VoiceFx, 2, D::TimePitch},
    {code_of("vois"), "AI VOICE", G::VoiceFx, 1, D::VoiceIsolation},
}};

struct KeywordRule {
    std::string_view label;
    AuGroup group;
    std::span<const std::string_view> keywords;
};

constexpr std::string_view kEqWords[] = {"eq", "filter", "shelf", "pass"};
constexpr std::string_view kDynamicsWords[] = {
    "comp", "limit", "gate", "dyn", "maxim", "de-ess", "deess", "l2", "pro-l", "pro-c", "pro-mb"};
constexpr std::string_view kSpaceWords[] = {"verb",  "delay", "echo",   "room", "hall",
                                            "plate", "space", "chorus", "flang"};
// Rules are tried in this order and the first keyword found anywhere in the name wins. For
// example, "limit echo" is DYNAMICS, not SPACE, and "eq reverb" is EQ.
const KeywordRule kKeywordRules[] = {
    {"EQ", G::Eq, kEqWords},
    {"DYNAMICS", G::Dynamics, kDynamicsWords},
    {"SPACE", G::Reverb, kSpaceWords},
};

bool contains(std::string_view haystack, std::string_view needle) {
    return haystack.find(needle) != std::string_view::npos;
}

}  // namespace

bool is_platform_effect(const AuEffectInfo& effect) {
    return effect.component_manufacturer == kPlatformManufacturerCode;
}

// Keyword results always carry rank 0 and no description, which sorts other makers' effects ahead
// of the platform's in the browser.
AuClassification classify_by_keywords(std::string_view lower_name) {
    for (const KeywordRule& rule : kKeywordRules) {
        for (std::string_view word : rule.keywords) {
            if (contains(lower_name, word))
                return AuClassification{rule.label, rule.group, 0, std::nullopt};
        }
    }
    return AuClassification{"FX", G::VoiceFx, 0, std::nullopt};
}

// A platform effect whose subtype is not in the table falls back to "STUDIO" in the VoiceFx group
// with rank 2 and the `Generic` description.
AuClassification classify_au_effect(const AuEffectInfo& effect) {
    if (!is_platform_effect(effect))
        return classify_by_keywords(base::to_lower_utf8(effect.name));
    for (const PlatformRow& row : kPlatformTable) {
        if (row.subtype == effect.component_subtype)
            return AuClassification{row.label, row.group, row.rank, row.description};
    }
    return AuClassification{"STUDIO", G::VoiceFx, 2, D::Generic};
}

std::string fourcc_to_text(std::uint32_t code) {
    std::string text(4, '?');
    for (int i = 0; i < 4; ++i) {
        // The shift for byte i is 24 - 8i, giving 24, 16, 8 and 0, so the most significant byte
        // comes first.
        const auto byte = static_cast<unsigned char>(code >> (24 - 8 * i));
        if (byte >= 0x20 && byte <= 0x7E)
            text[static_cast<std::size_t>(i)] = static_cast<char>(byte);
    }
    return text;
}

std::string au_component_key(const AuEffectInfo& effect) {
    std::string key;
    // Three four-character codes plus two slashes make 14 characters.
    key.reserve(14);
    key += fourcc_to_text(effect.component_type);
    key += '/';
    key += fourcc_to_text(effect.component_subtype);
    key += '/';
    key += fourcc_to_text(effect.component_manufacturer);
    return key;
}

bool au_effect_less(const AuEffectInfo& a, const AuEffectInfo& b) {
    const bool a_platform = is_platform_effect(a);
    const bool b_platform = is_platform_effect(b);
    // Differing sources decide alone: true exactly when `a` is another maker's and `b` the
    // platform's, so other makers come first.
    if (a_platform != b_platform)
        return !a_platform;
    // The names are lower-cased again on every comparison, so a sort costs O(n log n) case
    // conversions.
    const std::string a_maker = base::to_lower_utf8(a.manufacturer_name);
    const std::string b_maker = base::to_lower_utf8(b.manufacturer_name);
    if (a_maker != b_maker)
        return a_maker < b_maker;
    return base::to_lower_utf8(a.name) < base::to_lower_utf8(b.name);
}

void sort_au_effects(std::vector<AuEffectInfo>& effects) {
    if (effects.size() < 2)
        return;
    std::stable_sort(effects.begin(), effects.end(), au_effect_less);
}

std::string au_search_needle(std::string_view search) {
    return base::to_lower_utf8(base::trim_unicode_white_space(search));
}

std::optional<AuBrowserEntry> next_au_browser_entry(AuEffectIterator& it, AuEffectIterator end,
                                                    AuSourceFilter source,
                                                    AuDescriptionTexts descriptions, AuGroup group,
                                                    std::string_view needle) {
    // One buffer for every lower-cased text of this call.
    std::string lower;
    for (; it != end; ++it) {
        const AuEffectInfo& effect = *it;
        const bool platform = is_platform_effect(effect);
        if ((source == AuSourceFilter::ThirdParty && platform) ||
            (source == AuSourceFilter::Apple && !platform)) {
            continue;
        }
        AuClassification c;
        // `classify_au_effect` does its own lowering only for non-platform effects; this branch
        // lowers into the shared buffer instead of allocating a new string.
        if (platform) {
            c = classify_au_effect(effect);
        } else {
            base::to_lower_utf8(effect.name, lower);
            c = classify_by_keywords(lower);
        }
        if (group != AuGroup::All && c.group != group)
            continue;
        const std::optional<std::string_view> description =
            c.description ? std::optional(descriptions[static_cast<std::size_t>(*c.description)])
                          : std::nullopt;
        // The needle is compared as given, so it must already be trimmed and lower-cased by
        // `au_search_needle`; an empty needle accepts every effect that passed the tabs.
        if (!needle.empty()) {
            auto matches = [&](std::string_view text) {
                base::to_lower_utf8(text, lower);
                return contains(lower, needle);
            };
            // The label and the component key are lower-cased too, so "aufx/nbeq" or "eq" match
            // even though the label is upper-case.
            const bool found = matches(effect.name) || matches(effect.manufacturer_name) ||
                               matches(c.label) || (description && matches(*description)) ||
                               matches(au_component_key(effect));
            if (!found)
                continue;
        }
        // `effect` points into the caller's vector and stays valid only while that vector is
        // unchanged.
        AuBrowserEntry entry{&effect, c.label, description, c.group, c.rank};
        // `it` moves past the returned effect before returning, so the next call starts at the
        // following one; when nothing passes, `it` is left at `end`.
        ++it;
        return entry;
    }
    return std::nullopt;
}

// Sorts indices with precomputed names and then rebuilds the vector. Rows with equal rank and
// equal lower-cased name keep their scan order because the sort is stable.
void sort_au_list(std::vector<AuBrowserEntry>& rows) {
    if (rows.size() < 2)
        return;
    // The lower-cased names once per row, not once per comparison.
    std::vector<std::string> names(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        base::to_lower_utf8(rows[i].effect->name, names[i]);
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (rows[a].rank != rows[b].rank)
            return rows[a].rank < rows[b].rank;
        return names[a] < names[b];
    });
    std::vector<AuBrowserEntry> sorted;
    sorted.reserve(rows.size());
    for (std::size_t i : order)
        sorted.push_back(rows[i]);
    rows = std::move(sorted);
}

std::vector<AuBrowserEntry> au_browser_rows(const std::vector<AuEffectInfo>& effects,
                                            AuSourceFilter source, AuDescriptionTexts descriptions,
                                            AuGroup group, std::string_view needle) {
    std::vector<AuBrowserEntry> rows;
    AuEffectIterator it = effects.begin();
    // Each call resumes from `it`, so the loop visits every effect exactly once and stops at the
    // first nullopt.
    while (auto entry =
               next_au_browser_entry(it, effects.end(), source, descriptions, group, needle)) {
        rows.push_back(*entry);
    }
    sort_au_list(rows);
    return rows;
}

// The tab counts ignore group, search and classification; the platform count is the total minus
// the other makers' count.
AuSourceCounts count_au_sources(const std::vector<AuEffectInfo>& effects) {
    AuSourceCounts counts;
    counts.total = effects.size();
    for (const AuEffectInfo& e : effects)
        counts.third_party += is_platform_effect(e) ? 0 : 1;
    counts.platform = counts.total - counts.third_party;
    return counts;
}

}  // namespace quillet::au

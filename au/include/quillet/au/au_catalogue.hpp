// The catalogue of scanned effects: the order of the scanned list, the rows of
// the plug-in browser (filtered by source tab, group tab and search text, each
// with a category label, group, rank and, for the platform's own effects, a
// description), and the text forms of four-character codes.
//
// The platform's own effects (manufacturer code 'appl') are classified by a
// fixed table of their subtypes, every other maker's by keywords in the name.
// LV2 has no such maker, so on this platform every listed plug-in takes the
// keyword rules; LV2's own plug-in classes are not consulted.
//
// Runs on the interface thread; nothing here keeps state between calls. The
// browser rebuilds its rows every frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillet/au/au_effect_info.hpp"

namespace quillet::au {

// The browser's source tab.
enum class AuSourceFilter : std::uint8_t { All = 0, ThirdParty = 1, Apple = 2 };

// The browser's group tab; `All` only as the tab that shows every group.
enum class AuGroup : std::uint8_t { All = 0, Eq = 1, Dynamics = 2, Reverb = 3, VoiceFx = 4 };

// The descriptions of the platform's own effects, one per subtype of the table
// and `Generic` for any other subtype. Their texts are the interface's, in its
// language: the caller hands them in, indexed by this enum.
enum class AuDescription : std::uint8_t {
    BandPass,
    DynamicsProcessor,
    Delay,
    Distortion,
    Filter,
    GraphicEq,
    HighPass,
    HighShelf,
    PeakLimiter,
    LowPass,
    LowShelf,
    MultibandCompressor,
    MatrixReverb,
    NBandEq,
    NetSend,
    NewTimePitch,
    ParametricEq,
    AacPreview,
    RogerBeep,
    Reverb2,
    SampleDelay,
    TimePitch,
    VoiceIsolation,
    Generic,
};
inline constexpr std::size_t kAuDescriptionCount = 24;
// The description texts of one language, indexed by `AuDescription`.
using AuDescriptionTexts = std::span<const std::string_view, kAuDescriptionCount>;

// How the catalogue presents one effect.
struct AuClassification {
    // Upper-case category label, the same in every language.
    std::string_view label;
    AuGroup group = AuGroup::VoiceFx;
    // 0 other makers' effects, 1 the platform's prominent ones, 2 regular, 3 utilities.
    std::uint8_t rank = 0;
    // The platform's own effects only.
    std::optional<AuDescription> description;
};

// One row of the browser.
struct AuBrowserEntry {
    const AuEffectInfo* effect = nullptr;
    std::string_view label;
    std::optional<std::string_view> description;
    AuGroup group = AuGroup::VoiceFx;
    std::uint8_t rank = 0;
};

bool is_platform_effect(const AuEffectInfo& effect);

// The platform's effects by the subtype table (all four characters must match,
// else "STUDIO"); every other effect by the keyword rules on its lower-cased name.
AuClassification classify_au_effect(const AuEffectInfo& effect);
// The keyword rules alone, on an already lower-cased name: the first rule with
// a keyword contained in it decides ("EQ", "DYNAMICS", "SPACE", else "FX").
AuClassification classify_by_keywords(std::string_view lower_name);

// Exactly four characters, most significant byte first; a byte outside
// 0x20..0x7E is written "?".
std::string fourcc_to_text(std::uint32_t code);
// "type/subtype/manufacturer", e.g. "aufx/nbeq/appl".
std::string au_component_key(const AuEffectInfo& effect);

// The scanned list's order: other makers before the platform's, then by
// lower-cased maker name, then by lower-cased name (byte by byte; a prefix first).
bool au_effect_less(const AuEffectInfo& a, const AuEffectInfo& b);
// Stable sort by au_effect_less.
void sort_au_effects(std::vector<AuEffectInfo>& effects);

// The search text as the browser matches it: Unicode white space trimmed at
// both ends, lower-cased.
std::string au_search_needle(std::string_view search);

// The next effect from `it` (advanced past it) that passes the source tab, the
// group tab and the search needle, as a row; none at `end`.
using AuEffectIterator = std::vector<AuEffectInfo>::const_iterator;
std::optional<AuBrowserEntry> next_au_browser_entry(AuEffectIterator& it, AuEffectIterator end,
                                                    AuSourceFilter source,
                                                    AuDescriptionTexts descriptions, AuGroup group,
                                                    std::string_view needle);
// Stable sort by rank, then lower-cased effect name byte by byte.
void sort_au_list(std::vector<AuBrowserEntry>& rows);
// Every row of `effects` for the tabs and needle, sorted.
std::vector<AuBrowserEntry> au_browser_rows(const std::vector<AuEffectInfo>& effects,
                                            AuSourceFilter source, AuDescriptionTexts descriptions,
                                            AuGroup group, std::string_view needle);

// The tabs' counts over the whole list, whatever the search and group.
struct AuSourceCounts {
    std::size_t total = 0;
    std::size_t third_party = 0;
    std::size_t platform = 0;
};
AuSourceCounts count_au_sources(const std::vector<AuEffectInfo>& effects);

}  // namespace quillet::au

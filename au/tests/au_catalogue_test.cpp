// The scanned list's order, the browser rows and the code texts, on tables of
// made-up effects and on the real swh and mda plug-ins.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "au_fixtures.hpp"
#include "quillet/au/au_catalogue.hpp"
#include "quillet/au/au_instance.hpp"
#include "quillet/au/au_scan.hpp"
#include "quillet/testing/temp_dir.hpp"

namespace quillet::au {
namespace {

constexpr std::uint32_t code(const char (&c)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(c[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c[3]));
}

AuEffectInfo effect(std::string name, std::string maker, std::uint32_t subtype,
                    std::uint32_t manufacturer) {
    return AuEffectInfo{std::move(name), std::move(maker), code("aufx"), subtype, manufacturer, 1};
}

AuEffectInfo other(std::string name, std::string maker = "Maker") {
    return effect(std::move(name), std::move(maker), code("abcd"), code("Mkr1"));
}

AuEffectInfo platform(std::string name, const char (&subtype)[5]) {
    return effect(std::move(name), "Apple", code(subtype), kPlatformManufacturerCode);
}

// Stand-in descriptions: "d<index>".
const std::array<std::string, kAuDescriptionCount> kDescriptionStore = [] {
    std::array<std::string, kAuDescriptionCount> a;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Appended to rather than "d" + std::to_string(i): g++ 12 misreads the
        // inlined insert at the front of a temporary at -O2 and above as an
        // overlapping copy of absurd size (-Wrestrict, -Wstringop-overflow).
        a[i] = "d";
        a[i] += std::to_string(i);
    }
    return a;
}();
const std::array<std::string_view, kAuDescriptionCount> kDescriptions = [] {
    std::array<std::string_view, kAuDescriptionCount> a;
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i] = kDescriptionStore[i];
    return a;
}();

std::vector<std::string> names_of(const std::vector<AuBrowserEntry>& rows) {
    std::vector<std::string> names;
    for (const auto& r : rows)
        names.push_back(r.effect->name);
    return names;
}

std::vector<AuBrowserEntry> rows(const std::vector<AuEffectInfo>& effects, std::string_view search,
                                 AuSourceFilter source = AuSourceFilter::All,
                                 AuGroup group = AuGroup::All) {
    return au_browser_rows(effects, source, kDescriptions, group, au_search_needle(search));
}

TEST(au, catalogue_keyword_rules_take_the_first_rule_that_matches) {
    const struct {
        const char* name;
        std::string_view label;
        AuGroup group;
    } cases[] = {
        {"Pro-L 2", "DYNAMICS", AuGroup::Dynamics},
        {"Big Hall", "SPACE", AuGroup::Reverb},
        {"FreqShift", "EQ", AuGroup::Eq},  // "eq" inside a word
        {"Saturator", "FX", AuGroup::VoiceFx},
        {"Tape Echo Comp", "DYNAMICS", AuGroup::Dynamics},  // before "SPACE"
        {"HIGH SHELF", "EQ", AuGroup::Eq},                  // upper case counts
        {"DE-ESSER", "DYNAMICS", AuGroup::Dynamics},
        {"Flanger", "SPACE", AuGroup::Reverb},
        {"", "FX", AuGroup::VoiceFx},
    };
    for (const auto& c : cases) {
        const AuClassification k = classify_au_effect(other(c.name));
        EXPECT_EQ(k.label, c.label) << c.name;
        EXPECT_EQ(k.group, c.group) << c.name;
        EXPECT_EQ(k.rank, 0) << c.name;
        EXPECT_FALSE(k.description) << c.name;
    }
    // Another maker's effect with a subtype of the platform's table is still
    // classified by its name.
    EXPECT_EQ(classify_au_effect(effect("Thing", "X", code("nbeq"), code("Mkr1"))).label, "FX");
}

TEST(au, catalogue_platform_table_by_all_four_characters) {
    const struct {
        const char (&subtype)[5];
        std::string_view label;
        AuGroup group;
        std::uint8_t rank;
        AuDescription description;
    } cases[] = {
        {"bpas", "FILTER", AuGroup::Eq, 2, AuDescription::BandPass},
        {"vois", "AI VOICE", AuGroup::VoiceFx, 1, AuDescription::VoiceIsolation},
        {"sdly", "UTILITY", AuGroup::Reverb, 3, AuDescription::SampleDelay},
        {"nbeq", "EQ", AuGroup::Eq, 1, AuDescription::NBandEq},
        {"nbeQ", "STUDIO", AuGroup::VoiceFx, 2, AuDescription::Generic},
        {"xyzw", "STUDIO", AuGroup::VoiceFx, 2, AuDescription::Generic},
    };
    for (const auto& c : cases) {
        const AuClassification k = classify_au_effect(platform("Unit", c.subtype));
        EXPECT_EQ(k.label, c.label) << c.subtype;
        EXPECT_EQ(k.group, c.group) << c.subtype;
        EXPECT_EQ(k.rank, c.rank) << c.subtype;
        EXPECT_EQ(k.description, c.description) << c.subtype;
    }
}

TEST(au, catalogue_code_texts) {
    EXPECT_EQ(fourcc_to_text(code("aufx")), "aufx");
    EXPECT_EQ(fourcc_to_text(0x61007566), "a?uf");  // a zero byte
    EXPECT_EQ(fourcc_to_text(0x7F1F20FF), "?? ?");  // outside 0x20..0x7E
    EXPECT_EQ(au_component_key(platform("AUNBandEQ", "nbeq")), "aufx/nbeq/appl");
}

TEST(au, catalogue_scanned_list_order) {
    std::vector<AuEffectInfo> list = {
        platform("AUDelay", "dely"), other("zeta", "beta"),          other("Alpha", "Beta"),
        other("alpha", "beta"),  // equal to the one before once lower-cased
        other("Al", "beta"),     // a prefix sorts first
        other("Gamma", "alpha"),     platform("AUBandpass", "bpas"),
    };
    sort_au_effects(list);
    std::vector<std::string> names;
    for (const auto& e : list)
        names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Gamma", "Al", "Alpha", "alpha", "zeta",
                                               "AUBandpass", "AUDelay"}));
}

TEST(au, catalogue_rows_filter_search_and_order) {
    const std::vector<AuEffectInfo> list = {
        other("Shimmer Hall"),
        other("ÉCHO Délai", "Ünïcode"),
        other("twin", "First"),
        other("Twin", "Second"),  // same lower-cased name: keeps the scan order
        platform("AUSampleDelay", "sdly"),
        platform("AUMatrixReverb", "mrev"),
        platform("AUNBandEQ", "nbeq"),
        platform("AUDelay", "dely"),
        platform("AUMystery", "myst"),
    };
    // Search by lower case finds an upper-case non-ASCII name; white space
    // around the search text does not count.
    EXPECT_EQ(names_of(rows(list, " écho ")), (std::vector<std::string>{"ÉCHO Délai"}));
    EXPECT_EQ(names_of(rows(list, "ÜNÏ")), (std::vector<std::string>{"ÉCHO Délai"}));
    // " NBEQ " finds the unit through its component key; "appl" every
    // platform unit, in rank order.
    EXPECT_EQ(names_of(rows(list, " NBEQ ")), (std::vector<std::string>{"AUNBandEQ"}));
    EXPECT_EQ(names_of(rows(list, "appl")),
              (std::vector<std::string>{"AUDelay", "AUMatrixReverb", "AUNBandEQ", "AUMystery",
                                        "AUSampleDelay"}));
    // The label and the description are searched too.
    EXPECT_EQ(names_of(rows(list, "studio")), (std::vector<std::string>{"AUMystery"}));
    EXPECT_EQ(names_of(rows(list, "D13")), (std::vector<std::string>{"AUNBandEQ"}));

    // The platform's reverb group: rank 1 before rank 3.
    EXPECT_EQ(names_of(rows(list, "", AuSourceFilter::Apple, AuGroup::Reverb)),
              (std::vector<std::string>{"AUDelay", "AUMatrixReverb", "AUSampleDelay"}));
    // Names compare byte by byte once lower-cased ("é" after "t"); equal
    // names keep the scan order.
    const auto all = rows(list, "", AuSourceFilter::ThirdParty);
    EXPECT_EQ(names_of(all),
              (std::vector<std::string>{"Shimmer Hall", "twin", "Twin", "ÉCHO Délai"}));
    EXPECT_EQ(all[1].effect->manufacturer_name, "First");
    EXPECT_FALSE(all[0].description);
    EXPECT_EQ(all[0].label, "SPACE");

    const auto mystery = rows(list, "mystery");
    ASSERT_EQ(mystery.size(), 1u);
    EXPECT_EQ(mystery[0].description, "d23");
    EXPECT_TRUE(rows(list, "nothing like this").empty());

    const AuSourceCounts counts = count_au_sources(list);
    EXPECT_EQ(counts.total, 9u);
    EXPECT_EQ(counts.third_party, 4u);
    EXPECT_EQ(counts.platform, 5u);
}

TEST(au, scan_lists_the_real_plugins_sorted_with_their_categories) {
    const std::vector<AuEffectInfo> scanned = scan_au_effects();
    EXPECT_TRUE(std::is_sorted(scanned.begin(), scanned.end(), au_effect_less));
    const AuSourceCounts counts = count_au_sources(scanned);
    EXPECT_GT(counts.total, 50u);
    // Every LV2 plug-in is another maker's.
    EXPECT_EQ(counts.third_party, counts.total);
    EXPECT_EQ(counts.platform, 0u);

    std::map<std::string, std::string_view> label_of;
    for (const auto& row :
         au_browser_rows(scanned, AuSourceFilter::All, kDescriptions, AuGroup::All, "")) {
        label_of[row.effect->manufacturer_name + ": " + row.effect->name] = row.label;
    }
    const std::pair<const char*, std::string_view> expected[] = {
        {testing::kAmp, "FX"},
        {testing::kLimiter, "DYNAMICS"},
        {testing::kDelay, "SPACE"},
        {testing::kDetune, "FX"},
        {"David Robillard: MDA De-ess", "DYNAMICS"},
        {"David Robillard: MDA RezFilter", "EQ"},
        {"David Robillard: MDA DubDelay", "SPACE"},
        {"Steve Harris: Plate reverb", "SPACE"},
    };
    for (const auto& [name, label] : expected) {
        ASSERT_TRUE(label_of.count(name)) << name;
        EXPECT_EQ(label_of[name], label) << name;
    }
}

TEST(au, rescan_finds_a_newly_installed_plugin_and_it_instantiates) {
    // Built in a named string: g++ 12 at -O3 takes the compare of a concatenated
    // temporary for a read past its small-string buffer and stops the build.
    auto is_probe = [](const AuEffectInfo& e) {
        std::string label = e.manufacturer_name;
        label.append(": ").append(e.name);
        return label == std::string_view(testing::kProbe);
    };
    // Made before the plug-in is installed, kept across the rescans.
    auto amp = AuInstance::create(testing::slot_for(testing::kAmp, 1), 48000);
    ASSERT_TRUE(amp);
    {
        quillet::testing::TempDir folder;
        quillet::testing::ScopedEnv path(
            "LV2_PATH", folder.path().string() + ":/usr/lib/x86_64-linux-gnu/lv2:/usr/lib/lv2");
        const auto before = scan_au_effects();
        EXPECT_FALSE(std::any_of(before.begin(), before.end(), is_probe));
        std::filesystem::copy(std::filesystem::path(QUILLET_BINARY_DIR) / "test-lv2", folder.path(),
                              std::filesystem::copy_options::recursive);
        const auto after = scan_au_effects();
        EXPECT_EQ(after.size(), before.size() + 2);  // the probe and its mono form

        const auto listed = std::find_if(after.begin(), after.end(), is_probe);
        ASSERT_NE(listed, after.end());
        settings::AuPluginSlot slot;
        slot.id = 2;
        slot.component_type = listed->component_type;
        slot.component_subtype = listed->component_subtype;
        slot.component_manufacturer = listed->component_manufacturer;
        auto probe = AuInstance::create(slot, 48000);
        ASSERT_TRUE(probe) << probe.error().to_string();
        std::vector<float> left(256, 0.5f), right(256, 0.5f);
        EXPECT_EQ((*probe)->process(left, right, 48000), 0);
        EXPECT_EQ((*amp)->process(left, right, 48000), 0);
    }
    // The folder is gone again: the next scan is the test process's usual one.
    EXPECT_FALSE(scan_au_effects().empty());
}

}  // namespace
}  // namespace quillet::au

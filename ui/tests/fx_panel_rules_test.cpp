// The FX panel's rules as tables: knob groups, read-outs, summaries, chips and
// presets, tabs, the section protocol, the noise-profile view and the swatch.
#include <gtest/gtest.h>

#include "project_fixtures.hpp"
#include "quillet/ui/fx_panel/fx_panel.hpp"
#include "quillet/ui/fx_panel/fx_section.hpp"
#include "quillet/ui/fx_panel/knob_groups.hpp"
#include "quillet/ui/fx_panel/track_sections.hpp"

using namespace quillet;
using namespace quillet::ui;
using settings::CompressorConfig;
using settings::DeEsserConfig;
using settings::DelayConfig;
using settings::NoiseGateConfig;
using settings::NoiseReductionConfig;
using settings::ParametricEqConfig;
using settings::ReverbConfig;
using settings::TruePeakLimiterConfig;

namespace {

// One expected knob row: the config member it edits plus each shape field expect_group compares.
template <class R>
struct Want {
    float R::*field;
    const char* label;
    float min, max, def;
    KnobMap map;
    float diameter;
    KnobReadout readout;
    KnobAccent accent;
};

// Compares a knob group with its table row by row; rows are matched by position, so table order is
// part of what is tested.
template <class R, std::size_t N>
void expect_group(const std::array<KnobRow<R>, N>& got, const std::vector<Want<R>>& want,
                  const char* name) {
    // ASSERT stops before indexing when the counts differ, so a short table cannot read past
    // `want`.
    ASSERT_EQ(N, want.size()) << name;
    for (std::size_t i = 0; i < N; ++i) {
        const KnobRow<R>& g = got[i];
        const Want<R>& w = want[i];
        // Names the group and label in every failure, so a mismatch points to one knob.
        SCOPED_TRACE(std::string(name) + " " + w.label);
        // Member pointers are compared with == inside EXPECT_TRUE.
        EXPECT_TRUE(g.field == w.field);
        EXPECT_EQ(g.shape.label, w.label);
        EXPECT_EQ(g.shape.min, w.min);
        EXPECT_EQ(g.shape.max, w.max);
        EXPECT_EQ(g.shape.default_value, w.def);
        EXPECT_EQ(g.shape.map, w.map);
        EXPECT_EQ(g.shape.diameter, w.diameter);
        EXPECT_EQ(g.shape.readout, w.readout);
        EXPECT_EQ(g.shape.accent, w.accent);
    }
}

// Short aliases keep each table row on one line.
constexpr auto Lin = KnobMap::Linear;
constexpr auto Log = KnobMap::Logarithmic;
constexpr auto Bip = KnobMap::Bipolar;
using R = KnobReadout;
constexpr auto A = KnobAccent::A;
constexpr auto M = KnobAccent::M;

// Builds a slot whose id, name and enabled flag vary and whose state string is fixed, so tests can
// check that states survive and ids keep their order.
settings::AuPluginSlot slot(std::uint64_t id, bool enabled) {
    settings::AuPluginSlot s;
    s.id = id;
    s.name = "Unit " + std::to_string(id);
    s.enabled = enabled;
    s.state_plist_b64 = "c3RhdGU=";
    return s;
}

}  // namespace

TEST(FxPanelRules, KnobGroupsHoldTheTableOfTheDesign) {
    using P = ParametricEqConfig;
    using C = CompressorConfig;
    // The track EQ's gain knobs are bipolar over ±18 dB and its filters logarithmic; HPF defaults
    // to its 20 Hz minimum and LPF to its 20000 Hz maximum.
    expect_group<P>(fx_knobs::kEq,
                    {{&P::high_pass_hz, "HPF", 20, 500, 20, Log, 28, R::HighPassHz, M},
                     {&P::low_gain_db, "LOW", -18, 18, 0, Bip, 28, R::SignedDb, A},
                     {&P::mid_gain_db, "MID", -18, 18, 0, Bip, 28, R::SignedDb, A},
                     {&P::high_gain_db, "HIGH", -18, 18, 0, Bip, 28, R::SignedDb, A},
                     {&P::low_pass_hz, "LPF", 2000, 20000, 20000, Log, 28, R::LowPassHz, M}},
                    "eq");
    // Compressor main knobs are 32 wide and timing knobs 28; only the timing group uses the M
    // accent throughout.
    expect_group<C>(fx_knobs::kCompressor,
                    {{&C::threshold_db, "THRESH", -60, 0, -18, Lin, 32, R::Db1, A},
                     {&C::ratio, "RATIO", 1, 20, 4, Log, 32, R::Ratio, A},
                     {&C::makeup_gain_db, "MAKEUP", -6, 24, 0, Bip, 32, R::SignedDb, A}},
                    "compressor");
    expect_group<C>(fx_knobs::kCompressorTiming,
                    {{&C::attack_ms, "ATTACK", 0.5f, 100, 10, Log, 28, R::Ms1, M},
                     {&C::release_ms, "RELEASE", 10, 1000, 120, Log, 28, R::Ms0, M},
                     {&C::knee_db, "KNEE", 0, 12, 6, Lin, 28, R::Db1, M}},
                    "compressor timing");
    expect_group<NoiseGateConfig>(
        fx_knobs::kGate,
        {{&NoiseGateConfig::threshold_db, "THRESH", -70, -10, -42, Lin, 30, R::Db0, A},
         {&NoiseGateConfig::range_db, "RANGE", -80, 0, -36, Lin, 30, R::Db0, A},
         {&NoiseGateConfig::hold_ms, "HOLD", 5, 500, 90, Log, 30, R::Ms0, M}},
        "gate");
    expect_group<DeEsserConfig>(
        fx_knobs::kDeEsser,
        {{&DeEsserConfig::freq_hz, "FREQ", 3500, 10000, 6500, Log, 30, R::Frequency, A},
         {&DeEsserConfig::threshold_db, "THRESH", -48, -6, -24, Lin, 30, R::Db0, A},
         {&DeEsserConfig::max_reduction_db, "MAX GR", 0, 24, 9, Lin, 30, R::ReductionDb, A}},
        "de-esser");
    expect_group<NoiseReductionConfig>(
        fx_knobs::kNoiseReduction,
        {{&NoiseReductionConfig::reduction_db, "REDUCE", 0, 48, 12, Lin, 30, R::ReductionDb, A},
         {&NoiseReductionConfig::sensitivity, "SENS", 0.5f, 6, 2, Lin, 30, R::Times, A}},
        "noise reduction");
    // kSmoothing is read as a single shape, not a KnobRow, so only its shape fields are checked
    // here; its value passes through smoothing_bins, tested below.
    EXPECT_EQ(fx_knobs::kSmoothing.label, "SMOOTH");
    EXPECT_EQ(fx_knobs::kSmoothing.max, 6.0f);
    EXPECT_EQ(fx_knobs::kSmoothing.default_value, 2.0f);
    EXPECT_EQ(fx_knobs::kSmoothing.accent, M);
    expect_group<DelayConfig>(
        fx_knobs::kDelay,
        {{&DelayConfig::delay_ms, "TIME", 10, 1500, 320, Log, 28, R::Ms0, A},
         {&DelayConfig::feedback, "FDBK", 0, 0.88f, 0.35f, Lin, 28, R::Percent, A},
         {&DelayConfig::tone_hz, "TONE", 800, 18000, 6500, Log, 28, R::Frequency, M},
         {&DelayConfig::mix, "MIX", 0, 1, 0.22f, Lin, 28, R::Percent, A}},
        "delay");
    expect_group<ReverbConfig>(
        fx_knobs::kReverb,
        {{&ReverbConfig::room_size, "SIZE", 0.1f, 0.96f, 0.58f, Lin, 26, R::Percent, A},
         {&ReverbConfig::damping, "DAMP", 0, 1, 0.45f, Lin, 26, R::Percent, M},
         {&ReverbConfig::pre_delay_ms, "PRE-D", 0, 80, 18, Lin, 26, R::Ms0, M},
         {&ReverbConfig::width, "WIDTH", 0, 1, 0.85f, Lin, 26, R::Percent, M},
         {&ReverbConfig::mix, "MIX", 0, 1, 0.22f, Lin, 26, R::Percent, A}},
        "reverb");
    // The limiter ceiling tops out at -0.1 and defaults to -1, read out in dBTP.
    expect_group<TruePeakLimiterConfig>(
        fx_knobs::kLimiter,
        {{&TruePeakLimiterConfig::input_drive_db, "DRIVE", 0, 24, 0, Lin, 32, R::SignedDb, A},
         {&TruePeakLimiterConfig::ceiling_dbtp, "CEIL", -6, -0.1f, -1, Lin, 32, R::DbTruePeak, A},
         {&TruePeakLimiterConfig::release_ms, "RELEASE", 10, 500, 80, Log, 32, R::Ms0, M}},
        "limiter");
    // The master EQ repeats the track EQ's fields with narrower ranges: ±12 dB gains, HPF up to
    // 250 Hz, LPF from 4000 Hz, and 26-wide knobs.
    expect_group<P>(fx_knobs::kMasterEq,
                    {{&P::high_pass_hz, "HPF", 20, 250, 20, Log, 26, R::HighPassHz, M},
                     {&P::low_gain_db, "LOW", -12, 12, 0, Bip, 26, R::SignedDb, A},
                     {&P::mid_gain_db, "MID", -12, 12, 0, Bip, 26, R::SignedDb, A},
                     {&P::high_gain_db, "HIGH", -12, 12, 0, Bip, 26, R::SignedDb, A},
                     {&P::low_pass_hz, "LPF", 4000, 20000, 20000, Log, 26, R::LowPassHz, M}},
                    "master eq");
    // Glue compression uses four knobs over the same CompressorConfig fields as the track
    // compressor but with its own ranges, among them a 1 to 10 ratio and a 25 ms attack.
    expect_group<C>(fx_knobs::kGlueComp,
                    {{&C::threshold_db, "THRESH", -40, 0, -14, Lin, 28, R::Db1, A},
                     {&C::ratio, "RATIO", 1, 10, 2, Log, 28, R::Ratio, A},
                     {&C::attack_ms, "ATK", 1, 100, 25, Log, 28, R::Ms0, M},
                     {&C::makeup_gain_db, "MAKEUP", -6, 12, 0, Bip, 28, R::SignedDb, M}},
                    "glue");
}

TEST(FxPanelRules, ReadOuts) {
    struct Case {
        KnobReadout readout;
        float value;
        const char* text;
    };
    // Pairs on either side of the same readout pin its edges: 21.0 Hz high-pass reads OFF but 21.6
    // rounds to 22, and 19900 Hz low-pass reads OFF while 19899 shows 19.9k. Frequencies of 1000
    // and up show as kHz with one decimal; 900 stays plain.
    const Case cases[] = {
        {R::HighPassHz, 21.0f, "OFF"},
        {R::HighPassHz, 21.6f, "22"},
        {R::HighPassHz, 250.0f, "250"},
        {R::LowPassHz, 19900.0f, "OFF"},
        {R::LowPassHz, 19899.0f, "19.9k"},
        {R::LowPassHz, 4000.0f, "4.0k"},
        {R::Frequency, 6500.0f, "6.5k"},
        {R::Frequency, 900.0f, "900"},
        {R::Percent, 0.88f, "88%"},
        {R::Percent, 0.1f, "10%"},
        {R::SignedDb, 0.0f, "+0.0dB"},
        {R::SignedDb, -3.26f, "-3.3dB"},
        {R::ReductionDb, 9.0f, "-9dB"},
        {R::Ratio, 4.0f, "4.0:1"},
        {R::Ms1, 1.5f, "1.5ms"},
        {R::Ms0, 119.6f, "120ms"},
        {R::Times, 2.0f, "2.00x"},
        {R::Db0, -42.0f, "-42dB"},
        {R::DbTruePeak, -0.1f, "-0.1dBTP"},
        {R::Bins, 2.5f, "3 bin"},
    };
    // The value is streamed on failure so the failing case can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(knob_readout(c.readout, c.value), c.text) << c.value;

    // SMOOTH writes its float copy back rounded, halves away from zero.
    EXPECT_EQ(smoothing_bins(2.5f), 3u);
    EXPECT_EQ(smoothing_bins(2.49f), 2u);
    EXPECT_EQ(smoothing_bins(0.0f), 0u);
    // NaN gives zero bins.
    EXPECT_EQ(smoothing_bins(NAN), 0u);
}

TEST(FxPanelRules, Summaries) {
    const Language en = Language::English;
    NoiseGateConfig gate;
    DeEsserConfig deesser;
    // Default gate and de-esser configs are both disabled, giving "Off".
    EXPECT_EQ(gate_deesser_summary(gate, deesser, en), "Off");
    gate.enabled = true;
    // A gate alone shows its threshold, here the -42 dB default.
    EXPECT_EQ(gate_deesser_summary(gate, deesser, en), "Gate -42dB");
    deesser.enabled = true;
    EXPECT_EQ(gate_deesser_summary(gate, deesser, en), "Gate + De-Esser");
    gate.enabled = false;
    // A de-esser alone shows its frequency in the same form as the Frequency readout: 6500 gives
    // 6.5k and 900 stays 900.
    EXPECT_EQ(gate_deesser_summary(gate, deesser, en), "De-Ess 6.5k");
    deesser.freq_hz = 900.0f;
    EXPECT_EQ(gate_deesser_summary(gate, deesser, en), "De-Ess 900");

    NoiseReductionConfig nr;
    // A captured profile reads "Profiled" even while noise reduction is disabled.
    EXPECT_EQ(noise_reduction_summary(nr, true, en), "Profiled");
    EXPECT_EQ(noise_reduction_summary(nr, false, en), "Off");
    EXPECT_EQ(noise_reduction_summary(nr, false, Language::Japanese), "オフ");
    nr.enabled = true;
    // Enabled without a profile, the summary shows the reduction amount, 12 dB by default.
    EXPECT_EQ(noise_reduction_summary(nr, false, en), "-12dB");

    ParametricEqConfig eq;
    eq.enabled = true;
    eq.low_gain_db = 3.4f;
    eq.high_gain_db = -1.6f;
    // Gains round to whole dB with a sign: 3.4 gives +3, the default mid 0 gives +0 and -1.6 gives
    // -2.
    EXPECT_EQ(eq_summary(eq, en), "L+3 M+0 H-2");
    CompressorConfig comp;
    comp.enabled = true;
    // Default compressor values give -18 dB at 4.0:1.
    EXPECT_EQ(compressor_summary(comp, en), "-18dB · 4.0:1");
    DelayConfig delay;
    delay.enabled = true;
    EXPECT_EQ(delay_summary(delay, en), "320ms · 22%");
    ReverbConfig reverb;
    EXPECT_EQ(reverb_summary(reverb, en), "Off");
    reverb.enabled = true;
    EXPECT_EQ(reverb_summary(reverb, en), "Mix 22%");
}

TEST(FxPanelRules, ChipsAndPresets) {
    // "Flat" and "Default" leave `enabled` as it was.
    ParametricEqConfig eq{false, 85, 150, -2, 3200, 3.5f, 1.2f, 9000, 2, 18500};
    // The first config starts disabled, so flattening it equals a default config, which is
    // therefore disabled too.
    eq_flat(eq);
    EXPECT_EQ(eq, ParametricEqConfig{});
    eq.enabled = true;
    eq.mid_gain_db = 4.0f;
    // With `enabled` set, flattening keeps it on while zeroing the gains.
    eq_flat(eq);
    EXPECT_TRUE(eq.enabled);
    EXPECT_EQ(eq.mid_gain_db, 0.0f);
    CompressorConfig comp{false, -30, 8, 1, 50, 2, 6};
    compressor_default(comp);
    EXPECT_EQ(comp, CompressorConfig{});
    NoiseGateConfig gate{true, -20, -10, 1, 10, 10};
    // gate_default keeps `enabled` true and restores every other gate value.
    gate_default(gate);
    EXPECT_EQ(gate, (NoiseGateConfig{true, -42, -36, 4, 90, 160}));
    DeEsserConfig deesser{true, 4000, -10, 20};
    deesser_default(deesser);
    EXPECT_EQ(deesser, (DeEsserConfig{true, 6500, -24, 9}));

    // Presets write every value and switch their effect on.
    apply_preset(eq, kEqPresets[1]);
    EXPECT_EQ(eq, (ParametricEqConfig{true, 30, 110, 4.5f, 450, -2, 1, 8000, 1, 20000}));
    comp = {};
    apply_preset(comp, kCompressorPresets[1]);
    EXPECT_EQ(comp, (CompressorConfig{true, -10, 12, 1.5f, 60, 2, 3}));
    ReverbConfig reverb;
    apply_preset(reverb, kReverbPresets[2]);
    EXPECT_EQ(reverb, (ReverbConfig{true, 0.84f, 0.52f, 32, 1.0f, 0.30f}));

    // "Bypass" on a track with three slots: kept in order with their states,
    // all disabled; every effect at its defaults and off.
    settings::TrackFxConfig fx;
    fx.au_plugins = {slot(1, true), slot(2, false), slot(3, true)};
    fx.eq = eq;
    fx.delay = {true, 100, 0.5f, 0.5f, false, 2000};
    fx.noise_reduction.enabled = true;
    fx.noise_reduction.freq_smoothing_bins = 5;
    // Bypass resets the built-in effects and keeps the slot list, only disabling each slot.
    bypass_track(fx);
    ASSERT_EQ(fx.au_plugins.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(fx.au_plugins[i].id, i + 1);
        EXPECT_FALSE(fx.au_plugins[i].enabled);
        EXPECT_EQ(fx.au_plugins[i].state_plist_b64, "c3RhdGU=");
    }
    // Comparing with a default config that has the same slots shows that every other field went
    // back to its default.
    settings::TrackFxConfig defaults;
    defaults.au_plugins = fx.au_plugins;
    EXPECT_EQ(fx, defaults);
    EXPECT_TRUE(fx.delay.ping_pong);

    // "Vocal Chain" leaves noise reduction, delay, reverb and the slots alone
    // and sets the de-esser's maximum reduction to 8 dB.
    fx.delay = {true, 100, 0.5f, 0.5f, false, 2000};
    fx.reverb = reverb;
    const auto before = fx;
    vocal_chain(fx);
    EXPECT_EQ(fx.delay, before.delay);
    EXPECT_EQ(fx.reverb, before.reverb);
    EXPECT_EQ(fx.noise_reduction, before.noise_reduction);
    EXPECT_EQ(fx.au_plugins, before.au_plugins);
    EXPECT_EQ(fx.deesser, (DeEsserConfig{true, 6500, -24, 8}));
    EXPECT_EQ(fx.gate, (NoiseGateConfig{true, -42, -36, 4, 95, 160}));
    EXPECT_EQ(fx.eq,
              (ParametricEqConfig{true, 85, 150, -1.5f, 3200, 3.0f, 1.2f, 9500, 1.5f, 18500}));
    EXPECT_EQ(fx.compressor, (CompressorConfig{true, -21, 3.5f, 8, 110, 6, 3.5f}));
}

TEST(FxPanelRules, CurrentTrackTabsAndDots) {
    core::Project p(48000);
    // No tracks: no current track, "Track FX" without a dot.
    EXPECT_FALSE(current_track_index(p, std::nullopt));
    FxTabs tabs = fx_tabs(p, std::nullopt);
    EXPECT_EQ(tabs.track_title, "Track FX");
    EXPECT_FALSE(tabs.track_active);
    EXPECT_EQ(tabs.master_title, "Master Bus");
    EXPECT_FALSE(tabs.master_active);

    const auto first = ui::testing::add_clip_track(p, 0, 64);
    const auto second = ui::testing::add_clip_track(p, 0, 64);
    EXPECT_EQ(current_track_index(p, second), 1u);
    // No selection falls back to the first track, index 0.
    EXPECT_EQ(current_track_index(p, std::nullopt), 0u);
    // A stale selection falls back to the first track, whose slots count.
    p.tracks.edit(0).fx.au_plugins = {slot(7, false), slot(8, false)};
    // An id built as the sum of both track ids plus 100 differs from each of them, so it stands
    // for a selection that no longer exists.
    const auto stale = current_track_index(p, second + first + 100);
    ASSERT_EQ(stale, 0u);
    tabs = fx_tabs(p, stale);
    // The title counts slots whether or not they are enabled, so two disabled slots read "(2 LV2)"
    // while the dot stays off.
    EXPECT_EQ(tabs.track_title, "Track FX (2 LV2)");
    EXPECT_FALSE(tabs.track_active);
    p.tracks.edit(0).fx.au_plugins[1].enabled = true;
    // The dot lights for any enabled slot, or for any enabled built-in effect, as the reverb case
    // next shows.
    EXPECT_TRUE(fx_tabs(p, stale).track_active);
    p.tracks.edit(0).fx.au_plugins[1].enabled = false;
    p.tracks.edit(0).fx.reverb.enabled = true;
    EXPECT_TRUE(fx_tabs(p, stale).track_active);

    p.master_fx.au_plugins = {slot(9, false)};
    // The master tab is computed from the project's master FX with track 1 selected; one disabled
    // slot gives "(1 LV2)" and no dot.
    tabs = fx_tabs(p, 1);
    EXPECT_EQ(tabs.master_title, "Master Bus (1 LV2)");
    EXPECT_FALSE(tabs.master_active);
    p.master_fx.limiter.enabled = true;
    EXPECT_TRUE(fx_tabs(p, 1).master_active);

    // 290 gives 143 while 150 gives 80, more than half of 150, so the tab width does not simply
    // halve the panel.
    EXPECT_EQ(fx_tab_width(290.0f), 143.0f);
    EXPECT_EQ(fx_tab_width(150.0f), 80.0f);
}

TEST(FxPanelRules, SectionOpenFlag) {
    struct Case {
        bool open;
        SectionHeaderClicks clicks;
        bool want;
    };
    // The first field of the clicks is the enable toggle's new value, nullopt when untouched.
    // Switching on opens a section, switching off leaves it as it is, a title click flips it, a
    // summary click opens it, and a chip index other than -1 leaves it unchanged.
    const Case cases[] = {
        {false, {true, false, false, -1}, true},         // switched on: opens
        {true, {false, false, false, -1}, true},         // switched off: stays open
        {false, {false, false, false, -1}, false},       // switched off while closed
        {true, {std::nullopt, true, false, -1}, false},  // title flips
        {false, {std::nullopt, true, false, -1}, true},
        {false, {std::nullopt, false, true, -1}, true},  // closed summary opens
        {true, {std::nullopt, false, false, 1}, true},   // a chip leaves it
    };
    for (const Case& c : cases)
        EXPECT_EQ(section_open_after(c.open, c.clicks), c.want);

    // Enabled knobs take the palette's accent and muted colours; disabled knobs use the faint text
    // colour for both.
    const ThemePalette light = palette_for(false);
    EXPECT_EQ(knob_colours(light, true).accent, light.accent);
    EXPECT_EQ(knob_colours(light, true).muted, light.text_muted);
    EXPECT_EQ(knob_colours(light, false).accent, light.text_faint);
    EXPECT_EQ(knob_colours(light, false).muted, light.text_faint);
}

TEST(FxPanelRules, NoiseProfileViewAndSwatch) {
    // The rect runs from x 10 to 210 and from y 20 at the top to 50 at the bottom, the edges the
    // point checks use.
    const gui::Rect plot{{10, 20}, {210, 50}};
    settings::NoiseProfile profile;
    profile.fft_size = 8;
    profile.bin_floor = {1, 1, 1};
    // With fft_size 8, three floor values give no points, while the five values below do.
    EXPECT_FALSE(noise_profile_points(profile, plot));

    // Bin 0 is 0: the first point sits on the bottom edge. A floor of F/4
    // reads 100 dB above −100, clamped to the top.
    profile.bin_floor = {0.0f, 2.0f, 2.0f, 2.0f, 2.0f};
    const auto points = noise_profile_points(profile, plot);
    ASSERT_TRUE(points);
    EXPECT_EQ((*points)[0].x, 10.0f);
    EXPECT_EQ((*points)[0].y, 50.0f);
    // Five bins are drawn as 64 points, whose last one lands on the right edge and, being clamped,
    // on the top edge.
    EXPECT_FLOAT_EQ((*points)[63].x, 210.0f);
    EXPECT_FLOAT_EQ((*points)[63].y, 20.0f);

    // An inactive track darkens the stored colour, here 66,165,245 to 47,118,176; an active track
    // shows it unchanged.
    EXPECT_EQ(track_swatch_colour({66, 165, 245}, false), gui::Color::rgb(47, 118, 176));
    EXPECT_EQ(track_swatch_colour({66, 165, 245}, true), gui::Color::rgb(66, 165, 245));
}

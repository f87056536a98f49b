// The LV2 host against real plug-ins: the swh and mda packages and the project's
// own probe bundle (tests/lv2).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "au_host/lv2/four_char_code.hpp"
#include "au_host/lv2/lv2_instantiation.hpp"
#include "lv2_fixtures.hpp"
#include "quillet/native/au_state_document.hpp"
#include "quillet/testing/signals.hpp"

namespace quillet::native {
namespace {

using namespace testing;

// One row of the effect listing as the callback hands it over; name and maker are copied into
// owned strings.
struct Listed {
    std::uint32_t type, subtype, manufacturer, version;
    std::string name, maker;
};

// Collects the whole listing through the C callback, with the vector passed as the context
// pointer.
std::vector<Listed> list_all() {
    std::vector<Listed> out;
    quillet_au_list_effects(
        [](void* ctx, uint32_t type, uint32_t subtype, uint32_t manufacturer, uint32_t version,
           const char* name, const char* maker) {
            static_cast<std::vector<Listed>*>(ctx)->push_back(
                Listed{type, subtype, manufacturer, version, name, maker});
        },
        &out);
    return out;
}

// True only when all four bytes of a code are letters or digits, checked from the lowest byte up;
// a code holding a zero or space byte fails.
bool printable_code(std::uint32_t code) {
    for (int i = 0; i < 4; ++i) {
        const int c = static_cast<int>((code >> (8 * i)) & 0xFF);
        if (!std::isalnum(c))
            return false;
    }
    return true;
}

// The largest absolute sample from index from to the end; 0 when that range is empty.
float peak(const std::vector<float>& v, std::size_t from = 0) {
    float p = 0.0f;
    for (std::size_t i = from; i < v.size(); ++i)
        p = std::max(p, std::fabs(v[i]));
    return p;
}

// Copies the state out and frees it with the library's own call. The outputs start null and 0, so
// if the call leaves them untouched the vector is simply empty.
std::vector<std::uint8_t> get_state(QuilletAuInstance* h) {
    std::uint8_t* bytes = nullptr;
    std::size_t length = 0;
    EXPECT_EQ(quillet_au_get_state(h, &bytes, &length), 0);
    std::vector<std::uint8_t> out(bytes, bytes + length);
    quillet_au_free_bytes(bytes);
    return out;
}

TEST(native, lv2_listing_offers_hostable_effects_with_stable_printable_codes) {
    const auto listed = list_all();
    std::map<std::string, Listed> by_name;
    for (const auto& e : listed) {
        // Every listed effect carries the same type code.
        EXPECT_EQ(e.type, 0x61756678u) << e.name;
        EXPECT_TRUE(printable_code(e.subtype)) << e.name;
        EXPECT_TRUE(printable_code(e.manufacturer)) << e.name;
        // Keyed as "maker: name"; two effects with the same key would leave only the later one in
        // the map.
        by_name[e.maker + ": " + e.name] = e;
    }
    ASSERT_TRUE(by_name.count("Steve Harris: Simple amplifier"));
    ASSERT_TRUE(by_name.count("David Robillard: MDA Detune"));
    ASSERT_TRUE(by_name.count("Quillet Tests: Probe"));
    ASSERT_TRUE(by_name.count("Quillet Tests: Probe Mono"));
    // Plug-ins needing MIDI or a feature we lack are not offered.
    EXPECT_FALSE(by_name.count("Quillet Tests: Needs MIDI"));
    EXPECT_FALSE(by_name.count("Quillet Tests: Needs Feature"));

    const auto& probe = by_name["Quillet Tests: Probe"];
    // The version packs 2 into the bits above 16 and 1 into bits 8 to 15: 131072 + 256 = 131328.
    EXPECT_EQ(probe.version, (2u << 16) | (1u << 8));
    // Codes depend only on the URI and the maker, so every run and machine agrees.
    EXPECT_EQ(probe.subtype, lv2::derive_four_char_code(kProbeUri));
    EXPECT_EQ(probe.manufacturer, lv2::derive_four_char_code("Quillet Tests"));
    EXPECT_EQ(by_name["Quillet Tests: Probe Mono"].manufacturer, probe.manufacturer);

    // No two listed effects share their codes.
    std::set<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> codes;
    for (const auto& e : listed) {
        EXPECT_TRUE(codes.emplace(e.type, e.subtype, e.manufacturer).second) << e.name;
    }
}

TEST(native, lv2_amplifier_applies_its_gain_and_keeps_channels_apart) {
    std::string error;
    Handle amp = create_by_uri(kAmpUri, 48000.0, 2048, &error);
    ASSERT_TRUE(amp) << error;
    const int gain = parameter_index(amp.get(), "gain");
    ASSERT_GE(gain, 0);
    // The gain is in dB: 6.0206 dB is a factor of 10^(6.0206 / 20), about 2.0, the factor the
    // checks below expect.
    ASSERT_EQ(quillet_au_set_parameter(amp.get(), gain, 6.0206f), 0);

    // A mono plug-in runs once per channel: two different signals stay apart.
    auto left = quillet::testing::sine(4096, 440.0, 48000.0, 0.25);
    auto right = quillet::testing::sine(4096, 1000.0, 48000.0, 0.125);
    const auto in_left = left;
    const auto in_right = right;
    ASSERT_EQ(quillet_au_process(amp.get(), left.data(), right.data(), 4096), 0);
    // Every 97th frame is checked, in both channels against their own input.
    for (std::size_t i = 0; i < left.size(); i += 97) {
        EXPECT_NEAR(left[i], 2.0f * in_left[i], 1e-4f) << i;
        EXPECT_NEAR(right[i], 2.0f * in_right[i], 1e-4f) << i;
    }
    // The amplifier has no latency port, so it reports 0.
    EXPECT_EQ(quillet_au_latency_secs(amp.get()), 0.0);
}

TEST(native, lv2_latency_is_read_from_the_latency_port_at_creation) {
    struct Case {
        const char* uri;
        double rate;
    };
    for (const Case c : {Case{kLimiterUri, 48000.0}, Case{kProbeUri, 44100.0}}) {
        std::string error;
        Handle h = create_by_uri(c.uri, c.rate, 2048, &error);
        ASSERT_TRUE(h) << error;
        EXPECT_GT(quillet_au_latency_secs(h.get()), 0.0) << c.uri;
        if (std::string(c.uri) == kProbeUri) {
            // The probe reports 64 frames, so at 44.1 kHz its latency is 64 / 44100, about 1.45
            // ms.
            EXPECT_DOUBLE_EQ(quillet_au_latency_secs(h.get()), 64.0 / 44100.0);
        }
    }
}

TEST(native, lv2_presets_list_and_select) {
    std::string error;
    Handle detune = create_by_uri(kDetuneUri, 48000.0, 2048, &error);
    ASSERT_TRUE(detune) << error;
    std::vector<std::pair<int, std::string>> presets;
    quillet_au_list_presets(
        detune.get(),
        [](void* ctx, int32_t number, const char* name) {
            static_cast<std::vector<std::pair<int, std::string>>*>(ctx)->emplace_back(number, name);
        },
        &presets);
    ASSERT_GE(presets.size(), 3u);
    int out_of_tune = -1;
    for (const auto& [number, name] : presets) {
        if (name == "Out Of Tune")
            out_of_tune = number;
    }
    ASSERT_GE(out_of_tune, 0);

    const int detune_param = parameter_index(detune.get(), "detune");
    const int mix_param = parameter_index(detune.get(), "mix");
    ASSERT_GE(detune_param, 0);
    ASSERT_GE(mix_param, 0);
    // Before any preset the detune parameter holds 0.2.
    EXPECT_FLOAT_EQ(quillet_au_get_parameter(detune.get(), detune_param), 0.2f);
    // Clears the dirty flag, so only the preset selection can set it below.
    quillet_au_take_state_dirty(detune.get());
    ASSERT_EQ(quillet_au_select_preset(detune.get(), out_of_tune), 0);
    EXPECT_FLOAT_EQ(quillet_au_get_parameter(detune.get(), detune_param), 0.8f);
    EXPECT_FLOAT_EQ(quillet_au_get_parameter(detune.get(), mix_param), 0.7f);
    // Taking the flag clears it: 1 the first time, 0 right after.
    EXPECT_EQ(quillet_au_take_state_dirty(detune.get()), 1);
    EXPECT_EQ(quillet_au_take_state_dirty(detune.get()), 0);
    // A number missing from the listing and a negative one both fail with -1.
    EXPECT_EQ(quillet_au_select_preset(detune.get(), 999), -1);
    EXPECT_EQ(quillet_au_select_preset(detune.get(), -1), -1);
}

TEST(native, lv2_preset_with_plugin_state_reaches_the_plugin) {
    std::string error;
    Handle probe = create_by_uri(kProbeUri, 48000.0, 2048, &error);
    ASSERT_TRUE(probe) << error;
    // Stays -1 if no preset carries that name, which the assertion then catches.
    int quarter = -1;
    quillet_au_list_presets(
        probe.get(),
        [](void* ctx, int32_t number, const char* name) {
            if (std::string(name) == "Quarter peak")
                *static_cast<int*>(ctx) = number;
        },
        &quarter);
    ASSERT_GE(quarter, 0);
    ASSERT_EQ(quillet_au_select_preset(probe.get(), quarter), 0);
    std::vector<float> l(512, 0.1f), r(512, -0.1f);
    ASSERT_EQ(quillet_au_process(probe.get(), l.data(), r.data(), 512), 0);
    EXPECT_NEAR(l[100], 0.4f, 1e-6f);  // gain 1 / learned peak 0.25
    EXPECT_NEAR(r[100], -0.4f, 1e-6f);
}

// Runs one instance of `uri` with `setup`, saves its state, restores it into a
// fresh instance and checks both produce the same output.
void expect_state_reproduces_output(const char* uri,
                                    const std::function<void(QuilletAuInstance*)>& setup) {
    std::string error;
    Handle first = create_by_uri(uri, 48000.0, 2048, &error);
    ASSERT_TRUE(first) << error;
    setup(first.get());
    const auto state = get_state(first.get());
    ASSERT_FALSE(state.empty());

    Handle second = create_by_uri(uri, 48000.0, 2048, &error);
    ASSERT_TRUE(second) << error;
    // The second instance gets the first's state before any processing of its own.
    ASSERT_EQ(quillet_au_set_state(second.get(), state.data(), state.size()), 0);

    auto l1 = quillet::testing::sine(2048, 330.0, 48000.0, 0.3);
    auto r1 = quillet::testing::sine(2048, 550.0, 48000.0, 0.3);
    auto l2 = l1;
    auto r2 = r1;
    // Resetting the first clears what the setup's own processing left behind, so both instances
    // start from the same point; the second is still fresh.
    quillet_au_reset(first.get());
    ASSERT_EQ(quillet_au_process(first.get(), l1.data(), r1.data(), 2048), 0);
    ASSERT_EQ(quillet_au_process(second.get(), l2.data(), r2.data(), 2048), 0);
    for (std::size_t i = 0; i < l1.size(); ++i) {
        // ASSERT stops at the first differing frame instead of reporting all 2048 of them.
        ASSERT_FLOAT_EQ(l1[i], l2[i]) << uri << " frame " << i;
        ASSERT_FLOAT_EQ(r1[i], r2[i]) << uri << " frame " << i;
    }
    // And the restored instance saves the same state again.
    EXPECT_EQ(get_state(second.get()), state);
}

TEST(native, lv2_state_saved_from_one_instance_reproduces_its_output_in_another) {
    // Control values only.
    expect_state_reproduces_output(kAmpUri, [](QuilletAuInstance* h) {
        // Sets the amplifier to -12 dB; only a port value differs from the defaults.
        ASSERT_EQ(quillet_au_set_parameter(h, parameter_index(h, "gain"), -12.0f), 0);
    });
    // Control values and state-extension data (the learned peak), stereo and
    // per-channel instances.
    for (const char* uri : {kProbeUri, kProbeMonoUri}) {
        // Capture is on while a block of ±0.5 runs, so the probe learns a peak of 0.5; capture is
        // then turned off and the gain set to 0.5. The peak lives only in plug-in state, so just
        // the saved state can carry it across.
        expect_state_reproduces_output(uri, [](QuilletAuInstance* h) {
            quillet_au_set_parameter(h, parameter_index(h, "capture"), 1.0f);
            std::vector<float> l(1024, 0.5f), r(1024, -0.5f);
            ASSERT_EQ(quillet_au_process(h, l.data(), r.data(), 1024), 0);
            quillet_au_set_parameter(h, parameter_index(h, "capture"), 0.0f);
            quillet_au_set_parameter(h, parameter_index(h, "gain"), 0.5f);
        });
    }
}

TEST(native, lv2_untrusted_state_is_refused_or_clamped) {
    std::string error;
    Handle probe = create_by_uri(kProbeUri, 48000.0, 2048, &error);
    ASSERT_TRUE(probe) << error;
    const int gain = parameter_index(probe.get(), "gain");
    // The gain starts at 1.5; the cases then run in order on this one instance, each starting from
    // what the previous one left.
    quillet_au_set_parameter(probe.get(), gain, 1.5f);

    struct Case {
        const char* what;
        AuStateDocument doc;
        int result;
        float gain_after;
    };
    // Another plug-in's state is refused and keeps 1.5. A value above the range is clamped to 4,
    // and one below it or not finite gives 0, the range's minimum. The unknown port still reads 0
    // from the case before, so ports the document leaves out keep their value.
    const Case cases[] = {
        {"another plug-in's state", {kAmpUri, {{"gain", 3.0}}, {}}, -1, 1.5f},
        {"value above the range", {kProbeUri, {{"gain", 1e30}}, {}}, 0, 4.0f},
        {"value below the range", {kProbeUri, {{"gain", -7.0}}, {}}, 0, 0.0f},
        {"value not finite", {kProbeUri, {{"gain", NAN}}, {}}, 0, 0.0f},
        {"unknown port", {kProbeUri, {{"nope", 1.0}}, {}}, 0, 0.0f},
        {"in range", {kProbeUri, {{"gain", 2.5}}, {}}, 0, 2.5f},
        // A property of the wrong type is refused by the plug-in; the ports apply.
        {"bad property",
         {kProbeUri,
          {{"gain", 1.0}},
          {{"urn:quillet:test:probe#peak", "http://lv2plug.in/ns/ext/atom#Int", 1, {1, 2, 3}}}},
         0,
         1.0f},
    };
    for (const auto& c : cases) {
        auto bytes = encode_au_state_document(c.doc);
        ASSERT_TRUE(bytes) << c.what;
        EXPECT_EQ(quillet_au_set_state(probe.get(), bytes->data(), bytes->size()), c.result)
            << c.what;
        EXPECT_FLOAT_EQ(quillet_au_get_parameter(probe.get(), gain), c.gain_after) << c.what;
    }
    // Bytes that do not decode as a state document are refused with -1.
    const std::string garbage = "not a property list";
    EXPECT_EQ(quillet_au_set_state(probe.get(), reinterpret_cast<const uint8_t*>(garbage.data()),
                                   garbage.size()),
              -1);
}

TEST(native, lv2_reset_clears_a_delay_tail) {
    std::string error;
    Handle delay = create_by_uri(kDelayUri, 48000.0, 2048, &error);
    ASSERT_TRUE(delay) << error;
    ASSERT_EQ(
        quillet_au_set_parameter(delay.get(), parameter_index(delay.get(), "delay_time"), 0.01f),
        0);
    // Feeds an impulse in a 256-frame block, optionally resets, then returns the peak of a
    // 2048-frame silent block.
    auto run_impulse_then_silence = [&](bool reset_between) {
        std::vector<float> l(256, 0.0f), r(256, 0.0f);
        l[0] = r[0] = 1.0f;
        EXPECT_EQ(quillet_au_process(delay.get(), l.data(), r.data(), 256), 0);
        if (reset_between)
            quillet_au_reset(delay.get());
        std::vector<float> tl(2048, 0.0f), tr(2048, 0.0f);
        EXPECT_EQ(quillet_au_process(delay.get(), tl.data(), tr.data(), 2048), 0);
        return std::max(peak(tl), peak(tr));
    };
    EXPECT_GT(run_impulse_then_silence(false), 0.5f);  // the echo 480 frames later
    // Clears the tail of the first impulse so that the second run starts empty; then the reset
    // between its blocks must leave pure silence.
    quillet_au_reset(delay.get());
    EXPECT_EQ(run_impulse_then_silence(true), 0.0f);
}

TEST(native, lv2_nan_output_becomes_silence) {
    std::string error;
    Handle probe = create_by_uri(kProbeUri, 48000.0, 2048, &error);
    ASSERT_TRUE(probe) << error;
    quillet_au_set_parameter(probe.get(), parameter_index(probe.get(), "nan"), 1.0f);
    std::vector<float> l(3000, 0.5f), r(3000, 0.5f);
    ASSERT_EQ(quillet_au_process(probe.get(), l.data(), r.data(), 3000), 0);
    for (std::size_t i = 0; i < l.size(); ++i) {
        // NaN output is replaced by zeros in both channels.
        ASSERT_EQ(l[i], 0.0f) << i;
        ASSERT_EQ(r[i], 0.0f) << i;
    }
    // Returns 1 because the NaN output was replaced; passed_db below expects 0 for normal audio.
    EXPECT_EQ(quillet_au_take_output_fault(probe.get()), 1);
}

// The level in dB of a sine of `hz` at amplitude 0.5 after the unit, measured
// once the filter has settled.
double passed_db(QuilletAuInstance* h, double hz, double rate) {
    // A fifth of a second: 9600 frames at 48 kHz, 1600 at 8 kHz.
    const std::size_t n = static_cast<std::size_t>(rate / 5);
    auto l = quillet::testing::sine(n, hz, rate, 0.5);
    auto r = l;
    EXPECT_EQ(quillet_au_process(h, l.data(), r.data(), static_cast<std::uint32_t>(n)), 0);
    EXPECT_EQ(quillet_au_take_output_fault(h), 0);
    // Only the second half is measured, so the filter's start-up transient is left out.
    double energy = 0.0;
    for (std::size_t i = n / 2; i < n; ++i)
        energy += static_cast<double>(l[i]) * l[i];
    const double rms = std::sqrt(energy / static_cast<double>(n - n / 2));
    // The reference is the RMS of a 0.5 sine, 0.5 / √2 ≈ 0.354, so an unchanged signal gives 0 dB;
    // the 1e-12 floor keeps silence away from log10(0).
    return 20.0 * std::log10(std::max(rms, 1e-12) / (0.5 / std::sqrt(2.0)));
}

// swh's Butterworth low-pass gives its cut-off's range and default as fractions
// of the sample rate (0.0001, 0.45 and 0.112575): the parameter is in Hz, from
// 4.8 Hz to 21.6 kHz with a default of about 5.4 kHz at 48 kHz. A value never
// reaches the plug-in outside that range: a negative cut-off blows the filter
// up, and after a rate change a cut-off past the new Nyquist would too.
TEST(native, lv2_ranges_given_as_fractions_of_the_rate_are_scaled_by_it) {
    std::string error;
    Handle lowpass = create_by_uri(kButterworthLowpassUri, 48000.0, 2048, &error);
    ASSERT_TRUE(lowpass) << error;
    const int cutoff = parameter_index(lowpass.get(), "cutoff");
    ASSERT_GE(cutoff, 0);
    const auto index = static_cast<std::uint32_t>(cutoff);
    // At 48 kHz the range is 4.8 Hz to 21600 Hz with a default of about 5403.6 Hz; at 8 kHz it is
    // 0.8 Hz to 3600 Hz.
    const auto range_at = [&](double rate) {
        QuilletAuParameterInfo info{};
        EXPECT_EQ(quillet_au_parameter_info(lowpass.get(), index, &info), 0);
        EXPECT_NEAR(info.min_value, 0.0001 * rate, 1e-3) << rate;
        EXPECT_NEAR(info.max_value, 0.45 * rate, 1e-2) << rate;
        EXPECT_NEAR(info.default_value, 0.112575 * rate, 1e-2) << rate;
        EXPECT_EQ(info.flags & QUILLET_AU_PARAMETER_LOGARITHMIC, QUILLET_AU_PARAMETER_LOGARITHMIC);
        return info;
    };
    const QuilletAuParameterInfo at48k = range_at(48000.0);
    // A fresh unit starts at the scaled default.
    EXPECT_EQ(quillet_au_get_parameter(lowpass.get(), index), at48k.default_value);

    // The default cut-off passes a 440 Hz tone and stops one at 15 kHz.
    EXPECT_NEAR(passed_db(lowpass.get(), 440.0, 48000.0), 0.0, 1.0);
    EXPECT_LT(passed_db(lowpass.get(), 15000.0, 48000.0), -20.0);

    // Below the range: held at its lowest cut-off.
    EXPECT_EQ(quillet_au_set_parameter(lowpass.get(), index, -0.89f), 0);
    EXPECT_EQ(quillet_au_get_parameter(lowpass.get(), index), at48k.min_value);

    // 20 kHz at 48 kHz, then the unit runs at 8 kHz: the range follows the rate
    // and the plug-in gets its highest cut-off, 3.6 kHz, so a 1 kHz tone passes
    // and one at 3.9 kHz is cut. (Handed 20 kHz, past Nyquist, the filter's
    // coefficients degenerate into a pass-through of everything.)
    EXPECT_EQ(quillet_au_set_parameter(lowpass.get(), index, 20000.0f), 0);
    ASSERT_EQ(quillet_au_set_sample_rate(lowpass.get(), 8000.0), 0);
    range_at(8000.0);
    // The parameter still reads 20000 after the rate change; only the value handed to the plug-in
    // is held at 0.45 × 8000 = 3600.
    EXPECT_EQ(quillet_au_get_parameter(lowpass.get(), index), 20000.0f);
    EXPECT_NEAR(passed_db(lowpass.get(), 1000.0, 8000.0), 0.0, 1.0);
    EXPECT_LT(passed_db(lowpass.get(), 3900.0, 8000.0), -10.0);
}

TEST(native, lv2_rate_change_keeps_state_and_a_failed_one_recovers) {
    std::string error;
    Handle probe = create_by_uri(kProbeUri, 44100.0, 2048, &error);
    ASSERT_TRUE(probe) << error;
    const int gain = parameter_index(probe.get(), "gain");
    // Learns a peak of 0.5 from 512 frames of 0.5, then stops capturing and sets the gain to 0.75.
    quillet_au_set_parameter(probe.get(), parameter_index(probe.get(), "capture"), 1.0f);
    std::vector<float> l(512, 0.5f), r(512, 0.5f);
    ASSERT_EQ(quillet_au_process(probe.get(), l.data(), r.data(), 512), 0);
    quillet_au_set_parameter(probe.get(), parameter_index(probe.get(), "capture"), 0.0f);
    quillet_au_set_parameter(probe.get(), gain, 0.75f);

    // Returns the process status and the last of 300 constant samples.
    auto output_of = [&](float x) {
        std::vector<float> a(300, x), b(300, x);
        const int status = quillet_au_process(probe.get(), a.data(), b.data(), 300);
        return std::make_pair(status, a[299]);
    };
    // 0.2 × 0.75 / 0.5 = 0.3.
    EXPECT_FLOAT_EQ(output_of(0.2f).second, 0.2f * 0.75f / 0.5f);

    // A change of less than 1 Hz keeps the old rate, so the latency is still 64 / 44100.
    EXPECT_EQ(quillet_au_set_sample_rate(probe.get(), 44100.5), 0);  // within 1 Hz
    EXPECT_DOUBLE_EQ(quillet_au_latency_secs(probe.get()), 64.0 / 44100.0);
    ASSERT_EQ(quillet_au_set_sample_rate(probe.get(), 48000.0), 0);
    EXPECT_DOUBLE_EQ(quillet_au_latency_secs(probe.get()), 64.0 / 48000.0);
    EXPECT_FLOAT_EQ(output_of(0.2f).second, 0.2f * 0.75f / 0.5f);  // peak and gain kept

    // The probe refuses 384 kHz: the unit has no render resources and says so,
    // passing audio through unprocessed.
    EXPECT_EQ(quillet_au_set_sample_rate(probe.get(), 384000.0), -1);
    const auto failed = output_of(0.2f);
    EXPECT_EQ(failed.first, QUILLET_AU_ERR_NO_RENDER_RESOURCES);
    // The failed unit passes 0.2 through unchanged instead of 0.3.
    EXPECT_FLOAT_EQ(failed.second, 0.2f);
    // The state survives the failure and can still be read.
    EXPECT_FALSE(get_state(probe.get()).empty());

    // Asking again for the old rate reconfigures rather than "nothing to do".
    ASSERT_EQ(quillet_au_set_sample_rate(probe.get(), 48000.0), 0);
    const auto recovered = output_of(0.2f);
    EXPECT_EQ(recovered.first, 0);
    EXPECT_FLOAT_EQ(recovered.second, 0.2f * 0.75f / 0.5f);
}

TEST(native, lv2_creation_failures_report_the_reason_and_its_kind) {
    // Filled with 'x' so that a missing message or terminator would show up in the string
    // comparisons.
    char buffer[256];
    std::memset(buffer, 'x', sizeof buffer);
    QuilletAuCreateFailure kind = QUILLET_AU_CREATE_OK;
    // Subtype and manufacturer codes that no installed plug-in carries.
    EXPECT_EQ(quillet_au_create_reporting(0x61756678, 0x41414141, 0x41414141, 2048, buffer,
                                          sizeof buffer, 48000.0, &kind),
              nullptr);
    EXPECT_STREQ(buffer, "LV2 plugin không tồn tại trên máy này.");
    EXPECT_EQ(kind, QUILLET_AU_CREATE_NOT_INSTALLED);

    // The probe refuses rates above 200 kHz at instantiation: it is installed,
    // it just cannot be loaded.
    const auto* probe = plugin_by_uri(kProbeUri);
    ASSERT_NE(probe, nullptr);
    // 400 kHz is above the probe's 200 kHz limit, so the plug-in's instantiate returns null.
    EXPECT_EQ(quillet_au_create_reporting(probe->type, probe->subtype, probe->manufacturer, 2048,
                                          buffer, sizeof buffer, 400000.0, &kind),
              nullptr);
    EXPECT_STREQ(buffer, "Không thể khởi tạo LV2.");
    EXPECT_EQ(kind, QUILLET_AU_CREATE_FAILED);

    // Success reports no failure; the plain form keeps its contract.
    Handle made(quillet_au_create_reporting(probe->type, probe->subtype, probe->manufacturer, 2048,
                                            nullptr, 0, 48000.0, &kind));
    EXPECT_TRUE(made);
    EXPECT_EQ(kind, QUILLET_AU_CREATE_OK);
    // The plain form writes the same not-installed message as the reporting form.
    EXPECT_EQ(
        quillet_au_create(0x61756678, 0x41414141, 0x41414141, 2048, buffer, sizeof buffer, 48000.0),
        nullptr);
    EXPECT_STREQ(buffer, "LV2 plugin không tồn tại trên máy này.");
}

// A saved slot's codes are derived from its plug-in's maker and URI, and a
// plug-in package may spell its maker differently from one version to the
// next; its URI is what stays. A URI the host knows wins over the codes.
TEST(native, lv2_a_plugin_is_found_by_its_uri_before_its_codes) {
    const auto* amp = plugin_by_uri(kAmpUri);
    ASSERT_NE(amp, nullptr);
    // A maker code different from the amplifier's, as checked next.
    const std::uint32_t old_maker = lv2::derive_four_char_code("Steve Harris (older spelling)");
    ASSERT_NE(old_maker, amp->manufacturer);
    // Type and subtype are always the amplifier's; only the URI and the maker code vary.
    const auto create = [&](const char* uri, std::uint32_t maker, QuilletAuCreateFailure& kind) {
        return Handle(quillet_au_create_for_plugin(uri, amp->type, amp->subtype, maker, 2048,
                                                   nullptr, 0, 48000.0, &kind));
    };
    // Reads the plug-in URI back from the saved state document; empty when decoding fails.
    const auto uri_of = [](QuilletAuInstance* h) {
        const auto doc = decode_au_state_document(get_state(h));
        return doc ? doc->plugin_uri : std::string();
    };
    struct Case {
        const char* what;
        const char* uri;
        std::uint32_t maker;
        bool made;
    };
    // A known URI wins over codes that no longer match. An unknown or missing URI falls back to
    // the codes, and when neither the URI nor the codes match, creation fails as not installed, an
    // empty URI included.
    const Case cases[] = {
        {"its URI, with codes of an older maker's name", kAmpUri, old_maker, true},
        {"an unknown URI, with its codes", "urn:quillet:test:gone", amp->manufacturer, true},
        {"no URI, with its codes", nullptr, amp->manufacturer, true},
        {"an unknown URI, with codes nobody has", "urn:quillet:test:gone", old_maker, false},
        {"an empty URI, with codes nobody has", "", old_maker, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as FAILED so that each case proves kind was written.
        QuilletAuCreateFailure kind = QUILLET_AU_CREATE_FAILED;
        Handle h = create(c.uri, c.maker, kind);
        EXPECT_EQ(h != nullptr, c.made);
        EXPECT_EQ(kind, c.made ? QUILLET_AU_CREATE_OK : QUILLET_AU_CREATE_NOT_INSTALLED);
        if (h) {
            EXPECT_EQ(uri_of(h.get()), kAmpUri);
        }
    }
}

TEST(native, lv2_instantiation_that_hangs_times_out) {
    const auto* probe = plugin_by_uri(kProbeUri);
    ASSERT_NE(probe, nullptr);
    // The probe will sleep 1.5 s in instantiate, well past the 200 ms limit set next.
    setenv("QUILLET_PROBE_SLEEP_MS", "1500", 1);
    lv2::set_instantiation_timeout(std::chrono::milliseconds(200));
    char buffer[256] = {};
    QuilletAuCreateFailure kind = QUILLET_AU_CREATE_OK;
    QuilletAuInstance* h =
        quillet_au_create_reporting(probe->type, probe->subtype, probe->manufacturer, 2048, buffer,
                                    sizeof buffer, 48000.0, &kind);
    // The limit and the environment are restored at once, so later creations neither time out
    // early nor sleep.
    lv2::set_instantiation_timeout(std::chrono::milliseconds(8000));
    unsetenv("QUILLET_PROBE_SLEEP_MS");
    EXPECT_EQ(h, nullptr);
    EXPECT_STREQ(buffer, "Hết thời gian khởi tạo LV2 (timeout 8s).");
    EXPECT_EQ(kind, QUILLET_AU_CREATE_TIMED_OUT);
    // The late instance is cleaned up by the helper; creating again works.
    std::string error;
    EXPECT_TRUE(create_by_uri(kProbeUri, 48000.0, 2048, &error)) << error;
}

TEST(native, lv2_parameters_carry_how_an_editor_presents_them) {
    struct Case {
        const char* uri;
        const char* symbol;
        std::uint32_t flags;
        std::uint32_t choices;
    };
    // Flags are compared whole, so gain carries none at all, and only the enumeration has choices,
    // seven of them.
    const Case cases[] = {
        {kProbeUri, "gain", 0, 0},
        {kProbeUri, "capture", QUILLET_AU_PARAMETER_TOGGLED, 0},
        {"http://plugin.org.uk/swh-plugins/gate", "lf_fc", QUILLET_AU_PARAMETER_LOGARITHMIC, 0},
        {"http://plugin.org.uk/swh-plugins/gate", "select", QUILLET_AU_PARAMETER_INTEGER, 0},
        {"http://drobilla.net/plugins/mda/Combo", "model", QUILLET_AU_PARAMETER_ENUMERATION, 7},
    };
    for (const Case& c : cases) {
        std::string error;
        Handle h = create_by_uri(c.uri, 48000.0, 2048, &error);
        ASSERT_TRUE(h) << c.uri << ": " << error;
        const int index = parameter_index(h.get(), c.symbol);
        ASSERT_GE(index, 0) << c.symbol;
        QuilletAuParameterInfo info{};
        ASSERT_EQ(quillet_au_parameter_info(h.get(), index, &info), 0);
        EXPECT_EQ(info.flags, c.flags) << c.symbol;
        EXPECT_EQ(info.choice_count, c.choices) << c.symbol;
    }

    // Choices come in ascending order of value, whatever the description's order.
    Handle combo = create_by_uri("http://drobilla.net/plugins/mda/Combo");
    ASSERT_TRUE(combo);
    const auto model = static_cast<std::uint32_t>(parameter_index(combo.get(), "model"));
    QuilletAuParameterChoice choice{};
    // Choice 0 has value 0 and choice 6 value 1.0; with seven choices, index 7 is out of range.
    ASSERT_EQ(quillet_au_parameter_choice(combo.get(), model, 0, &choice), 0);
    EXPECT_STREQ(choice.label, "D.I. (flat frequency response)");
    EXPECT_EQ(choice.value, 0.0f);
    ASSERT_EQ(quillet_au_parameter_choice(combo.get(), model, 1, &choice), 0);
    EXPECT_STREQ(choice.label, "Tradtional speaker simulator");
    ASSERT_EQ(quillet_au_parameter_choice(combo.get(), model, 6, &choice), 0);
    EXPECT_EQ(choice.value, 1.0f);
    EXPECT_EQ(quillet_au_parameter_choice(combo.get(), model, 7, &choice), -1);
    // An unknown parameter, a null instance and a null output each give -1.
    EXPECT_EQ(quillet_au_parameter_choice(combo.get(), 999, 0, &choice), -1);
    EXPECT_EQ(quillet_au_parameter_choice(nullptr, model, 0, &choice), -1);
    EXPECT_EQ(quillet_au_parameter_choice(combo.get(), model, 0, nullptr), -1);
}

TEST(native, lv2_instances_outlive_the_scan_they_came_from) {
    // Made from the first catalogue, before the two listings replace it.
    Handle before = create_by_uri(kDetuneUri);
    ASSERT_TRUE(before);
    // Two listings: each scans afresh and the first catalogue is replaced.
    EXPECT_FALSE(list_all().empty());
    EXPECT_FALSE(list_all().empty());
    std::vector<std::string> names;
    quillet_au_list_presets(
        before.get(),
        [](void* ctx, int32_t, const char* name) {
            static_cast<std::vector<std::string>*>(ctx)->push_back(name);
        },
        &names);
    EXPECT_FALSE(names.empty());
    // The instance still selects presets and processes after its catalogue is gone.
    EXPECT_EQ(quillet_au_select_preset(before.get(), 1), 0);
    std::vector<float> l(512, 0.25f), r(512, 0.25f);
    EXPECT_EQ(quillet_au_process(before.get(), l.data(), r.data(), 512), 0);
    // And an instance of the new catalogue works beside it.
    Handle after = create_by_uri(kDetuneUri);
    ASSERT_TRUE(after);
    // Reuses the buffers processed above as input; only the status is checked.
    EXPECT_EQ(quillet_au_process(after.get(), l.data(), r.data(), 512), 0);
}

TEST(native, lv2_parameters_and_open_editors) {
    std::string error;
    Handle probe = create_by_uri(kProbeUri, 48000.0, 2048, &error);
    ASSERT_TRUE(probe) << error;
    // Three parameters, so index 3 is out of range below.
    ASSERT_EQ(quillet_au_parameter_count(probe.get()), 3u);
    QuilletAuParameterInfo info{};
    ASSERT_EQ(quillet_au_parameter_info(probe.get(), 0, &info), 0);
    EXPECT_STREQ(info.name, "Gain");
    EXPECT_STREQ(info.symbol, "gain");
    EXPECT_EQ(info.min_value, 0.0f);
    EXPECT_EQ(info.max_value, 4.0f);
    EXPECT_EQ(info.default_value, 1.0f);
    EXPECT_EQ(quillet_au_get_parameter(probe.get(), 0), 1.0f);
    EXPECT_EQ(quillet_au_parameter_info(probe.get(), 3, &info), -1);

    // A fresh instance starts clean.
    EXPECT_EQ(quillet_au_take_state_dirty(probe.get()), 0);
    // 9 is clamped to the maximum 4 and still returns 0; NaN and an unknown index are refused with
    // -1.
    EXPECT_EQ(quillet_au_set_parameter(probe.get(), 0, 9.0f), 0);
    EXPECT_EQ(quillet_au_get_parameter(probe.get(), 0), 4.0f);
    EXPECT_EQ(quillet_au_take_state_dirty(probe.get()), 1);
    EXPECT_EQ(quillet_au_set_parameter(probe.get(), 0, NAN), -1);
    EXPECT_EQ(quillet_au_set_parameter(probe.get(), 7, 1.0f), -1);

    struct Seen {
        QuilletAuInstance* handle;
        std::string title;
        bool raise;
    };
    // A snapshot of the open editors as the listing reports them.
    auto poll = [] {
        std::vector<Seen> seen;
        quillet_au_list_open_editors(
            [](void* ctx, QuilletAuInstance* h, const char* title, bool raise) {
                static_cast<std::vector<Seen>*>(ctx)->push_back(Seen{h, title, raise});
            },
            &seen);
        return seen;
    };
    EXPECT_FALSE(quillet_au_is_window_open(probe.get()));
    quillet_au_open_window(probe.get(), "Track 1 — Probe");
    // Opening twice with the same title gives one entry; the second request sets raise.
    quillet_au_open_window(probe.get(), "Track 1 — Probe");
    ASSERT_TRUE(quillet_au_is_window_open(probe.get()));
    auto seen = poll();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].handle, probe.get());
    EXPECT_EQ(seen[0].title, "Track 1 — Probe");
    EXPECT_TRUE(seen[0].raise);  // the second request asked to bring it forward
    // Raise is reported once; the next poll has it cleared.
    EXPECT_FALSE(poll()[0].raise);

    Handle amp = create_by_uri(kAmpUri, 48000.0, 2048, &error);
    ASSERT_TRUE(amp) << error;
    // An empty title is shown as "LV2"; the amplifier's entry comes second here.
    quillet_au_open_window(amp.get(), "");
    seen = poll();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].title, "LV2");

    // Closing from the editor loop marks the state dirty once.
    quillet_au_take_state_dirty(probe.get());
    // Closes every editor from inside the listing callback, with a null context.
    quillet_au_list_open_editors(
        [](void*, QuilletAuInstance* h, const char*, bool) { quillet_au_close_window(h); },
        nullptr);
    EXPECT_TRUE(poll().empty());
    EXPECT_FALSE(quillet_au_is_window_open(probe.get()));
    EXPECT_EQ(quillet_au_take_state_dirty(probe.get()), 1);
    EXPECT_EQ(quillet_au_take_state_dirty(probe.get()), 0);

    // Destroying an instance closes its editor.
    quillet_au_open_window(amp.get(), "Amp");
    ASSERT_EQ(poll().size(), 1u);
    // Destroying the amplifier's handle also removes its editor from the listing.
    amp.reset();
    EXPECT_TRUE(poll().empty());
}

}  // namespace
}  // namespace quillet::native

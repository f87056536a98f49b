// Printing a track's plug-in inserts into its audio, through real LV2 plug-ins
// from the system's packages.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "quillet/au/au_instance.hpp"
#include "quillet/au/au_state_codec.hpp"
#include "quillet/core/offline_mix.hpp"
#include "quillet/core/project.hpp"
#include "quillet/native/au_host.hpp"
#include "quillet/testing/folder_that_takes_no_file.hpp"
#include "quillet/testing/lv2_plugins.hpp"
#include "quillet/testing/signals.hpp"
#include "quillet/testing/temp_dir.hpp"
#include "selection_fixtures.hpp"
#include "timeline_fixtures.hpp"

using namespace quillet::core;
using namespace quillet::core::test;
using quillet::testing::sine;

namespace {

using quillet::settings::AuPluginSlot;
using quillet::testing::kAmp;

// An amplifier slot whose saved state sets its gain, as the shell stores the
// live unit's state into the slot before a render.
AuPluginSlot amplifier_slot(std::uint64_t id, float gain_db) {
    AuPluginSlot slot = quillet::testing::installed_slot<AuPluginSlot>(kAmp, id);
    auto amp = quillet::au::AuInstance::create(slot, 48000);
    EXPECT_TRUE(amp) << "the amplifier of swh-lv2 is not installed";
    if (!amp)
        return slot;
    QuilletAuInstance* h = (*amp)->handle;
    if (const int gain = quillet::testing::parameter_index(h, "gain"); gain >= 0)
        quillet_au_set_parameter(h, static_cast<std::uint32_t>(gain), gain_db);
    slot.state_plist_b64 = quillet::au::capture_state_b64(h);
    EXPECT_TRUE(slot.state_plist_b64);
    return slot;
}

AuPluginSlot missing_slot(std::uint64_t id) {
    return quillet::testing::missing_slot<AuPluginSlot>(id);
}

// Voice: a 440 Hz tone from 0 to 4 s and a clip after it. Other: a clip after
// the stretch. The stretch is [1 s, 3 s).
struct RenderScene {
    Project project;
    std::uint64_t voice, other;
    AssetRef tone;
    static constexpr std::uint64_t a = 48000, b = 144000, h = b - a;

    RenderScene() {
        tone = stereo_asset(sine(192000, 440, 48000, 0.8));
        const AssetRef hit = stereo_asset(sine(20000, 90, 48000));
        voice = add_named_track(project, "Voice", {clip_of(tone, 0), clip_of(hit, 200000)});
        other = add_named_track(project, "Other", {clip_of(hit, 150000)});
    }
};

// Puts something on both history stacks: one edit kept, one undone.
void fill_history(Project& p) {
    p.push_undo();
    p.tracks.edit(1).gain_db = -3.0f;
    p.mark_changed();
    p.push_undo();
    p.tracks.edit(1).gain_db = -6.0f;
    p.mark_changed();
    ASSERT_TRUE(p.undo());
}

// The offline mix of [0, end), as an export renders it: one channel after the
// other.
std::vector<float> mix_of(const Project& p, std::uint64_t end) {
    MixRenderContext context(p, end);
    MixRenderCursor cursor(context, 0);
    std::vector<float> left(end), right(end);
    for (std::uint64_t done = 0; done < end;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(4096, end - done));
        cursor.next_block(std::span(left).subspan(done, n), std::span(right).subspan(done, n));
        done += n;
    }
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

float largest_difference(const std::vector<float>& a, const std::vector<float>& b) {
    float d = 0.0f;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
}

}  // namespace

TEST(PluginRender, AmplifierChainBecomesOneNewClip) {
    RenderScene scene;
    Project& p = scene.project;
    // Two amplifiers at -6.02 dB each; a disabled +20 dB one and one whose
    // plug-in is gone are left out. The selection names the other track: the
    // render works on the track it is given.
    auto loud = amplifier_slot(3, 20.0f);
    loud.enabled = false;
    const std::vector<quillet::settings::AuPluginSlot> chain = {
        amplifier_slot(1, -6.0206f), loud, missing_slot(4), amplifier_slot(2, -6.0206f)};
    p.tracks.edit(0).fx.au_plugins = chain;
    p.selection = Selection{scene.other, scene.a, scene.b};
    const Clip tone_clip = p.tracks[0].clips[0];
    const Clip later = p.tracks[0].clips[1];
    const Track other = p.tracks[1];
    const DeepState before(p);
    const std::uint64_t revision = p.revision;

    auto rendered = p.render_audio_units(scene.voice);
    ASSERT_TRUE(rendered) << rendered.error().display();
    EXPECT_EQ(p.undo_stack.size(), 1u);
    EXPECT_TRUE(p.redo_stack.empty());
    EXPECT_EQ(p.revision, revision + 1);
    EXPECT_TRUE(p.dirty);
    EXPECT_EQ(p.selection, (Selection{scene.other, scene.a, scene.b}));

    // The two rendered amplifiers are bypassed; the disabled one and the one
    // that could not be made stay as they were.
    const Track& voice = p.tracks[0];
    auto bypassed = chain;
    bypassed[0].enabled = false;
    bypassed[3].enabled = false;
    EXPECT_EQ(voice.fx.au_plugins, bypassed);
    ASSERT_EQ(voice.clips.size(), 4u);
    EXPECT_EQ(voice.clips[0].id, tone_clip.id);
    EXPECT_EQ(voice.clips[0].length, scene.a);
    const Clip& printed = voice.clips[1];
    EXPECT_EQ(printed.name, "Voice (LV2)");
    EXPECT_EQ(printed.asset->name(), "Voice (LV2)");
    EXPECT_EQ(printed.timeline_start, scene.a);
    EXPECT_EQ(printed.length, scene.h);
    EXPECT_EQ(printed.source_offset, 0u);
    EXPECT_EQ(printed.asset->frames(), scene.h);
    EXPECT_NE(printed.id, tone_clip.id);
    // The tail carries on right after the stretch, the later clip stays put.
    EXPECT_EQ(voice.clips[2].timeline_start, scene.b);
    EXPECT_EQ(voice.clips[2].source_offset, scene.b);
    EXPECT_EQ(voice.clips[2].length, 192000 - scene.b);
    EXPECT_NE(voice.clips[2].id, tone_clip.id);
    EXPECT_NE(voice.clips[2].id, printed.id);
    EXPECT_EQ(voice.clips[3], later);
    EXPECT_EQ(p.tracks[1], other);

    // Both amplifiers, sample for sample, on both channels.
    for (int channel = 0; channel < 2; ++channel) {
        const auto dry = asset_channel(*scene.tone, channel, scene.a, scene.b);
        const auto wet = asset_channel(*printed.asset, channel);
        ASSERT_EQ(wet.size(), dry.size());
        for (std::size_t i = 0; i < wet.size(); ++i)
            ASSERT_NEAR(wet[i], 0.25f * dry[i], 1e-4f) << "channel " << channel << " frame " << i;
    }

    ASSERT_TRUE(p.undo());
    EXPECT_EQ(DeepState(p), before);
}

TEST(PluginRender, FailuresLeaveProjectAndHistoryAlone) {
    struct Case {
        const char* name;
        CoreErrorKind kind;
        std::string text;
    };
    const std::string not_found = "Invalid edit operation: Không tìm thấy track.";
    const std::string no_units =
        "Invalid edit operation: Track chưa có Audio Unit nào đang bật để Render.";
    const Case cases[] = {
        {"unknown track", CoreErrorKind::InvalidEdit, not_found},
        {"only insert disabled", CoreErrorKind::InvalidEdit, no_units},
        {"no plug-in can be made", CoreErrorKind::InvalidEdit, no_units},
        {"no clip of the track in the stretch", CoreErrorKind::NoFrames, ""},
        {"sample file cannot be written", CoreErrorKind::Io, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderScene scene;
        Project& p = scene.project;
        std::uint64_t track = scene.voice;
        const quillet::testing::FolderThatTakesNoFile no_room;
        std::optional<quillet::testing::ScopedEnv> no_temp;
        p.tracks.edit(0).fx.au_plugins = {amplifier_slot(1, 6.0f)};
        const std::string name = c.name;
        if (name == "unknown track") {
            track = 987654321;
        } else if (name == "only insert disabled") {
            p.tracks.edit(0).fx.au_plugins[0].enabled = false;
        } else if (name == "no plug-in can be made") {
            p.tracks.edit(0).fx.au_plugins = {missing_slot(5), missing_slot(6)};
        } else if (name == "no clip of the track in the stretch") {
            // Past the voice's last clip, over a clip of the other track.
            p.tracks.edit(1).clips.push_back(clip_of(scene.tone, 230000));
            p.selection = Selection{std::nullopt, 230000, 300000};
        } else {
            no_temp.emplace("TMPDIR", no_room.path().string());
        }
        fill_history(p);
        const DeepState before(p);
        const auto undo = p.undo_stack;
        const auto redo = p.redo_stack;
        const std::uint64_t revision = p.revision;
        const bool dirty = p.dirty;

        auto rendered = p.render_audio_units(track);
        ASSERT_FALSE(rendered);
        EXPECT_EQ(rendered.error().kind(), c.kind);
        if (!c.text.empty()) {
            EXPECT_EQ(rendered.error().display(), c.text);
        }
        EXPECT_EQ(DeepState(p), before);
        EXPECT_EQ(p.undo_stack, undo);
        EXPECT_EQ(p.redo_stack, redo);
        EXPECT_EQ(p.revision, revision);
        EXPECT_EQ(p.dirty, dirty);
    }
    {
        SCOPED_TRACE("empty project");
        Project p;
        auto rendered = p.render_audio_units(1);
        ASSERT_FALSE(rendered);
        EXPECT_EQ(rendered.error().kind(), CoreErrorKind::NoFrames);
    }
}

// Printing the chain must not change what the track sounds like: the new clip
// carries the effect and the rendered inserts are bypassed, or playback would
// filter the audio a second time. One Undo brings back the clips and the chain.
TEST(PluginRender, TheTrackSoundsAsBeforeAndOneUndoBringsBothBack) {
    using quillet::testing::kButterworthLowpass;
    Project p(48000);
    // 440 Hz under the low-pass's cut-off and 15 kHz above it.
    std::vector<float> tone = sine(96000, 440, 48000, 0.4);
    const std::vector<float> high = sine(96000, 15000, 48000, 0.4);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] += high[i];
    const std::uint64_t track = add_named_track(p, "Voice", {clip_of(stereo_asset(tone), 0)});
    AuPluginSlot lowpass = quillet::testing::installed_slot<AuPluginSlot>(kButterworthLowpass, 7);
    ASSERT_NE(lowpass.component_subtype, 0u) << "swh-lv2's Butterworth low-pass is not installed";
    p.tracks.edit(0).fx.au_plugins = {lowpass};
    const std::uint64_t end = 96000;
    const std::vector<float> dry = [&] {
        Project plain = p;
        plain.tracks.edit(0).fx.au_plugins.clear();
        return mix_of(plain, end);
    }();
    const std::vector<float> heard = mix_of(p, end);
    // The plug-in is audible: it takes away the 15 kHz part.
    ASSERT_GT(largest_difference(heard, dry), 0.2f);
    const DeepState before(p);

    auto rendered = p.render_audio_units(track);
    ASSERT_TRUE(rendered) << rendered.error().display();
    EXPECT_FALSE(p.tracks[0].fx.au_plugins[0].enabled);
    EXPECT_LT(largest_difference(mix_of(p, end), heard), 1e-5f);

    ASSERT_TRUE(p.undo());
    EXPECT_EQ(DeepState(p), before);
    EXPECT_TRUE(p.tracks[0].fx.au_plugins[0].enabled);
    EXPECT_LT(largest_difference(mix_of(p, end), heard), 1e-5f);
}

// The recording channel chips and the Audio Devices dialog's requests.
#include "quillet/ui/dialogs/audio_devices_dialog.hpp"

#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "quillet/ui/app/modal_host.hpp"

namespace quillet::ui {
namespace {

using engine::InputChannelMode;

// Collects only the chip labels so whole chip lists can be compared against expected strings.
std::vector<std::string> texts_of(const std::vector<InputChannelChip>& chips) {
    std::vector<std::string> out;
    for (const auto& c : chips)
        out.push_back(c.text);
    return out;
}

TEST(AudioDevicesDialog, ChannelChipsPerChannelCount) {
    struct Case {
        std::uint16_t channels;
        std::vector<std::string> chips;
    };
    // Zero channels still yields one mono chip, an odd count leaves its last channel without a
    // stereo pair, and the 12-channel row shows the list stopping at eight mono and four stereo
    // chips.
    const Case cases[] = {
        {0, {"Auto", "Mono In 1"}},
        {1, {"Auto", "Mono In 1"}},
        {2, {"Auto", "Mono In 1", "Mono In 2", "Stereo 1–2"}},
        {3, {"Auto", "Mono In 1", "Mono In 2", "Mono In 3", "Stereo 1–2"}},
        {8,
         {"Auto", "Mono In 1", "Mono In 2", "Mono In 3", "Mono In 4", "Mono In 5", "Mono In 6",
          "Mono In 7", "Mono In 8", "Stereo 1–2", "Stereo 3–4", "Stereo 5–6", "Stereo 7–8"}},
        {12,
         {"Auto", "Mono In 1", "Mono In 2", "Mono In 3", "Mono In 4", "Mono In 5", "Mono In 6",
          "Mono In 7", "Mono In 8", "Stereo 1–2", "Stereo 3–4", "Stereo 5–6", "Stereo 7–8"}},
    };
    // Streaming the channel count names the failing case.
    for (const Case& c : cases)
        EXPECT_EQ(texts_of(input_channel_chips(c.channels)), c.chips) << c.channels;
    // With four channels the order is Auto, Mono In 1–4, Stereo 1–2, Stereo 3–4, so chips[2] is
    // Mono In 2 and back() is Stereo 3–4.
    const auto chips = input_channel_chips(4);
    EXPECT_EQ(chips[2].mode, InputChannelMode::Single);
    // Mono In 2 carries index 1 and Stereo 3–4 carries index 2, so indices are zero-based and a
    // pair is indexed by its first channel.
    EXPECT_EQ(chips[2].index, 1u);
    EXPECT_EQ(chips.back().mode, InputChannelMode::Pair);
    EXPECT_EQ(chips.back().index, 2u);
    EXPECT_EQ(input_channel_status(chips.back(), Language::English), "Input: Stereo · Input 3–4");
    // The Auto chip produces no status line.
    EXPECT_EQ(input_channel_status(chips[0], Language::English), std::nullopt);
}

// The status group: red frame and dot after a failed device operation, a
// faint dot while no engine runs, green while one does.
TEST(AudioDevicesDialog, StatusGroupColours) {
    const ThemePalette p = palette_for(false);
    struct Case {
        bool running;
        std::optional<std::string> error;
        gui::Color stroke, dot;
    };
    // An error sets both stroke and dot to red whether or not the engine runs, so it outranks the
    // running state.
    const Case cases[] = {
        {true, std::nullopt, p.border, p.green},
        {false, std::nullopt, p.border, p.text_faint},
        {true, "busy", p.red, p.red},
        {false, "busy", p.red, p.red},
    };
    for (const Case& c : cases) {
        AudioStateView v;
        v.engine_running = c.running;
        v.audio_error = c.error;
        const DeviceStatusLook look = device_status_look(v, p);
        EXPECT_EQ(look.stroke, c.stroke) << c.running << c.error.has_value();
        EXPECT_EQ(look.dot, c.dot) << c.running << c.error.has_value();
    }
}

TEST(AudioDevicesDialog, RequestsReachTheAudioSystem) {
    testing::AppFixture f;
    App& app = *f.app;
    // The working modal lists a single input device, used both for requests and for drawing.
    PendingModal working = AudioDevicesModal{{}, {{"USB Mic", 48000, 4, true, "usb"}}};
    // Pair index 2 is Stereo 3–4, and the status text matches what input_channel_status gives for
    // that chip.
    carry_out_device_request(app, working,
                             {DeviceRequest::SelectChannels{InputChannelMode::Pair, 2}});
    EXPECT_EQ(app.audio.input_channel_mode, InputChannelMode::Pair);
    EXPECT_EQ(app.audio.input_channel_index, 2u);
    EXPECT_EQ(app.status.text, "Input: Stereo · Input 3–4");
    carry_out_device_request(app, working, {DeviceRequest::SelectInput{"USB Mic"}});
    EXPECT_EQ(app.audio.input_device_name, "USB Mic");
    EXPECT_EQ(app.status.text, "Input → USB Mic");
    // Without an engine the test sound says nothing.
    app.status = {"before", false};
    carry_out_device_request(app, working, {DeviceRequest::PlayTestSound{}});
    EXPECT_EQ(app.status.text, "before");
    // The body draws with and without inputs.
    app.pending_modal = working;
    f.frame();
    // An empty modal draws the body without inputs; the modal stays pending across both frames.
    app.pending_modal = AudioDevicesModal{};
    f.frame();
    EXPECT_TRUE(app.pending_modal.has_value());
}

}  // namespace
}  // namespace quillet::ui

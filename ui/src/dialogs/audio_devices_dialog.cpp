// The Audio Devices dialog body: the active device with its status, the output
// and input lists (the dialog's own copies), and the recording channel chips.
#include "quillet/ui/dialogs/audio_devices_dialog.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "dialog_bodies.hpp"
#include "quillet/engine/audio_device.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/ui/dialogs/dialog_texts.hpp"

namespace quillet::ui {

using namespace texts;

// Zero channels count as one, and more than 8 are capped at 8. The chips are Auto, one mono chip
// per channel, and one stereo chip per odd-even pair, with zero-based indices. With 4 channels
// that gives Auto, 1, 2, 3, 4, 1-2 and 3-4, which is 7 chips. With 3 channels, channel 3 gets no
// pair. With 8 channels there are 1 + 8 + 4 = 13 chips.
std::vector<InputChannelChip> input_channel_chips(std::uint16_t channels) {
    const std::uint16_t n = channels == 0 ? 1 : std::min<std::uint16_t>(channels, 8);
    std::vector<InputChannelChip> chips;
    chips.push_back(
        {std::string(kAutoChip(Language::English)), engine::InputChannelMode::Default, 0});
    for (std::uint16_t k = 1; k <= n; ++k)
        chips.push_back({kMonoChip.format(Language::English, k), engine::InputChannelMode::Single,
                         static_cast<std::uint16_t>(k - 1)});
    for (std::uint16_t a = 1; a + 1 <= n; a += 2)
        chips.push_back({kStereoChip.format(Language::English, a, a + 1),
                         engine::InputChannelMode::Pair, static_cast<std::uint16_t>(a - 1)});
    return chips;
}

// Turns the zero-based index back into 1-based channel numbers, so a pair chip with index 2 reads
// 3-4. Default, or any other mode, has no status text.
std::optional<std::string> input_channel_status(const InputChannelChip& chip, Language l) {
    switch (chip.mode) {
        case engine::InputChannelMode::Single:
            return kInputChannelChosen.format(l, kMonoInputStatus.format(l, chip.index + 1));
        case engine::InputChannelMode::Pair:
            return kInputChannelChosen.format(
                l, kStereoInputStatus.format(l, chip.index + 1, chip.index + 2));
        default:
            return std::nullopt;
    }
}

// An error makes both the outline and the dot red. Otherwise the outline is the plain border and
// the dot is green only when the engine is running.
DeviceStatusLook device_status_look(const AudioStateView& audio, const ThemePalette& palette) {
    if (audio.audio_error)
        return {palette.red, palette.red};
    return {palette.border, audio.engine_running ? palette.green : palette.text_faint};
}

namespace {

// Holds one request: a later call in the same frame replaces an earlier one.
void request(ModalEnv& env, DeviceRequest r) {
    env.flags.device = std::move(r);
}

gui::FrameStyle group_frame(const ThemePalette& p, const DeviceStatusLook& look) {
    gui::FrameStyle frame;
    frame.fill = p.base;
    frame.stroke = look.stroke;
    frame.stroke_width = 1.0f;
    frame.rounding = 6.0f;
    frame.inner_margin = {9.0f, 9.0f, 6.0f, 6.0f};
    return frame;
}

}  // namespace

void draw_audio_devices(ModalEnv& env, AudioDevicesModal& m, gui::Ui& ui) {
    const Language l = env.language;
    const ThemePalette& p = env.palette;
    const AudioStateView& a = env.audio;
    const gui::Style& style = ui.gui().style();
    const auto system = engine::kAudioSystemName;
    // Shows the device's rate only while the engine runs and falls back to 48000 Hz otherwise, so
    // 48000 becomes 48.0 kHz.
    const double rate_khz = (a.engine_running ? a.device_rate : 48000u) / 1000.0;

    const DeviceStatusLook look = device_status_look(a, p);
    ui.framed(group_frame(p, look), [&](gui::Ui& group) {
        group.horizontal([&](gui::Ui& row) {
            const gui::Rect dot = row.allocate_rect({8.0f, 8.0f});
            row.painter().circle_filled(dot.center(), 3.5f, look.dot);
            const std::string active = kActiveDevice.format(
                l, kActiveLabel(l), a.output_device_name.value_or(std::string(kNoDevice(l))),
                rate_khz);
            row.label(active, gui::FontId::proportional(11.0f), p.text);
            // One group from the right edge: read left to right, "Refresh" then
            // "Test Sound", which needs a running engine.
            row.right_to_left([&](gui::Ui& right) {
                gui::ButtonLook look;
                look.font = style.text.button;
                // A nested right-to-left child holds Test Sound, so set_enabled disables only that
                // button, not Refresh. The click is checked against engine_running again before a
                // request is made.
                right.child(
                    right.available_rect(), gui::Layout::right_to_left(),
                    [&](gui::Ui& test_ui) {
                        test_ui.set_enabled(a.engine_running);
                        const gui::Response test =
                            test_ui.button(kTestSoundButton(l), look, "test");
                        test.on_hover_text(test_ui.gui(), kTestSoundHover(l));
                        place(env, "test_sound", test.rect);
                        if (test.clicked && a.engine_running)
                            request(env, {DeviceRequest::PlayTestSound{}});
                    },
                    "test_sound");
                const gui::Response refresh = right.button(kRefreshButton(l), look, "refresh");
                refresh.on_hover_text(right.gui(), kRefreshHover.format(l, system));
                place(env, "refresh", refresh.rect);
                if (refresh.clicked)
                    request(env, {DeviceRequest::RefreshDialogLists{}});
            });
        });
        if (a.audio_error) {
            group.add_space(4.0f);
            group.label(kAudioSystemError.format(l, system, *a.audio_error),
                        gui::FontId::proportional(10.5f), p.red);
        }
    });

    ui.add_space(8.0f);
    ui.label(kOutputHeading(l), gui::FontId::proportional(10.0f), p.text_faint);
    ui.add_space(3.0f);
    // The follow entry names the first output flagged as the default, with its rate. Without one,
    // it uses the generic default name and the rate shown above.
    const auto def = std::find_if(m.outputs.begin(), m.outputs.end(),
                                  [](const engine::AudioDeviceInfo& d) { return d.is_default; });
    const std::string follow = kFollowSystemDefault.format(
        l, "Linux", def != m.outputs.end() ? def->name : std::string(kSystemDefaultName(l)),
        def != m.outputs.end() ? def->sample_rate / 1000.0 : rate_khz);
    // Choosing the follow entry sends SelectOutput with no name.
    if (ui.selectable(follow, a.follow_default, style.text.body))
        request(env, {DeviceRequest::SelectOutput{std::nullopt}});
    for (const engine::AudioDeviceInfo& d : m.outputs) {
        const std::string mark = d.is_default ? kSystemDefaultMark.format(l, "Linux") : "";
        const std::string text =
            kDeviceEntry.format(l, d.name, d.sample_rate / 1000.0, d.channels, mark);
        // A named device is shown selected only while not following the default, so the follow
        // entry and a named device are never highlighted together.
        const bool selected = !a.follow_default && a.output_device_name == d.name;
        if (ui.selectable(text, selected, style.text.body))
            request(env, {DeviceRequest::SelectOutput{d.name}});
    }

    ui.add_space(8.0f);
    ui.separator();
    ui.add_space(4.0f);
    ui.label(kInputHeading(l), gui::FontId::proportional(10.0f), p.text_faint);
    ui.add_space(3.0f);
    if (m.inputs.empty()) {
        note_frame(env, ui, [&](gui::Ui& note) {
            note.label(kNoInputNotice(l), gui::FontId::proportional(10.5f), p.text_faint);
        });
    }
    for (const engine::AudioDeviceInfo& d : m.inputs) {
        const std::string text =
            kDeviceEntry.format(l, d.name, d.sample_rate / 1000.0, d.channels,
                                d.is_default ? std::string(kDefaultMark(l)) : std::string());
        if (ui.selectable(text, a.input_device_name == d.name, style.text.body))
            request(env, {DeviceRequest::SelectInput{d.name}});
    }

    ui.add_space(6.0f);
    // Starts at 2 channels when no listed input matches the current input name. A matching
    // device's channel count is floored at 1.
    std::uint16_t channels = 2;
    for (const engine::AudioDeviceInfo& d : m.inputs) {
        if (a.input_device_name == d.name)
            channels = std::max<std::uint16_t>(d.channels, 1);
    }
    ui.vertical([&](gui::Ui& section) {
        // With no inputs the whole chip section is disabled, and each click is also checked
        // against the empty list before a request is sent.
        section.set_enabled(!m.inputs.empty());
        section.label(kRecordingChannelHeading(l), gui::FontId::proportional(9.5f), p.text_faint);
        section.add_space(2.0f);
        // Up to thirteen chips: they go on in further lines rather than past
        // the window's edge.
        section.horizontal_wrapped([&](gui::Ui& row) {
            std::size_t i = 0;
            for (const InputChannelChip& chip : input_channel_chips(channels)) {
                // The mode must match; Default matches whatever the stored index is, while Single
                // and Pair also need the same index.
                const bool selected = chip.mode == a.channel_mode &&
                                      (chip.mode == engine::InputChannelMode::Default ||
                                       chip.index == a.channel_index);
                // Chip ids are numbered by position in the list.
                if (choice(env, row, "channel_" + std::to_string(i++), chip.text, selected) &&
                    !m.inputs.empty())
                    request(env, {DeviceRequest::SelectChannels{chip.mode, chip.index}});
            }
        });
    });
}

}  // namespace quillet::ui

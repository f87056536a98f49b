// The title row's buttons and the output device menu.
#include "quillet/ui/chrome/title_bar.hpp"

#include <fmt/format.h>

#include "quillet/gui/gui.hpp"
#include "quillet/ui/dialogs/dialog_texts.hpp"
#include "quillet/ui/text/key_text.hpp"
#include "quillet/ui/widgets/icons.hpp"

namespace quillet::ui {

// A device with no name gets the English audio label, whatever the interface language is. Names of
// up to 16 characters are returned whole. Longer names keep their first 15 characters plus an
// ellipsis; for example, a 20-character ASCII name becomes 15 characters followed by "…".
std::string device_label(const std::optional<std::string>& name) {
    if (!name)
        return std::string(texts::kAudioLabel(Language::English));
    // Count scalar values by their lead bytes; cut only between sequences.
    std::size_t scalars = 0;
    std::size_t cut = name->size();
    for (std::size_t i = 0; i < name->size(); ++i) {
        if ((static_cast<unsigned char>((*name)[i]) & 0xC0) == 0x80)
            continue;
        // Records the byte offset where the 16th character starts, so exactly 15 characters stay
        // before the ellipsis.
        if (scalars == 15)
            cut = i;
        ++scalars;
    }
    if (scalars <= 16)
        return *name;
    return fmt::format("{}…", name->substr(0, cut));
}

void output_device_menu(gui::Ui& menu, const ThemePalette& p, const DeviceMenuState& s,
                        std::optional<Command>& slot) {
    const Language l = s.language;
    const gui::Style& style = menu.gui().style();
    const gui::FontId body = style.text.body;
    // At least 240 wide.
    menu.allocate_rect({240.0f, 0.0f});
    menu.horizontal([&](gui::Ui& row) {
        const gui::Rect cell = row.allocate_rect({14.0f, 18.0f});
        paint_icon(row.painter(), IconKind::Settings, cell, p.text_muted);
        gui::ButtonLook look;
        look.font = body;
        look.frameless = true;
        if (row.button(linux_key_text(texts::kDeviceSettingsEntry(l)), look, "settings").clicked) {
            // Each click overwrites slot, so at most one command leaves the menu per frame. The
            // settings entry and the device entries also close the menu.
            slot = Command{CommandKind::OpenAudioDevices, 0};
            row.close_menu();
        }
    });
    menu.horizontal([&](gui::Ui& row) {
        gui::ButtonLook look;
        look.font = body;
        gui::ButtonLook test = look;
        test.text_color = p.accent;
        // Both leave the menu open: a refreshed list shows at once.
        if (row.button(texts::kTestSoundEntry(l), test, "test").clicked)
            slot = Command{CommandKind::PlayTestSound, 0};
        if (row.button(texts::kRefreshButton(l), look, "refresh").clicked)
            slot = Command{CommandKind::RefreshAudioDevices, 0};
    });
    menu.separator();
    menu.label(texts::kOutputMenuHeading(l), gui::FontId::proportional(9.5f), p.text_faint);
    // Checked while following the system default; choosing it sends a command with index 0.
    if (menu.selectable(texts::kFollowDefaultEntry.format(l, "Linux"), s.follow_default, body)) {
        slot = Command{CommandKind::UseSystemDefaultOutput, 0};
        menu.close_menu();
    }
    for (std::size_t i = 0; i < s.outputs.size(); ++i) {
        const engine::AudioDeviceInfo& d = s.outputs[i];
        const std::string text = texts::kOutputMenuEntry.format(
            l, d.name, d.sample_rate / 1000.0, d.is_default ? texts::kDefaultMark(l) : "");
        // A named output is marked only when the default is not being followed and the name
        // matches. Devices that share a name are all marked.
        const bool selected = !s.follow_default && s.output_device_name == d.name;
        if (menu.selectable(text, selected, body)) {
            // The command carries the device's position in s.outputs, not its name.
            slot = Command{CommandKind::SelectOutputDevice, i};
            menu.close_menu();
        }
    }
    menu.separator();
    menu.label(texts::kInputMenuHeading(l), gui::FontId::proportional(9.5f), p.text_faint);
    // An empty input list shows a placeholder line instead of entries.
    if (s.inputs.empty()) {
        menu.label(texts::kNoMicrophoneConnected(l), gui::FontId::proportional(10.5f),
                   p.text_faint);
    }
    for (std::size_t i = 0; i < s.inputs.size(); ++i) {
        const engine::AudioDeviceInfo& d = s.inputs[i];
        const std::string text =
            texts::kInputMenuEntry.format(l, d.name, d.sample_rate / 1000.0, d.channels);
        // Inputs are marked by name alone, because there is no follow-default entry for inputs.
        if (menu.selectable(text, s.input_device_name == d.name, body)) {
            slot = Command{CommandKind::SelectInputDevice, i};
            menu.close_menu();
        }
    }
}

}  // namespace quillet::ui

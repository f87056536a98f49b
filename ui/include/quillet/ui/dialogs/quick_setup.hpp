// The quick setup: the first-run wizard over the dimmed window (language and
// theme, keymap, how to start), also opened on request. Its choices take
// effect at once while it is open: the language and the keymap are written
// into the application record and the theme is applied; Finish (and the two
// start cards) writes the three preference files, Cancel restores what was in
// force when it opened and writes nothing.
//
// What a key or a click does is a plain function over the wizard's payload and
// the record's three choices, so the whole state machine is tested by tables;
// the overlay draws the wizard and feeds these functions what the user did.
//
// The wizard writes `language` itself: `switch_language` would close it. All
// fonts stay installed while it is open; the chosen language's are installed
// when it ends.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "quillet/gui/geometry.hpp"
#include "quillet/gui/input.hpp"
#include "quillet/ui/app/preferences.hpp"
#include "quillet/ui/dialogs/pending_modal.hpp"

namespace quillet::gui {
class Gui;
}  // namespace quillet::gui

namespace quillet::ui {

struct ThemePalette;

enum class QuickSetupAction : std::uint8_t {
    Cancel = 0,
    Finish = 1,
    LoadDemo = 2,
    OpenAudioFiles = 3
};

// The record's fields the wizard keeps current while it is open.
struct QuickSetupChoices {
    Language language = Language::Vietnamese;
    KeymapPreset keymap = KeymapPreset::Quillet;
    Theme theme = Theme::Light;
    friend bool operator==(const QuickSetupChoices&, const QuickSetupChoices&) = default;
};

// One click in the wizard.
struct QuickSetupInput {
    enum Kind : std::uint8_t {
        StepTab,        // value: the step
        LanguageRow,    // value: the language
        ThemeCard,      // value: the theme
        KeymapCard,     // value: the preset
        StartCard,      // value: 0 demo, 1 audio files, 2 blank studio
        FollowTourBox,  // flips the follow-up tour
        SkipOrCancel,   // the left button on step 0
        Back,           // the left button on steps 1 and 2
        Primary,        // Continue → / Open Studio
        Done,           // opened by command, steps 0 and 1
    };
    Kind kind = Primary;
    std::uint8_t value = 0;
    bool double_click = false;
};

// What the frame asks of the record after the wizard's keys and clicks.
struct QuickSetupOutcome {
    std::optional<QuickSetupAction> action;
    std::optional<Theme> theme_request;
};

// The keys of this frame: Escape (and nothing else) ends the wizard as Skip or
// Cancel would; Enter moves on (Finish on the last step); Up and Down move the
// language (step 0) or the keymap (step 1) with wrap-around.
std::optional<QuickSetupAction> quick_setup_keys(QuickSetupModal& wizard,
                                                 QuickSetupChoices& choices,
                                                 std::span<const gui::KeyEvent> events);
// One click; the first action of a frame ends the wizard.
QuickSetupOutcome apply_quick_setup_input(QuickSetupModal& wizard, QuickSetupChoices& choices,
                                          const QuickSetupInput& input);
// The action Escape and the Skip / Cancel button stand for.
QuickSetupAction skip_or_cancel(const QuickSetupModal& wizard);
// "Done" shows only when the wizard was opened on request, on steps 0 and 1.
bool quick_setup_shows_done(const QuickSetupModal& wizard);
// The language row carries the mark of the system's language: the detected
// language's row while another one is chosen.
bool quick_setup_marks_row(const QuickSetupModal& wizard, Language row);

// The start page's five shortcut pairs (a key in its designed form, its
// label) under the chosen keymap preset: the split and the export keys are
// that preset's.
using QuickSetupPair = std::pair<std::string_view, std::string_view>;
std::array<QuickSetupPair, 5> quick_setup_shortcut_pairs(KeymapPreset keymap, Language language);

// Draws the wizard over the dimmed window below the menu row (the dim layer
// takes every click there) and returns this frame's clicks, in order.
std::vector<QuickSetupInput> draw_quick_setup(gui::Gui& gui, const QuickSetupModal& wizard,
                                              const QuickSetupChoices& choices,
                                              const ThemePalette& palette);

// Where the last drawn frame put the wizard's click targets (tests and the
// window test's probe aim at them); empty before the wizard was drawn.
struct QuickSetupRects {
    gui::Rect window;
    gui::Rect tagline;
    std::array<gui::Rect, 3> step_tabs{};
    std::array<gui::Rect, 5> language_rows{};
    std::array<gui::Rect, 2> theme_cards{};  // light, dark
    std::array<gui::Rect, 4> keymap_cards{};
    std::array<gui::Rect, 3> start_cards{};
    gui::Rect follow_tour;
    gui::Rect primary;
    gui::Rect secondary;
    // Empty while "Done" is not shown.
    gui::Rect done;
};
const QuickSetupRects& quick_setup_rects(gui::Gui& gui);

}  // namespace quillet::ui

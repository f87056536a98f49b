// The quick setup's keys and clicks, over its payload and the three choices.
#include "quillet/ui/dialogs/quick_setup.hpp"

#include "quillet/gui/gui.hpp"

namespace quillet::ui {
namespace {

// Steps run from 0 to 2: language and theme, keymap, then how to start.
constexpr std::uint8_t kLastStep = 2;

// Steps through the five languages with wrap-around. The +5 keeps the sum non-negative, so going
// up from 0 gives (0 - 1 + 5) % 5 = 4.
Language language_after(Language l, int delta) {
    const int i = (static_cast<int>(l) + delta + 5) % 5;
    return static_cast<Language>(i);
}

// Works like language_after, but over the four keymap presets.
KeymapPreset keymap_after(KeymapPreset p, int delta) {
    const int i = (static_cast<int>(p) + delta + 4) % 4;
    return static_cast<KeymapPreset>(i);
}

// Keeps the wizard's choice and the outgoing choices in step.
void choose_language(QuickSetupModal& wizard, QuickSetupChoices& choices, Language l) {
    wizard.chosen_language = l;
    choices.language = l;
}

// Continue → and Enter: the next step, Finish on the last.
std::optional<QuickSetupAction> forward(QuickSetupModal& wizard) {
    if (wizard.step >= kLastStep)
        return QuickSetupAction::Finish;
    ++wizard.step;
    return std::nullopt;
}

}  // namespace

// On the first run, skipping still counts as finishing setup; when the setup is reopened, it
// cancels.
QuickSetupAction skip_or_cancel(const QuickSetupModal& wizard) {
    return wizard.first_run ? QuickSetupAction::Finish : QuickSetupAction::Cancel;
}

// The extra Done button shows only when the setup was reopened and the page is not the last one,
// whose primary button already finishes.
bool quick_setup_shows_done(const QuickSetupModal& wizard) {
    return !wizard.first_run && wizard.step < kLastStep;
}

// Marks the detected language's row, but not while it is the chosen row, which shows a check
// instead.
bool quick_setup_marks_row(const QuickSetupModal& wizard, Language row) {
    return wizard.detected_language == row && wizard.chosen_language != row;
}

std::optional<QuickSetupAction> quick_setup_keys(QuickSetupModal& wizard,
                                                 QuickSetupChoices& choices,
                                                 std::span<const gui::KeyEvent> events) {
    auto pressed = [&](gui::Key key) {
        for (const gui::KeyEvent& e : events) {
            if (e.key == key)
                return true;
        }
        return false;
    };
    // Escape wins over Enter, and both win over the arrows. Down wins over Up when both arrive in
    // one frame.
    if (pressed(gui::Key::Escape))
        return skip_or_cancel(wizard);
    if (pressed(gui::Key::Enter))
        return forward(wizard);
    const int delta = pressed(gui::Key::Down) ? 1 : pressed(gui::Key::Up) ? -1 : 0;
    if (delta == 0)
        return std::nullopt;
    // The arrows change the language on step 0 and the keymap on step 1; on step 2 they do
    // nothing.
    if (wizard.step == 0)
        choose_language(wizard, choices, language_after(wizard.chosen_language, delta));
    else if (wizard.step == 1)
        choices.keymap = keymap_after(choices.keymap, delta);
    return std::nullopt;
}

QuickSetupOutcome apply_quick_setup_input(QuickSetupModal& wizard, QuickSetupChoices& choices,
                                          const QuickSetupInput& input) {
    QuickSetupOutcome out;
    switch (input.kind) {
        case QuickSetupInput::StepTab:
            // Out-of-range indices are ignored here and for the language and keymap rows.
            if (input.value <= kLastStep)
                wizard.step = input.value;
            break;
        case QuickSetupInput::LanguageRow:
            if (input.value < 5) {
                choose_language(wizard, choices, static_cast<Language>(input.value));
                // A double click chooses the row and moves on to the next step.
                if (input.double_click)
                    wizard.step = 1;
            }
            break;
        case QuickSetupInput::ThemeCard:
            // The theme is returned as a request rather than stored. A value of 0 asks for Light
            // and any other value for Dark.
            out.theme_request = input.value == 0 ? Theme::Light : Theme::Dark;
            break;
        case QuickSetupInput::KeymapCard:
            if (input.value < 4) {
                choices.keymap = static_cast<KeymapPreset>(input.value);
                if (input.double_click)
                    wizard.step = 2;
            }
            break;
        case QuickSetupInput::StartCard:
            // Index 0 loads the demo, 1 opens audio files and any other index finishes.
            out.action = input.value == 0   ? QuickSetupAction::LoadDemo
                         : input.value == 1 ? QuickSetupAction::OpenAudioFiles
                                            : QuickSetupAction::Finish;
            break;
        case QuickSetupInput::FollowTourBox:
            wizard.follow_tour = !wizard.follow_tour;
            break;
        case QuickSetupInput::SkipOrCancel:
            out.action = skip_or_cancel(wizard);
            break;
        case QuickSetupInput::Back:
            if (wizard.step > 0)
                --wizard.step;
            break;
        case QuickSetupInput::Primary:
            out.action = forward(wizard);
            break;
        case QuickSetupInput::Done:
            // The condition is checked again, so a click on a Done button that should no longer
            // show does nothing.
            if (quick_setup_shows_done(wizard))
                out.action = QuickSetupAction::Finish;
            break;
    }
    return out;
}

const QuickSetupRects& quick_setup_rects(gui::Gui& gui) {
    // This is the same id the view stores its rectangles under, so the result holds the rectangles
    // of the last drawn frame.
    return gui.store<QuickSetupRects>(0x71737274);  // "qsrt"
}

}  // namespace quillet::ui

// The quick setup: its state machine through keys and clicks on the drawn
// wizard, what each way out writes, and the marks it shows.
#include <gtest/gtest.h>

#include "onboarding_fixture.hpp"
#include "quillet/gui/key_translation.hpp"
#include "quillet/ui/dialogs/file_dialog.hpp"
#include "quillet/ui/dialogs/quick_setup.hpp"
#include "quillet/ui/theme/fonts.hpp"
#include "quillet/ui/theme/theme.hpp"

namespace quillet::ui {
namespace {

namespace key = gui::sdl_key;
using testing::OnboardingFixture;

// Returns null both when no modal is pending and when a different modal is, so "the wizard closed"
// is checked simply as null.
const QuickSetupModal* wizard_of(const App& app) {
    return app.pending_modal ? std::get_if<QuickSetupModal>(&*app.pending_modal) : nullptr;
}

// One thing the user does.
struct Act {
    // `Key` presses `value` as a key code. `Left` clicks the secondary button, which the table
    // uses as Skip, Cancel or Back. The other kinds click a rectangle from the current layout.
    enum Kind {
        Key,
        Tab,
        Row,
        RowTwice,
        Card,
        CardTwice,
        Theme,
        Start,
        Follow,
        Left,
        Primary,
        Done
    };
    Kind kind;
    // The key code for `Key`, or the index into the matching rectangle array for Tab, Row, Card,
    // Theme and Start; the other kinds ignore it.
    int value = 0;
};

void perform(OnboardingFixture& f, const Act& act) {
    // The window is centred by its height of the frame before: two frames let
    // it settle after a page of another height.
    f.frame();
    f.frame();
    // Read after the two frames so the rectangles match the layout the click will land on.
    const QuickSetupRects r = quick_setup_rects(*f.gui);
    switch (act.kind) {
        case Act::Key:
            f.press(act.value);
            break;
        case Act::Tab:
            f.click(r.step_tabs[static_cast<std::size_t>(act.value)]);
            break;
        case Act::Row:
        case Act::RowTwice:
            // The second argument makes the click a double click, which picks the row and also
            // moves on a step.
            f.click(r.language_rows[static_cast<std::size_t>(act.value)],
                    act.kind == Act::RowTwice);
            break;
        case Act::Card:
        case Act::CardTwice:
            f.click(r.keymap_cards[static_cast<std::size_t>(act.value)],
                    act.kind == Act::CardTwice);
            break;
        case Act::Theme:
            f.click(r.theme_cards[static_cast<std::size_t>(act.value)]);
            break;
        case Act::Start:
            f.click(r.start_cards[static_cast<std::size_t>(act.value)]);
            break;
        case Act::Follow:
            f.click(r.follow_tour);
            break;
        case Act::Left:
            f.click(r.secondary);
            break;
        case Act::Primary:
            f.click(r.primary);
            break;
        case Act::Done:
            f.click(r.done);
            break;
    }
}

// The state before the row's acts: the wizard at a step, with choices made
// (Korean, Logic Pro, the dark theme) unless the row starts from its own.
struct Row {
    const char* name;
    // Chooses the fixture: a first-run launch, or a later run that opens the wizard through its
    // command.
    bool first_run;
    // The step written straight into the modal before the acts.
    int step;
    std::vector<Act> acts;
    // Expected: open (at `step_after`) or ended, with the record's choices.
    bool open;
    int step_after;
    Language language;
    KeymapPreset keymap;
    Theme theme;
    // Whether the three preference files hold the final choices; otherwise they must be untouched.
    bool files_written;
    // Whether a tour is running once the acts are done.
    bool tour;
};

// Short names keep each table row to one line.
constexpr auto vi = Language::Vietnamese;
constexpr auto en = Language::English;
constexpr auto ja = Language::Japanese;
constexpr auto ko = Language::Korean;
constexpr auto kQuillet = KeymapPreset::Quillet;
constexpr auto kPremiere = KeymapPreset::Premiere;
constexpr auto kLogic = KeymapPreset::Logic;
constexpr auto kAudacity = KeymapPreset::Audacity;
constexpr auto kDark = Theme::Dark;
constexpr auto kLight = Theme::Light;

// Ordering follows from the rows. Languages run Vietnamese, English, Japanese, Chinese, Korean,
// and Down from Korean wraps to Vietnamese. Keymaps run Quillet, Premiere, Logic, Audacity, so
// Down from Logic gives Audacity and a second Down wraps to Quillet. Rows that cancel expect
// English, Quillet and light, which are the values from before the loop body forces Korean, Logic
// and dark.
const Row kRows[] = {
    {"Escape on a first run finishes",
     true,
     0,
     {{Act::Key, key::kEscape}},
     false,
     0,
     ko,
     kLogic,
     kDark,
     true,
     true},
    {"Escape opened on request cancels",
     false,
     1,
     {{Act::Key, key::kEscape}},
     false,
     0,
     en,
     kQuillet,
     kLight,
     false,
     false},
    {"Enter on step 0",
     true,
     0,
     {{Act::Key, key::kReturn}},
     true,
     1,
     ko,
     kLogic,
     kDark,
     false,
     false},
    {"keypad Enter on step 1",
     true,
     1,
     {{Act::Key, key::kKeypadEnter}},
     true,
     2,
     ko,
     kLogic,
     kDark,
     false,
     false},
    {"Enter on step 2 finishes",
     false,
     2,
     {{Act::Key, key::kReturn}},
     false,
     0,
     ko,
     kLogic,
     kDark,
     true,
     false},
    {"Down after Korean is Vietnamese",
     true,
     0,
     {{Act::Key, key::kDown}},
     true,
     0,
     vi,
     kLogic,
     kDark,
     false,
     false},
    {"Up and Up from Korean",
     true,
     0,
     {{Act::Key, key::kUp}, {Act::Key, key::kUp}},
     true,
     0,
     ja,
     kLogic,
     kDark,
     false,
     false},
    {"Down on step 1 moves the keymap",
     true,
     1,
     {{Act::Key, key::kDown}},
     true,
     1,
     ko,
     kAudacity,
     kDark,
     false,
     false},
    {"Down past Audacity is Quillet",
     true,
     1,
     {{Act::Key, key::kDown}, {Act::Key, key::kDown}},
     true,
     1,
     ko,
     kQuillet,
     kDark,
     false,
     false},
    {"Skip on a first run finishes",
     true,
     0,
     {{Act::Left}},
     false,
     0,
     ko,
     kLogic,
     kDark,
     true,
     true},
    {"Cancel opened on request",
     false,
     0,
     {{Act::Left}},
     false,
     0,
     en,
     kQuillet,
     kLight,
     false,
     false},
    {"Done opened on request keeps the choices, no tour",
     false,
     1,
     {{Act::Done}},
     false,
     0,
     ko,
     kLogic,
     kDark,
     true,
     false},
    {"Back from step 2", true, 2, {{Act::Left}}, true, 1, ko, kLogic, kDark, false, false},
    {"Continue", true, 0, {{Act::Primary}}, true, 1, ko, kLogic, kDark, false, false},
    {"the third tab, then the first",
     true,
     0,
     {{Act::Tab, 2}, {Act::Tab, 0}},
     true,
     0,
     ko,
     kLogic,
     kDark,
     false,
     false},
    {"a language row", true, 0, {{Act::Row, 2}}, true, 0, ja, kLogic, kDark, false, false},
    {"a double click on a language row moves on",
     true,
     0,
     {{Act::RowTwice, 1}},
     true,
     1,
     en,
     kLogic,
     kDark,
     false,
     false},
    {"a keymap card", true, 1, {{Act::Card, 1}}, true, 1, ko, kPremiere, kDark, false, false},
    {"a double click on a keymap card moves on",
     true,
     1,
     {{Act::CardTwice, 0}},
     true,
     2,
     ko,
     kQuillet,
     kDark,
     false,
     false},
    {"the light card applies at once",
     true,
     0,
     {{Act::Theme, 0}},
     true,
     0,
     ko,
     kLogic,
     kLight,
     false,
     false},
    {"the light card, then Cancel restores the dark theme",
     false,
     0,
     {{Act::Theme, 0}, {Act::Left}},
     false,
     0,
     en,
     kQuillet,
     kLight,
     false,
     false},
    {"the demo card", true, 2, {{Act::Start, 0}}, false, 0, ko, kLogic, kDark, true, true},
    {"the audio files card never starts the tour",
     true,
     2,
     {{Act::Start, 1}},
     false,
     0,
     ko,
     kLogic,
     kDark,
     true,
     false},
    {"the blank studio card", true, 2, {{Act::Start, 2}}, false, 0, ko, kLogic, kDark, true, true},
    {"Open Studio without the follow-up tour",
     true,
     2,
     {{Act::Follow}, {Act::Primary}},
     false,
     0,
     ko,
     kLogic,
     kDark,
     true,
     false},
};

// Each row gets a fresh fixture, so no file or state carries over between rows.
TEST(QuickSetup, KeysAndClicksThroughTheWizard) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        OnboardingFixture f(row.first_run);
        App& app = *f.app;
        // A later run only shows the wizard once the command is run.
        if (!row.first_run)
            run_command(app, *f.gui, Command{CommandKind::OpenQuickSetup, 0});
        ASSERT_TRUE(wizard_of(app));
        // Opened on request in the light theme, English and Quillet Studio:
        // Cancel must come back to exactly these.
        f.frame();
        // The choices made so far.
        QuickSetupModal w = *wizard_of(app);
        // Writing the step and language into the modal skips the clicks that would normally get
        // there.
        w.step = static_cast<std::uint8_t>(row.step);
        w.chosen_language = ko;
        app.pending_modal = w;
        app.language = ko;
        app.keymap = kLogic;
        app.theme = kDark;
        // The dark palette is kept in the app so the palette check at the end compares against the
        // theme actually in force.
        app.palette = apply_theme(*f.gui, true);
        f.frame();
        f.frame();
        for (const Act& act : row.acts)
            perform(f, act);

        const QuickSetupModal* after = wizard_of(app);
        // As an ASSERT inside the loop, a mismatch ends the whole test, not only this row.
        ASSERT_EQ(after != nullptr, row.open);
        if (after) {
            EXPECT_EQ(after->step, row.step_after);
            EXPECT_EQ(after->chosen_language, row.language);
        }
        EXPECT_EQ(app.language, row.language);
        EXPECT_EQ(app.keymap, row.keymap);
        EXPECT_EQ(app.theme, row.theme);
        // The palette must follow the theme, so a theme change or a cancelled one reaches the
        // drawing too.
        EXPECT_EQ(app.palette, palette_for(row.theme == kDark));
        const auto language = f.file("language.txt");
        if (row.files_written) {
            EXPECT_EQ(language, std::string(language_code(row.language)));
            EXPECT_EQ(f.file("keymap.txt"), std::string(keymap_file_text(row.keymap)));
            EXPECT_EQ(f.file("theme.txt"), std::string(row.theme == kDark ? "dark" : "light"));
        } else {
            // A first run leaves no language file at all. The later-run fixture already holds
            // `en`, which must survive unchanged.
            EXPECT_EQ(language, row.first_run ? std::nullopt : std::optional<std::string>("en"));
            EXPECT_FALSE(f.file("keymap.txt"));
            EXPECT_FALSE(f.file("theme.txt"));
        }
        // Any tour that started begins at its first step.
        EXPECT_EQ(app.tour.has_value(), row.tour);
        if (app.tour) {
            EXPECT_EQ(app.tour->step, 0u);
        }
    }
}

TEST(QuickSetup, WhatEachWayOutLeaves) {
    // Finishing with a blank studio reports in the chosen language.
    {
        OnboardingFixture f(true);
        f.frame();
        f.press(gui::sdl_key::kEscape);
        EXPECT_EQ(f.app->status.text, "Ready to edit · Drop audio files or press R to record.");
    }
    // The audio files card asks for files (here the in-app dialog).
    {
        OnboardingFixture f(true);
        f.frame();
        // The third tab jumps straight to the start cards.
        perform(f, {Act::Tab, 2});
        perform(f, {Act::Start, 1});
        // The files card opens the in-app dialog, whose state can be checked without a system
        // window.
        EXPECT_TRUE(file_dialog_open(*f.app));
        EXPECT_FALSE(f.app->tour);
    }
}

// A first run on a Japanese system: Japanese is chosen and carries no mark;
// choosing English puts the mark on Japanese. "Done" is for a wizard opened on
// request only.
TEST(QuickSetup, DetectedLanguageAndDone) {
    // The second argument is the system locale, which makes Japanese the detected language.
    OnboardingFixture f(true, "ja_JP.UTF-8");
    const QuickSetupModal* w = wizard_of(*f.app);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->chosen_language, ja);
    EXPECT_EQ(f.app->language, ja);
    EXPECT_TRUE(w->first_run);
    EXPECT_TRUE(w->follow_tour);
    // While the detected language is chosen, no row carries the mark.
    for (Language l : kAllLanguages)
        EXPECT_FALSE(quick_setup_marks_row(*w, l));
    f.frame();
    // On a first run the Done button is not laid out, so its rectangle has zero width.
    EXPECT_TRUE(quick_setup_rects(*f.gui).done.width() == 0.0f);
    perform(f, {Act::Row, 1});
    w = wizard_of(*f.app);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->chosen_language, en);
    EXPECT_TRUE(quick_setup_marks_row(*w, ja));
    EXPECT_FALSE(quick_setup_marks_row(*w, en));

    // A separate fixture opened on request, where Done gets a real width once two frames have
    // settled the layout.
    OnboardingFixture later(false);
    run_command(*later.app, *later.gui, Command{CommandKind::OpenQuickSetup, 0});
    later.frame();
    later.frame();
    EXPECT_GT(quick_setup_rects(*later.gui).done.width(), 0.0f);
}

// The language list names every language in its own script: with every
// language's fonts installed (as while the wizard is open) all of them draw.
TEST(QuickSetup, LanguageNamesHaveTheirGlyphs) {
    // A bare headless GUI of the fixtures' frame size, with the fonts installed and waited for
    // before any glyph is queried.
    auto gui = gui::Gui::create_headless({1400, 860});
    install_fonts(*gui, std::nullopt);
    gui->wait_for_fonts();
    // Walks every code point of the five language names; a failure prints the code point as a
    // number.
    for (const char32_t c : std::u32string(U"Tiếng ViệtEnglish日本語简体中文한국어")) {
        EXPECT_TRUE(gui->has_glyph(gui::FontId::proportional(12.5f), c))
            << static_cast<unsigned>(c);
    }
}

}  // namespace
}  // namespace quillet::ui

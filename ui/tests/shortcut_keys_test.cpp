// The keyboard from SDL's key press to what it does: the menu row's key
// equivalents first, then the shortcut handler's gates and ordered key tests
// under each keymap preset, and who else gets the key (the toolkit or not).
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "project_fixtures.hpp"
#include "quillet/gui/key_translation.hpp"
#include "quillet/native/menu_bar.hpp"
#include "quillet/ui/menus/menu_keys.hpp"
#include "quillet/ui/shortcuts/shortcut_handler.hpp"
#include "shortcut_outcome.hpp"

namespace quillet::ui {
namespace {

namespace mod = gui::sdl_mod;
namespace key = gui::sdl_key;
using gui::KeyboardLayout;

// Left-side modifier bits stand for the plain modifiers; Right Alt is kept apart because the rows
// show it typing characters on a layout with AltGr and acting as Alt on one without.
constexpr std::uint16_t kCtrl = mod::kLeftCtrl;
constexpr std::uint16_t kShift = mod::kLeftShift;
constexpr std::uint16_t kAlt = mod::kLeftAlt;
constexpr std::uint16_t kSuper = mod::kLeftGui;
constexpr std::uint16_t kRightAlt = mod::kRightAlt;

// A key press as SDL reports it.
struct Press {
    // The SDL key code: letters and symbols are given as their lowercase characters, the other
    // keys through the key:: constants.
    std::int32_t code = 0;
    std::uint16_t mod = 0;
    // Marks an auto-repeat of a held key; the "held Right" row relies on it to get a one-second
    // seek.
    bool repeat = false;
};

// The condition a row is pressed in; prepare() builds each one from a reset application.
enum class State { Normal, TextFocus, Tour, QuickSetup, Dialog, OpenMenu, AboutBox };
const char* name_of(State s) {
    // Indexed by the enum's value, so the names must stay in State's declaration order, and a new
    // State needs a name here or the lookup reads past the array.
    constexpr const char* kNames[] = {"normal",      "text focus", "tour",     "quick setup",
                                      "dialog open", "menu open",  "About box"};
    return kNames[static_cast<int>(s)];
}

// Who else got the first press: the toolkit (P), nobody (T, a menu took it),
// or only the frame's key events (W, a command test will use it).
char disposition_letter(gui::KeyDisposition d) {
    // Any disposition other than Pass and Taken comes out as 'W'.
    return d == gui::KeyDisposition::Pass ? 'P' : d == gui::KeyDisposition::Taken ? 'T' : 'W';
}

// An application with one track holding a four-second clip, a valid selection
// and something to undo, driven key by key as the event loop drives it.
class KeyHarness {
  public:
    // 4 * 48000 is four seconds at 48000 per second; the pushed undo step and the changed mark are
    // set once, because prepare() never resets them.
    KeyHarness() {
        App& app = *f.app;
        testing::add_clip_track(app.project, 0, 4 * 48000);
        app.project.push_undo();
        app.project.mark_changed();
    }

    // One harness serves every row under every preset, so prepare() first undoes whatever a
    // previous row may have left: keymap, modal, tour, About box, open popups and selection. Then
    // it builds the row's state.
    void prepare(KeymapPreset preset, State state) {
        App& app = *f.app;
        app.keymap = preset;
        app.pending_modal.reset();
        app.tour.reset();
        about_box_open(*f.gui) = false;
        f.gui->close_popups();
        // The selection spans 48000 to 96000, the clip's second second, and is set again for each
        // row because the Escape rows clear it.
        app.project.selection = core::Selection{std::nullopt, 48000, 96000};
        // Only the states that are plain application data are set here; OpenMenu and TextFocus
        // need rendered frames and are made below.
        switch (state) {
            case State::Dialog:
                app.pending_modal = AmplifyModal{};
                break;
            case State::QuickSetup:
                app.pending_modal = QuickSetupModal{};
                break;
            case State::Tour:
                app.tour = TourState{};
                break;
            case State::AboutBox:
                open_about_box(*f.gui);
                break;
            default:
                break;
        }
        // Two frames: the menus follow the state, dialogs appear.
        f.frame();
        f.frame();
        // The menu is opened and the text field focused only after the two frames, since both need
        // the menu row and the widgets already drawn.
        if (state == State::OpenMenu)
            open_first_menu();
        if (state == State::TextFocus)
            focus_a_text_field();
        // Drains menu actions the setup frames may have queued, so that press() reports only those
        // its own presses cause.
        native::take_menu_actions();
    }

    struct Result {
        std::string outcome;
        char first_disposition = '-';
    };

    // Each press is translated and offered to take_app_key as the event loop would. Menu actions
    // come out first, then decide_shortcuts' results in a fixed order: sheet, dialog, selection,
    // action. All of them are joined by ", ", and "" means nothing happened.
    Result press(std::initializer_list<Press> presses, std::string_view typed,
                 KeyboardLayout layout) {
        App& app = *f.app;
        std::vector<gui::KeyEvent> events;
        Result r;
        for (const Press& p : presses) {
            const auto e = gui::key_event_from_sdl(p.code, p.mod, p.repeat, layout);
            // A press the translation rejects reaches nobody, and it leaves first_disposition at
            // '-' if it was the first.
            if (!e)
                continue;
            const gui::KeyDisposition d = take_app_key(app, *f.gui, *e);
            // Only the first translated press's disposition is kept, which is what the table's
            // disposition column describes.
            if (r.first_disposition == '-')
                r.first_disposition = disposition_letter(d);
            // A Taken press was consumed by a menu, so decide_shortcuts sees only the passed and
            // withheld presses.
            if (d != gui::KeyDisposition::Taken)
                events.push_back(*e);
        }
        // Menu ids without a matching command are dropped from the outcome.
        for (std::uint32_t id : native::take_menu_actions()) {
            if (const auto c = command_for_menu_id(id))
                r.outcome += (r.outcome.empty() ? "" : ", ") + testing::outcome_of(*c);
        }
        // The typed text goes in beside the events; it is how a "?" with no key of its own (the
        // Shift+ß row) still toggles the sheet.
        const ShortcutDecision d = decide_shortcuts(shortcut_state(app, *f.gui), events, typed);
        auto add = [&r](const std::string& what) {
            r.outcome += (r.outcome.empty() ? "" : ", ") + what;
        };
        // The order of these checks fixes the order of the parts in the outcome string that the
        // table compares exactly.
        if (d.toggle_sheet)
            add("toggle sheet");
        if (d.close_dialog)
            add("close dialog");
        if (d.clear_selection)
            add("clear selection");
        if (d.action)
            add(testing::outcome_of(*d.action));
        return r;
    }

    // The fixture owns the application and the toolkit that every helper and test drives.
    testing::AppFixture f;

  private:
    // A click on the first title of the menu row opens its menu on release.
    void open_first_menu() {
        // The pointer at (24, 12) lies on the menu row's first title. Over the frames it is up,
        // down, up and up: the press lands in the second frame, the release in the third, and the
        // fourth lets the popup show.
        gui::FrameInput up;
        up.pointer = gui::Vec2{24.0f, 12.0f};
        gui::FrameInput down = up;
        down.button_down[0] = true;
        f.frame(up);
        f.frame(down);
        f.frame(up);
        f.frame(up);
        // An ASSERT here returns only from this helper; the test checks HasFatalFailure after
        // prepare() to stop.
        ASSERT_TRUE(f.gui->popup_open());
    }

    // A text field of its own, clicked: the toolkit reports the keyboard focus
    // until the next frame begins.
    void focus_a_text_field() {
        // The field's text lives only for this call, and the frames are run by hand rather than
        // through f.frame so the probe overlay is drawn in each of them.
        std::string text;
        for (int i = 0; i < 3; ++i) {
            gui::FrameInput in;
            in.pointer = gui::Vec2{300.0f, 400.0f};
            // The button is down only in the middle frame, a click and release inside the
            // overlay's rectangle (250,390)-(600,420).
            in.button_down[0] = i == 1;
            in.frame_seconds = 0.016f;
            f.gui->begin_frame(in, {1400, 860}, false);
            f.gui->overlay({{250.0f, 390.0f}, {600.0f, 420.0f}}, "probe_field",
                           gui::Layout::top_down(),
                           [&](gui::Ui& ui) { ui.text_field("probe", text, 300.0f); });
            f.gui->end_frame();
        }
        // The focus holds only until the next frame begins, so nothing after this in prepare() or
        // press() may run a frame before the keys are taken.
        ASSERT_TRUE(f.gui->text_focus());
    }
};

// One press sequence with its expected result under each preset; outcome and disposition are
// indexed by the preset's number, 0 to 3.
struct Row {
    const char* name;
    State state;
    std::initializer_list<Press> presses;
    // The text the platform would deliver with the presses; "" when they type nothing.
    std::string_view typed;
    // Which keyboard layout the presses are translated under; it decides whether Right Alt is
    // AltGr.
    KeyboardLayout layout;
    // What it came to under "Quillet Studio", "Premiere / Audition", "Logic Pro"
    // and "Audacity"; "" for nothing.
    std::array<const char*, 4> outcome;
    // The first press: P to the toolkit too, T taken by a menu, W kept from the
    // toolkit for a command test.
    std::array<char, 4> disposition;
};

// The flag is true for the layout with AltGr: kDe has it, kUs does not.
constexpr KeyboardLayout kUs{false};
constexpr KeyboardLayout kDe{true};

// all() and all_d() fill the same expectation for all four presets.
constexpr std::array<const char*, 4> all(const char* what) {
    return {what, what, what, what};
}
constexpr std::array<char, 4> all_d(char d) {
    return {d, d, d, d};
}

// One row a line reads as the table it is.
// clang-format off
const Row kRows[] = {
    // ---- the keys whose meaning differs between the presets ----
    {"Ctrl+I", State::Normal, {{'i', kCtrl}}, "", kUs,
     {"import", "import", "import", "split"}, all_d('T')},
    {"Ctrl+Shift+I", State::Normal, {{'i', kCtrl | kShift}}, "", kUs, all("import"),
     {'W', 'W', 'W', 'T'}},
    {"Ctrl+E", State::Normal, {{'e', kCtrl}}, "", kUs,
     {"export wav24", "export wav24", "export wav24", "zoom to selection"}, all_d('T')},
    {"Ctrl+Shift+E", State::Normal, {{'e', kCtrl | kShift}}, "", kUs,
     {"export m4a", "export m4a", "export m4a", "export wav24"}, all_d('T')},
    {"Ctrl+F", State::Normal, {{'f', kCtrl}}, "", kUs, {"", "", "", "zoom fit all"},
     {'P', 'P', 'P', 'T'}},
    {"Ctrl+L", State::Normal, {{'l', kCtrl}}, "", kUs,
     {"loop selection", "loop selection", "loop selection", "silence selection"},
     {'W', 'W', 'W', 'T'}},
    {"Ctrl+1", State::Normal, {{'1', kCtrl}}, "", kUs,
     {"track fx tab", "track fx tab", "track fx tab", "zoom in"}, all_d('W')},
    {"Ctrl+2", State::Normal, {{'2', kCtrl}}, "", kUs,
     {"master bus tab", "master bus tab", "master bus tab", "zoom fit all"},
     {'T', 'T', 'T', 'W'}},
    {"Ctrl+3", State::Normal, {{'3', kCtrl}}, "", kUs, {"", "", "", "zoom out"},
     {'P', 'P', 'P', 'W'}},
    {"Alt+L", State::Normal, {{'l', kAlt}}, "", kUs,
     {"silence selection", "toggle loop", "silence selection", "silence selection"},
     {'T', 'W', 'T', 'W'}},
    {"Q", State::Normal, {{'q', 0}}, "", kUs,
     {"trim start", "ripple trim start", "trim start", "trim start"}, all_d('P')},
    {"Shift+Q", State::Normal, {{'q', kShift}}, "", kUs,
     {"ripple trim start", "trim start", "ripple trim start", "ripple trim start"}, all_d('P')},
    {"W", State::Normal, {{'w', 0}}, "", kUs,
     {"trim end", "ripple trim end", "trim end", "trim end"}, all_d('P')},
    {"Shift+W", State::Normal, {{'w', kShift}}, "", kUs,
     {"ripple trim end", "trim end", "ripple trim end", "ripple trim end"}, all_d('P')},
    {"V", State::Normal, {{'v', 0}}, "", kUs, {"select tool", "select tool", "", ""}, all_d('P')},
    {"C", State::Normal, {{'c', 0}}, "", kUs, {"razor tool", "razor tool", "toggle loop", ""},
     all_d('P')},
    {"F1", State::Normal, {{key::kF1, 0}}, "", kUs, {"", "", "", "select tool"}, all_d('P')},
    {"F5", State::Normal, {{key::kF5, 0}}, "", kUs, {"", "", "", "move tool"}, all_d('P')},
    {"J", State::Normal, {{'j', 0}}, "", kUs, {"", "shuttle back", "", "go to start"},
     all_d('P')},
    {"K", State::Normal, {{'k', 0}}, "", kUs, {"", "stop", "", "go to end"}, all_d('P')},
    {"L", State::Normal, {{'l', 0}}, "", kUs,
     {"toggle loop", "shuttle forward", "", "toggle loop"}, all_d('P')},
    {"M", State::Normal, {{'m', 0}}, "", kUs,
     {"add marker", "add marker", "toggle mute", "add marker"}, all_d('P')},
    {"S", State::Normal, {{'s', 0}}, "", kUs, {"split", "split", "toggle solo", "split"},
     all_d('P')},
    {"I", State::Normal, {{'i', 0}}, "", kUs, {"mark in", "mark in", "toggle inspector", "mark in"},
     all_d('P')},
    {"O", State::Normal, {{'o', 0}}, "", kUs, {"mark out", "mark out", "", "mark out"},
     all_d('P')},
    {"X", State::Normal, {{'x', 0}}, "", kUs,
     {"select clip", "select clip", "master bus tab", "select clip"}, all_d('P')},

    // ---- the tolerance of the command tests, and the plain tests' strictness ----
    {"Ctrl+Shift+C copies", State::Normal, {{'c', kCtrl | kShift}}, "", kUs, all("copy"),
     all_d('W')},
    {"Super+Alt+Ctrl+Z undoes", State::Normal, {{'z', kSuper | kAlt | kCtrl}}, "", kUs,
     all("undo"), all_d('W')},
    {"Ctrl+Z is the Edit menu's", State::Normal, {{'z', kCtrl}}, "", kUs, all("undo"),
     all_d('T')},
    {"Shift+A does nothing", State::Normal, {{'a', kShift}}, "", kUs, all(""), all_d('P')},
    {"A toggles the volume automation", State::Normal, {{'a', 0}}, "", kUs,
     all("volume automation"), all_d('P')},
    {"Shift+M toggles the mono check", State::Normal, {{'m', kShift}}, "", kUs, all("mono"),
     all_d('P')},
    {"Alt+Shift+Left seeks -0.05 s", State::Normal, {{key::kLeft, kAlt | kShift}}, "", kUs,
     all("seek -0.05"), all_d('W')},
    {"Super+Alt+Shift+Ctrl+E", State::Normal, {{'e', kSuper | kAlt | kShift | kCtrl}}, "", kUs,
     {"export m4a", "export m4a", "export m4a", "export wav24"}, all_d('W')},
    {"Shift+Home goes to the start", State::Normal, {{key::kHome, kShift}}, "", kUs,
     all("go to start"), all_d('P')},
    {"Ctrl+End goes to the end", State::Normal, {{key::kEnd, kCtrl}}, "", kUs, all("go to end"),
     all_d('P')},
    {"Ctrl+Enter does nothing", State::Normal, {{key::kReturn, kCtrl}}, "", kUs, all(""),
     all_d('P')},
    {"keypad Enter goes to the start", State::Normal, {{key::kKeypadEnter, 0}}, "", kUs,
     all("go to start"), all_d('P')},
    {"Shift+Enter goes to the end", State::Normal, {{key::kReturn, kShift}}, "", kUs,
     all("go to end"), all_d('P')},
    {"Shift+Backspace ripple-deletes", State::Normal, {{key::kBackspace, kShift}}, "", kUs,
     all("ripple delete"), all_d('P')},
    {"Ctrl+Shift+Right nudges +500 ms", State::Normal, {{key::kRight, kCtrl | kShift}}, "", kUs,
     all("nudge 500"), all_d('W')},
    {"Shift+Space plays from the selection", State::Normal, {{' ', kShift}}, "", kUs,
     all("play from selection"), all_d('P')},
    {"Shift+Z fits all", State::Normal, {{'z', kShift}}, "", kUs, all("zoom fit all"),
     all_d('P')},
    {"Shift+= zooms in (the no-command test)", State::Normal, {{'=', kShift}}, "", kUs,
     all("zoom in"), all_d('P')},
    {"Ctrl+= is the View menu's", State::Normal, {{'=', kCtrl}}, "", kUs, all("menu zoom in"),
     all_d('T')},
    {"Ctrl+Shift+= zooms by the key step", State::Normal, {{'=', kCtrl | kShift}}, "", kUs,
     all("zoom in"), all_d('W')},
    {"Caps Lock: S still splits", State::Normal, {{'s', mod::kCapsLock}}, "", kUs,
     {"split", "split", "toggle solo", "split"}, all_d('P')},
    {"Num Lock: Space still plays", State::Normal, {{' ', mod::kNumLock}}, "", kUs,
     all("toggle play"), all_d('P')},
    {"Caps Lock with Ctrl+Z", State::Normal, {{'z', kCtrl | mod::kCapsLock}}, "", kUs, all("undo"),
     all_d('T')},
    {"held Right: a repeat seeks one second", State::Normal, {{key::kRight, 0, true}}, "", kUs,
     all("seek +1"), all_d('P')},
    {"two presses in a frame: the earlier test wins", State::Normal, {{'s', 0}, {' ', 0}}, "", kUs,
     all("toggle play"), all_d('P')},
    {"Escape clears the selection", State::Normal, {{key::kEscape, 0}}, "", kUs,
     all("clear selection"), all_d('P')},

    // ---- AltGr types characters; Right Alt is Alt only on a layout without AltGr ----
    {"AltGr+L (types ł) silences nothing", State::Normal, {{'l', kRightAlt}}, "ł", kDe, all(""),
     all_d('P')},
    {"AltGr+Q (types @) trims nothing", State::Normal, {{'q', kRightAlt}}, "@", kDe, all(""),
     all_d('P')},
    {"left Alt+L on the same layout", State::Normal, {{'l', kAlt}}, "", kDe,
     {"silence selection", "toggle loop", "silence selection", "silence selection"},
     {'T', 'W', 'T', 'W'}},
    {"Right Alt+L on a layout without AltGr", State::Normal, {{'l', kRightAlt}}, "", kUs,
     {"silence selection", "toggle loop", "silence selection", "silence selection"},
     {'T', 'W', 'T', 'W'}},

    // ---- the sheet toggle ----
    {"Shift+/ typing ?", State::Normal, {{'/', kShift}}, "?", kUs, all("toggle sheet"),
     all_d('P')},
    {"a typed ? without a key of its own (Shift+ß)", State::Normal, {}, "?", kDe,
     all("toggle sheet"), all_d('-')},
    {"Ctrl+/ is the menu item's", State::Normal, {{'/', kCtrl}}, "", kUs, all("toggle sheet"),
     all_d('T')},
    {"Ctrl+Shift+/ is the handler's command test", State::Normal, {{'/', kCtrl | kShift}}, "?",
     kUs, all("toggle sheet"), all_d('W')},

    // ---- the gates and the states ----
    {"Space over a dialog", State::Dialog, {{' ', 0}}, "", kUs, all(""), all_d('P')},
    {"Escape over a dialog", State::Dialog, {{key::kEscape, 0}}, "", kUs, all("close dialog"),
     all_d('P')},
    {"? over a dialog", State::Dialog, {{'/', kShift}}, "?", kUs, all("toggle sheet"),
     all_d('P')},
    {"Ctrl+Shift+C over a dialog is not withheld", State::Dialog, {{'c', kCtrl | kShift}}, "", kUs,
     all(""), all_d('P')},
    {"Escape closes the About box", State::AboutBox, {{key::kEscape, 0}}, "", kUs,
     all("close dialog"), all_d('P')},
    {"Space over the About box", State::AboutBox, {{' ', 0}}, "", kUs, all(""), all_d('P')},
    {"Space over an open menu", State::OpenMenu, {{' ', 0}}, "", kUs, all(""), all_d('T')},
    {"Ctrl+Z over an open menu", State::OpenMenu, {{'z', kCtrl}}, "", kUs, all(""), all_d('T')},
    {"Escape closes an open menu only", State::OpenMenu, {{key::kEscape, 0}}, "", kUs, all(""),
     all_d('T')},
    {"Space while the tour runs", State::Tour, {{' ', 0}}, "", kUs, all(""), all_d('P')},
    {"Ctrl+Shift+C while the tour runs", State::Tour, {{'c', kCtrl | kShift}}, "", kUs, all(""),
     all_d('P')},
    {"Escape while the tour runs", State::Tour, {{key::kEscape, 0}}, "", kUs, all(""),
     all_d('P')},
    {"Ctrl+/ over the quick setup", State::QuickSetup, {{'/', kCtrl}}, "", kUs, all(""),
     all_d('P')},
    {"Escape over the quick setup", State::QuickSetup, {{key::kEscape, 0}}, "", kUs, all(""),
     all_d('P')},
    {"Space in a text field", State::TextFocus, {{' ', 0}}, " ", kUs, all(""), all_d('P')},
    {"? in a text field", State::TextFocus, {{'/', kShift}}, "?", kUs, all(""), all_d('P')},
    {"Ctrl+Shift+C in a text field", State::TextFocus, {{'c', kCtrl | kShift}}, "", kUs, all(""),
     all_d('P')},
};
// clang-format on

TEST(ShortcutKeys, PressesUnderEveryPresetAndState) {
    // One harness for the whole table; prepare() resets it between rows.
    KeyHarness h;
    // The cast assumes KeymapPreset's values 0 to 3 follow the Row columns' order of Quillet
    // Studio, Premiere / Audition, Logic Pro and Audacity.
    for (int p = 0; p < 4; ++p) {
        const auto preset = static_cast<KeymapPreset>(p);
        for (const Row& row : kRows) {
            h.prepare(preset, row.state);
            // A failed ASSERT in prepare() leaves the state unknown, so the test stops instead of
            // checking later rows against it.
            if (::testing::Test::HasFatalFailure())
                return;
            const auto r = h.press(row.presses, row.typed, row.layout);
            // Names the row, the preset's display name and the state, so a failure shows which of
            // the table's cells broke.
            const std::string where = std::string(row.name) + " [" +
                                      std::string(keymap_display_name(preset)) + ", " +
                                      name_of(row.state) + "]";
            EXPECT_EQ(r.outcome, row.outcome[p]) << where;
            EXPECT_EQ(r.first_disposition, row.disposition[p]) << where;
        }
    }
}

// Withholding is judged on the state the previous frame left, one press at a
// time: only presses a command test of the active preset uses.
TEST(ShortcutKeys, WithheldPressesAreTheCommandTests) {
    // A default-constructed state, with no dialog and no text focus; only its preset, dialog_open
    // and text_focus are changed below.
    ShortcutState s;
    auto e = [](std::int32_t code, std::uint16_t m) {
        return *gui::key_event_from_sdl(code, m, false, kUs);
    };
    // Ctrl+C and Alt+Left are command-test keys and are withheld; Space and Ctrl+Home are not,
    // matching the table's 'W' and 'P' rows.
    EXPECT_TRUE(shortcut_withholds(s, e('c', kCtrl)));
    EXPECT_TRUE(shortcut_withholds(s, e(key::kLeft, kAlt)));
    EXPECT_FALSE(shortcut_withholds(s, e(' ', 0)));
    EXPECT_FALSE(shortcut_withholds(s, e(key::kHome, kCtrl)));
    s.preset = KeymapPreset::Audacity;
    // Ctrl+F is a command test only under Audacity, so switching back to Quillet stops it being
    // withheld.
    EXPECT_TRUE(shortcut_withholds(s, e('f', kCtrl)));
    s.preset = KeymapPreset::Quillet;
    EXPECT_FALSE(shortcut_withholds(s, e('f', kCtrl)));
    // With a dialog open, Ctrl+C is no longer withheld but Ctrl+Shift+/, the sheet toggle, still
    // is; text focus withholds even that.
    s.dialog_open = true;
    EXPECT_FALSE(shortcut_withholds(s, e('c', kCtrl)));
    EXPECT_TRUE(shortcut_withholds(s, e('/', kCtrl | kShift)));
    s.dialog_open = false;
    s.text_focus = true;
    EXPECT_FALSE(shortcut_withholds(s, e('/', kCtrl | kShift)));
}

// The frame: the sheet toggle replaces a dialog and closes itself; Escape
// closes a dialog (the selection stays) or, with none open, clears the
// selection; the About box closes on Escape.
TEST(ShortcutKeys, SheetToggleEscapeAndTheAboutBoxInFrames) {
    // A fresh fixture, driven through whole frames with key events in FrameInput rather than
    // through decide_shortcuts directly.
    testing::AppFixture f;
    App& app = *f.app;
    testing::add_clip_track(app.project, 0, 96000);
    // A selection from 100 to 2000 for the Escape steps below to keep and then clear.
    app.project.selection = core::Selection{std::nullopt, 100, 2000};
    // Builds one frame's input from (code, modifier) pairs plus typed text; it dereferences each
    // translation, so every pair given must translate under kUs.
    auto keys = [](std::vector<std::pair<std::int32_t, std::uint16_t>> presses,
                   std::string typed = {}) {
        gui::FrameInput in;
        for (auto [code, m] : presses)
            in.key_events.push_back(*gui::key_event_from_sdl(code, m, false, kUs));
        in.typed_text = std::move(typed);
        return in;
    };
    f.frame();

    // Ctrl+/ over Amplify: the menu's item runs in the next frame.
    run_command(app, *f.gui, Command{CommandKind::Amplify, 0});
    // A frame for the Amplify dialog to appear; the drain below drops any menu actions it queued.
    f.frame();
    native::take_menu_actions();
    // The menu takes Ctrl+/ and its item runs in the next frame, where the sheet replaces Amplify
    // as the pending modal.
    ASSERT_EQ(take_app_key(app, *f.gui, *gui::key_event_from_sdl('/', kCtrl, false, kUs)),
              gui::KeyDisposition::Taken);
    f.frame();
    ASSERT_TRUE(app.pending_modal);
    EXPECT_TRUE(std::holds_alternative<ShortcutSheetModal>(*app.pending_modal));
    // The same menu item with the sheet open closes it, leaving no modal.
    ASSERT_EQ(take_app_key(app, *f.gui, *gui::key_event_from_sdl('/', kCtrl, false, kUs)),
              gui::KeyDisposition::Taken);
    f.frame();
    EXPECT_FALSE(app.pending_modal);

    // "?" over Amplify replaces it too; "?" again closes the sheet.
    run_command(app, *f.gui, Command{CommandKind::Amplify, 0});
    // Shift+/ typing "?" in one frame replaces Amplify with the sheet; the next frame, holding
    // only the typed "?" and no key events, closes the sheet.
    f.frame(keys({{'/', kShift}}, "?"));
    ASSERT_TRUE(app.pending_modal);
    EXPECT_TRUE(std::holds_alternative<ShortcutSheetModal>(*app.pending_modal));
    f.frame(keys({}, "?"));
    EXPECT_FALSE(app.pending_modal);

    // Escape over a dialog closes it and keeps the selection; then clears it.
    run_command(app, *f.gui, Command{CommandKind::Amplify, 0});
    // The dialog needs a frame to appear before the Escape reaches it.
    f.frame();
    // The first Escape closes only the dialog; the selection goes only with the second Escape,
    // when no dialog is open.
    f.frame(keys({{key::kEscape, 0}}));
    EXPECT_FALSE(app.pending_modal);
    EXPECT_TRUE(app.project.selection);
    f.frame(keys({{key::kEscape, 0}}));
    EXPECT_FALSE(app.project.selection);

    // The About box, which is no dialog of the modal layer.
    open_about_box(*f.gui);
    // A frame to show the About box; Space then leaves it open and only Escape closes it.
    f.frame();
    f.frame(keys({{' ', 0}}));
    EXPECT_TRUE(about_box_open(*f.gui));
    f.frame(keys({{key::kEscape, 0}}));
    EXPECT_FALSE(about_box_open(*f.gui));
}

// A chosen preset applies to the keys from the next frame: the handler reads
// the preset anew each frame.
TEST(ShortcutKeys, APresetChangeAppliesFromTheNextFrame) {
    testing::AppFixture f;
    App& app = *f.app;
    testing::add_clip_track(app.project, 0, 96000);
    f.frame();
    gui::FrameInput m;
    // With the fixture's own preset, M adds a marker, so one marker exists before the preset
    // changes.
    m.key_events.push_back(*gui::key_event_from_sdl('m', 0, false, kUs));
    f.frame(m);
    EXPECT_EQ(app.project.markers.size(), 1u);
    // Preset 2 is the third column, where M toggles mute; the frame after the change mutes track 0
    // and adds no marker.
    run_command(app, *f.gui, Command{CommandKind::SetKeymap, 2});
    f.frame(m);
    EXPECT_EQ(app.project.markers.size(), 1u);
    EXPECT_TRUE(app.project.tracks[0].muted);
}

}  // namespace
}  // namespace quillet::ui

// The shortcut handler's key tests: an ordered list per keymap preset, each
// naming one key, the kind of match and the action it gives. The first test
// in order that any key press of the frame matches gives the frame's one
// action.
//
// Kinds of test ("held" means the press's modifiers; ⌘ is Ctrl, ⌥ Alt, ⇧
// Shift, ⌃ Super):
// - command: with ⌘ in the pattern ⌘ must be held (⌃ may be too); without ⌘
//   neither ⌘ nor ⌃ may be; ⇧ and ⌥ must be held when the pattern has them and
//   may be held when it has not. So a pattern with ⇧ stands before the same key
//   without it (⇧⌘Z before ⌘Z), and ⇧⌘C copies like ⌘C. A press a command test
//   matches is kept from the widgets.
// - plain: nothing held. shift: ⇧ only. any: whatever is held. no-command:
//   neither ⌘, ⌃ nor ⌥ (⇧ may be).
// AltGr types characters: a press with AltGr held satisfies no ⌥ test (it is
// no Alt) and no plain, shift or no-command test.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "quillet/gui/input.hpp"
#include "quillet/ui/app/preferences.hpp"
#include "quillet/ui/shortcuts/shortcut_action.hpp"

namespace quillet::ui {

enum class KeyTestKind : std::uint8_t { Command, Plain, Shift, Any, NoCommand };

// How a trim or delete test decides its ripple flag from the press.
enum class RippleRule : std::uint8_t { None, WithShift, WithoutShift };

struct KeyTest {
    KeyTestKind kind = KeyTestKind::Plain;
    gui::Key key = gui::Key::Unknown;
    // The pattern of a command test.
    bool command = false;
    bool shift = false;
    bool alt = false;
    ShortcutAction action;
    RippleRule ripple = RippleRule::None;
};

// Whether the press satisfies the test (the key and the modifiers).
bool key_test_matches(const KeyTest& test, const gui::KeyEvent& event);
// The action a matching press gives (the ripple flag follows the press).
ShortcutAction action_of(const KeyTest& test, const gui::KeyEvent& event);

// The preset's tests in order.
std::span<const KeyTest> key_tests(KeymapPreset preset);

// The sheet toggle: the command test ⌘ "/", any press of "?" or the shift test
// "/"; a typed "?" counts too, since on many layouts "?" is no key of its own
// (Shift+ß on a German keyboard).
bool is_sheet_toggle(const gui::KeyEvent& event);
bool typed_sheet_toggle(std::string_view typed_text);

struct KeyTestMatch {
    ShortcutAction action;
    // The match came from a command test: the press is kept from the widgets.
    bool command_test = false;
};
// The first test in order matched by any of the presses.
std::optional<KeyTestMatch> first_key_test_match(KeymapPreset preset,
                                                 std::span<const gui::KeyEvent> events);

}  // namespace quillet::ui

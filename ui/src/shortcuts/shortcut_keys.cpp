// The ordered key tests of the four keymap presets.
#include "quillet/ui/shortcuts/shortcut_keys.hpp"

#include <vector>

namespace quillet::ui {
namespace {

using gui::Key;
using A = ShortcutAction;

// Maps a character to its key through gui::key_for_char, to keep the key tests below short.
constexpr Key k(char c) {
    return gui::key_for_char(c);
}

// Builds an action with only its kind set. The helpers after it each fill in one parameter field
// as well.
A act(A::Kind kind) {
    A a;
    a.kind = kind;
    return a;
}
A with_flag(A::Kind kind, bool flag) {
    A a = act(kind);
    a.flag = flag;
    return a;
}
A seek_by(double seconds) {
    A a = act(A::SeekBy);
    a.seconds = seconds;
    return a;
}
A nudge(std::int64_t milliseconds) {
    A a = act(A::NudgeClip);
    a.milliseconds = milliseconds;
    return a;
}
A adjacent_track(std::int32_t delta) {
    A a = act(A::SelectAdjacentTrack);
    a.delta = delta;
    return a;
}
A tool(ToolMode mode) {
    A a = act(A::SetTool);
    a.tool = mode;
    return a;
}
A inspector_tab(std::uint8_t tab) {
    A a = act(A::ShowInspectorTab);
    a.tab = tab;
    return a;
}

// A Command test that needs Ctrl, and also Shift when shift is set. key_test_matches never refuses
// an extra Shift or Alt here, so a key's shifted variant must come first in the list. If Ctrl+Z
// came before Ctrl+Shift+Z, pressing Ctrl+Shift+Z would undo.
KeyTest command(Key key, A action, bool shift = false) {
    KeyTest t;
    t.kind = KeyTestKind::Command;
    t.key = key;
    t.command = true;
    t.shift = shift;
    t.action = action;
    return t;
}
// An Alt test of the Command kind: it sets alt instead of command, and Shift is not refused here
// either.
KeyTest option(Key key, A action) {
    KeyTest t;
    t.kind = KeyTestKind::Command;
    t.key = key;
    t.alt = true;
    t.action = action;
    return t;
}
// The ripple rule tells action_of how to turn the Shift state into the action's flag.
KeyTest of_kind(KeyTestKind kind, Key key, A action, RippleRule ripple = RippleRule::None) {
    KeyTest t;
    t.kind = kind;
    t.key = key;
    t.action = action;
    t.ripple = ripple;
    return t;
}
// Plain needs no modifier at all, not even AltGr; Shift needs Shift alone.
KeyTest plain(Key key, A action) {
    return of_kind(KeyTestKind::Plain, key, action);
}
KeyTest shifted(Key key, A action) {
    return of_kind(KeyTestKind::Shift, key, action);
}

// Block A: command tests where Audacity's preset differs.
void add_block_a(std::vector<KeyTest>& t, KeymapPreset preset) {
    if (preset == KeymapPreset::Audacity) {
        t.push_back(command(k('i'), act(A::ImportAudio), true));
        t.push_back(command(k('i'), act(A::SplitAtPlayhead)));
        t.push_back(command(k('e'), act(A::ExportWav24), true));
        t.push_back(command(k('e'), act(A::ZoomToSelection)));
        t.push_back(command(k('f'), act(A::ZoomFitAll)));
        t.push_back(command(k('l'), act(A::SilenceSelection)));
        t.push_back(command(k('1'), act(A::ZoomIn)));
        t.push_back(command(k('3'), act(A::ZoomOut)));
        t.push_back(command(k('2'), act(A::ZoomFitAll)));
        return;
    }
    // Every other preset gets these. Ctrl+1 and Ctrl+2 show inspector tabs 0 and 1.
    t.push_back(command(k('i'), act(A::ImportAudio)));
    t.push_back(command(k('e'), act(A::ExportM4a), true));
    t.push_back(command(k('e'), act(A::ExportWav24)));
    t.push_back(command(k('l'), act(A::LoopSelection)));
    t.push_back(command(k('1'), inspector_tab(0)));
    t.push_back(command(k('2'), inspector_tab(1)));
}

// Block B: plain (and shift "L") tests, in each preset's own order.
void add_block_b(std::vector<KeyTest>& t, KeymapPreset preset) {
    // Block B is appended after all the common tests, and first_key_test_match takes the first
    // match in list order. A common test on the same key and modifiers would therefore win over an
    // entry here.
    switch (preset) {
        case KeymapPreset::Quillet:
            t.push_back(plain(k('v'), tool(ToolMode::Select)));
            t.push_back(plain(k('c'), tool(ToolMode::Razor)));
            t.push_back(plain(k('s'), act(A::SplitAtPlayhead)));
            t.push_back(plain(k('m'), act(A::AddMarker)));
            t.push_back(shifted(k('l'), act(A::LoopSelection)));
            t.push_back(plain(k('l'), act(A::ToggleLoop)));
            t.push_back(plain(k('i'), act(A::MarkIn)));
            t.push_back(plain(k('o'), act(A::MarkOut)));
            t.push_back(plain(k('x'), act(A::SelectClipAtPlayhead)));
            break;
        case KeymapPreset::Premiere:
            t.push_back(plain(k('v'), tool(ToolMode::Select)));
            t.push_back(plain(k('c'), tool(ToolMode::Razor)));
            t.push_back(plain(k('j'), act(A::ShuttleBack)));
            t.push_back(plain(k('k'), act(A::Stop)));
            t.push_back(shifted(k('l'), act(A::LoopSelection)));
            t.push_back(plain(k('l'), act(A::ShuttleForward)));
            t.push_back(plain(k('m'), act(A::AddMarker)));
            t.push_back(plain(k('s'), act(A::SplitAtPlayhead)));
            t.push_back(plain(k('i'), act(A::MarkIn)));
            t.push_back(plain(k('o'), act(A::MarkOut)));
            t.push_back(plain(k('x'), act(A::SelectClipAtPlayhead)));
            break;
        case KeymapPreset::Logic:
            t.push_back(plain(k('m'), act(A::ToggleMute)));
            t.push_back(plain(k('s'), act(A::ToggleSolo)));
            t.push_back(plain(k('c'), act(A::ToggleLoop)));
            t.push_back(plain(k('i'), act(A::ToggleInspector)));
            t.push_back(plain(k('x'), inspector_tab(1)));
            t.push_back(shifted(k('l'), act(A::LoopSelection)));
            break;
        case KeymapPreset::Audacity:
            t.push_back(plain(k('j'), act(A::GoToStart)));
            t.push_back(plain(k('k'), act(A::GoToEnd)));
            t.push_back(shifted(k('l'), act(A::LoopSelection)));
            t.push_back(plain(k('l'), act(A::ToggleLoop)));
            t.push_back(plain(k('m'), act(A::AddMarker)));
            t.push_back(plain(k('s'), act(A::SplitAtPlayhead)));
            t.push_back(plain(k('i'), act(A::MarkIn)));
            t.push_back(plain(k('o'), act(A::MarkOut)));
            t.push_back(plain(k('x'), act(A::SelectClipAtPlayhead)));
            break;
    }
}

// Builds one preset's list. The order is the precedence, since only the first matching test acts.
std::vector<KeyTest> build_key_tests(KeymapPreset preset) {
    const bool audacity = preset == KeymapPreset::Audacity;
    const bool premiere = preset == KeymapPreset::Premiere;
    std::vector<KeyTest> t;
    // Each shifted command test sits right above its unshifted twin, as for Z, S, N and A.
    t.push_back(command(k('z'), act(A::Redo), true));
    t.push_back(command(k('z'), act(A::Undo)));
    t.push_back(command(k('s'), with_flag(A::SaveProject, true), true));
    t.push_back(command(k('s'), with_flag(A::SaveProject, false)));
    t.push_back(command(k('o'), act(A::OpenProject)));
    t.push_back(command(k('n'), act(A::NewTrack), true));
    t.push_back(command(k('n'), act(A::NewProject)));
    t.push_back(command(k('a'), act(A::ClearSelection), true));
    t.push_back(command(k('a'), act(A::SelectAll)));
    t.push_back(command(k('c'), act(A::Copy)));
    t.push_back(command(k('x'), act(A::Cut)));
    t.push_back(command(k('v'), act(A::Paste)));
    t.push_back(command(k('d'), act(A::DuplicateClip)));
    t.push_back(command(k('b'), act(A::AddMarker)));
    t.push_back(command(k('k'), act(A::SplitAtPlayhead)));
    t.push_back(command(k('t'), act(A::SplitAtPlayhead)));
    t.push_back(command(k('p'), act(A::OpenAudioUnits)));
    t.push_back(command(k(','), act(A::OpenAudioDevices)));
    t.push_back(command(k('\\'), act(A::ToggleInspector)));
    t.push_back(command(Key::Left, nudge(-500), true));
    t.push_back(command(Key::Right, nudge(500), true));
    t.push_back(command(Key::Left, nudge(-100)));
    t.push_back(command(Key::Right, nudge(100)));
    t.push_back(command(k('='), act(A::ZoomIn)));
    t.push_back(command(k('+'), act(A::ZoomIn)));
    t.push_back(command(k('-'), act(A::ZoomOut)));
    t.push_back(command(k('0'), act(A::ZoomFitAll)));
    add_block_a(t, preset);
    // Alt+Left and Alt+Right step 0.05 s, which seek_target turns into 2205 frames at 44100 Hz.
    t.push_back(option(Key::Left, seek_by(-0.05)));
    t.push_back(option(Key::Right, seek_by(0.05)));
    t.push_back(option(k('m'), act(A::ToggleMute)));
    t.push_back(option(k('s'), act(A::ToggleSolo)));
    t.push_back(option(k('r'), act(A::ToggleArm)));
    t.push_back(option(k('v'), act(A::CycleTrackView)));
    // Alt+L toggles looping in the Premiere preset and silences the selection in the others.
    t.push_back(option(k('l'), act(premiere ? A::ToggleLoop : A::SilenceSelection)));
    t.push_back(option(k('\''), act(A::AddMarker)));
    t.push_back(shifted(k(' '), act(A::PlayFromSelection)));
    t.push_back(plain(k(' '), act(A::TogglePlay)));
    t.push_back(plain(k('r'), act(A::ToggleRecord)));
    t.push_back(plain(Key::Enter, act(A::GoToStart)));
    // The Any kind lets Home and End act whatever modifiers are held.
    t.push_back(of_kind(KeyTestKind::Any, Key::Home, act(A::GoToStart)));
    t.push_back(shifted(Key::Enter, act(A::GoToEnd)));
    t.push_back(of_kind(KeyTestKind::Any, Key::End, act(A::GoToEnd)));
    t.push_back(shifted(Key::Left, seek_by(-5.0)));
    t.push_back(shifted(Key::Right, seek_by(5.0)));
    t.push_back(plain(Key::Left, seek_by(-1.0)));
    t.push_back(plain(Key::Right, seek_by(1.0)));
    t.push_back(plain(Key::Up, adjacent_track(-1)));
    t.push_back(plain(Key::Down, adjacent_track(1)));
    t.push_back(plain(k(','), with_flag(A::JumpToClipEdge, false)));
    t.push_back(plain(k('.'), with_flag(A::JumpToClipEdge, true)));
    t.push_back(plain(k('['), with_flag(A::JumpToMarker, false)));
    t.push_back(plain(k(']'), with_flag(A::JumpToMarker, true)));
    t.push_back(plain(k('f'), act(A::ToggleAutoScroll)));
    t.push_back(plain(k('n'), act(A::ToggleSmartSnap)));
    t.push_back(shifted(k('m'), act(A::ToggleMonoMonitor)));
    t.push_back(plain(k('a'), act(A::ToggleVolumeAutomation)));
    t.push_back(plain(k('g'), act(A::QuickFadeIn)));
    t.push_back(plain(k('h'), act(A::QuickFadeOut)));
    // NoCommand lets = and + work with or without Shift, after the Ctrl variants above have been
    // tried.
    t.push_back(of_kind(KeyTestKind::NoCommand, k('='), act(A::ZoomIn)));
    t.push_back(of_kind(KeyTestKind::NoCommand, k('+'), act(A::ZoomIn)));
    t.push_back(plain(k('-'), act(A::ZoomOut)));
    t.push_back(plain(k('\\'), act(A::ZoomFitAll)));
    t.push_back(shifted(k('z'), act(A::ZoomFitAll)));
    t.push_back(plain(k('z'), act(A::ZoomToSelection)));
    t.push_back(plain(k('1'), tool(ToolMode::Select)));
    if (audacity)
        t.push_back(plain(Key::F1, tool(ToolMode::Select)));
    t.push_back(plain(k('2'), tool(ToolMode::Move)));
    if (audacity)
        t.push_back(plain(Key::F5, tool(ToolMode::Move)));
    t.push_back(plain(k('3'), tool(ToolMode::Razor)));
    // Premiere ripples on plain Q and W and trims without ripple on Shift; the other presets do
    // the reverse. NoCommand lets Shift through so action_of can read it.
    const RippleRule trim_ripple = premiere ? RippleRule::WithoutShift : RippleRule::WithShift;
    t.push_back(of_kind(KeyTestKind::NoCommand, k('q'), act(A::TrimStart), trim_ripple));
    t.push_back(of_kind(KeyTestKind::NoCommand, k('w'), act(A::TrimEnd), trim_ripple));
    // Backspace and Delete match under any modifiers, and Shift turns the delete into a ripple
    // delete.
    t.push_back(
        of_kind(KeyTestKind::Any, Key::Backspace, act(A::DeleteSelection), RippleRule::WithShift));
    t.push_back(
        of_kind(KeyTestKind::Any, Key::Delete, act(A::DeleteSelection), RippleRule::WithShift));
    add_block_b(t, preset);
    return t;
}

}  // namespace

// Checks the key first, then the modifiers according to the kind. A Command test with command set
// needs Ctrl and ignores Super; one without command refuses Ctrl and Super. Shift and Alt are
// required only when the test sets them, and never refused. Plain and Shift refuse AltGr. Any
// checks the key alone. NoCommand refuses Ctrl, Super, Alt and AltGr but lets Shift through.
bool key_test_matches(const KeyTest& test, const gui::KeyEvent& event) {
    if (event.key != test.key)
        return false;
    const gui::Modifiers& m = event.modifiers;
    switch (test.kind) {
        case KeyTestKind::Command:
            if (test.command ? !m.ctrl : (m.ctrl || m.super))
                return false;
            return (!test.shift || m.shift) && (!test.alt || m.alt);
        case KeyTestKind::Plain:
            return m.none() && !event.altgr;
        case KeyTestKind::Shift:
            return m.shift && !m.ctrl && !m.super && !m.alt && !event.altgr;
        case KeyTestKind::Any:
            return true;
        case KeyTestKind::NoCommand:
            return !m.ctrl && !m.super && !m.alt && !event.altgr;
    }
    // Reached only for a kind value outside the listed cases, which then never matches.
    return false;
}

// Copies the test's action and, under a ripple rule, sets flag from Shift. In Premiere, plain Q
// gives WithoutShift's true, a ripple trim, while Shift+Q gives false.
ShortcutAction action_of(const KeyTest& test, const gui::KeyEvent& event) {
    ShortcutAction a = test.action;
    switch (test.ripple) {
        case RippleRule::None:
            break;
        case RippleRule::WithShift:
            a.flag = event.modifiers.shift;
            break;
        case RippleRule::WithoutShift:
            a.flag = !event.modifiers.shift;
            break;
    }
    return a;
}

std::span<const KeyTest> key_tests(KeymapPreset preset) {
    // Built once, on the first call, as a function-local static. The array's order must follow the
    // preset enum's values, since the index is the enum cast to an integer. Any value past 3 falls
    // back to the first table.
    static const std::vector<KeyTest> kTests[4] = {
        build_key_tests(KeymapPreset::Quillet), build_key_tests(KeymapPreset::Premiere),
        build_key_tests(KeymapPreset::Logic), build_key_tests(KeymapPreset::Audacity)};
    const auto i = static_cast<std::size_t>(preset);
    return kTests[i < 4 ? i : 0];
}

// Matches the '?' key with any modifiers, Ctrl+'/' and Shift+'/'. The TogglePlay actions in these
// two tests are never read; only their keys and modifier rules matter.
bool is_sheet_toggle(const gui::KeyEvent& event) {
    static const KeyTest kCommandSlash = command(k('/'), act(A::TogglePlay));
    static const KeyTest kShiftSlash = shifted(k('/'), act(A::TogglePlay));
    return event.key == k('?') || key_test_matches(kCommandSlash, event) ||
           key_test_matches(kShiftSlash, event);
}

// Any '?' in the frame's typed text also counts as the sheet toggle, whatever key produced it.
bool typed_sheet_toggle(std::string_view typed_text) {
    return typed_text.find('?') != std::string_view::npos;
}

// Tests form the outer loop and events the inner one, so list order, not event order, decides.
// With Right then Ctrl+Z in one frame, Undo wins because its test comes first. command_test is
// true for Command-kind tests, Alt tests included. An empty event span gives no match.
std::optional<KeyTestMatch> first_key_test_match(KeymapPreset preset,
                                                 std::span<const gui::KeyEvent> events) {
    for (const KeyTest& test : key_tests(preset)) {
        for (const gui::KeyEvent& event : events) {
            if (key_test_matches(test, event))
                return KeyTestMatch{action_of(test, event), test.kind == KeyTestKind::Command};
        }
    }
    return std::nullopt;
}

}  // namespace quillet::ui

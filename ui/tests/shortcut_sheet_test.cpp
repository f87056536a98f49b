// The cheat sheet: its rows per preset, its chips, its fit in every language,
// and the cross-check that every row of every preset does what it says.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "app_fixture.hpp"
#include "engine_app_fixture.hpp"
#include "project_fixtures.hpp"
#include "quillet/core/object_id.hpp"
#include "quillet/gui/key_translation.hpp"
#include "quillet/native/menu_bar.hpp"
#include "quillet/ui/app/engine_actions.hpp"
#include "quillet/ui/dialogs/file_dialog.hpp"
#include "quillet/ui/shortcuts/preset_key_names.hpp"
#include "quillet/ui/shortcuts/shortcut_handler.hpp"
#include "quillet/ui/shortcuts/shortcut_sheet.hpp"
#include "quillet/ui/shortcuts/shortcut_texts.hpp"
#include "quillet/ui/text/key_text.hpp"
#include "quillet/ui/theme/fonts.hpp"
#include "quillet/ui/timeline/zoom.hpp"
#include "quillet/ui/tour/quick_tour.hpp"

namespace quillet::ui {
namespace {

// The four presets that the loops in this file walk, in this order; failure messages name each one
// through keymap_display_name.
constexpr KeymapPreset kPresets[] = {KeymapPreset::Quillet, KeymapPreset::Premiere,
                                     KeymapPreset::Logic, KeymapPreset::Audacity};

TEST(ShortcutSheet, RowsOfThePresets) {
    // The second argument is the section index; the ASSERT makes sure back() below is valid.
    const auto audacity_files = sheet_rows(KeymapPreset::Audacity, 3);
    ASSERT_FALSE(audacity_files.empty());
    // The spacing around the slashes is part of the compared text, so "⌘/  /  ?" must match byte
    // for byte.
    EXPECT_EQ(audacity_files.back().keys, "⌘/  /  ?");
    EXPECT_EQ(sheet_row_action(audacity_files.back(), Language::English),
              "Toggle Shortcuts Cheat Sheet");
    // Audacity's section 0 must not carry this row: its go-to-end keys are listed on the "J  /  K"
    // row instead (see expected_rows).
    for (const SheetRow& r : sheet_rows(KeymapPreset::Audacity, 0))
        EXPECT_NE(r.keys, "⇧Enter / End");

    for (const SheetRow& r : sheet_rows(KeymapPreset::Logic, 2))
        EXPECT_NE(r.keys, "I  /  O");
    const auto logic_tracks = sheet_rows(KeymapPreset::Logic, 1);
    // Logic's track section ends with a row of its own, X for the master bus tab, which the shared
    // kTracks rows lack.
    EXPECT_EQ(logic_tracks.back().keys, "X");
    EXPECT_EQ(sheet_row_action(logic_tracks.back(), Language::English), "Focus Master Bus Tab");

    // ⌥L toggles the loop with Premiere: its editing section lists no ⌥L.
    for (const SheetRow& r : sheet_rows(KeymapPreset::Premiere, 2))
        EXPECT_NE(r.keys, "⌥L");

    // kSheetHeadings holds one callable per section, each taking a Language; entry 1 is the track
    // heading.
    EXPECT_EQ(texts::kSheetHeadings[1](Language::Vietnamese), "TRACK & MIXER");
    EXPECT_EQ(sheet_row_action(sheet_rows(KeymapPreset::Quillet, 3).front(), Language::English),
              "Open LV2 Plug-in Browser…");
}

// Linux key texts are longer than the glyphs: in every language, each row's
// keycap fits its column with room left for the action text, which is cut
// where it would meet the keycap.
TEST(ShortcutSheet, KeycapsFitTheirColumnsInEveryLanguage) {
    for (Language l : kAllLanguages) {
        // Each language gets a fresh 1400×860 headless GUI with that language's fonts. The wait
        // makes sure text_size measures the loaded fonts.
        auto gui = gui::Gui::create_headless({1400, 860});
        install_fonts(*gui, l);
        gui->wait_for_fonts();
        for (KeymapPreset p : kPresets) {
            for (int s = 0; s < kSheetSections; ++s) {
                for (const SheetRow& r : sheet_rows(p, s)) {
                    // Widths are measured on the Linux key words, because they are longer than the
                    // glyphs shown in r.keys.
                    const std::string keys = linux_key_text(r.keys);
                    // Keycap width is the monospace 10 text width plus 12 px of padding.
                    const float cap = gui->text_size(keys, gui::FontId::monospace(10.0f)).x + 12;
                    // The keycap, an 8 px gap and at least 60 px of action text must fit a 328 px
                    // column. For example, a 200 px key text gives 212 + 8 + 60 = 280, which
                    // passes.
                    EXPECT_LE(cap + 8.0f + 60.0f, 328.0f) << keys;
                    // Every row must have action text in every language, since the text is cut
                    // rather than dropped when space runs short.
                    EXPECT_FALSE(sheet_row_action(r, l).empty());
                }
            }
        }
    }
}

// A chip click switches the preset, writes keymap.txt, reports it, shows the
// new rows and gives the menus the new keys in the same frame.
TEST(ShortcutSheet, AChipClickSwitchesThePreset) {
    testing::AppFixture f;
    App& app = *f.app;
    // The sheet is opened as a command, and the frames after it lay the sheet out before
    // keymap_chip_rect is asked for the Premiere chip's rect.
    run_command(app, *f.gui, Command{CommandKind::ToggleShortcutSheet, 0});
    f.frame();
    f.frame();
    const auto chip = keymap_chip_rect(*f.gui, KeymapPreset::Premiere);
    ASSERT_TRUE(chip);
    // A click is built as three frames at the chip's centre: pointer over it with the button up,
    // then down, then up again.
    gui::FrameInput up;
    up.pointer = chip->center();
    gui::FrameInput down = up;
    down.button_down[0] = true;
    f.frame(up);
    f.frame(down);
    f.frame(up);
    EXPECT_EQ(app.keymap, KeymapPreset::Premiere);
    // f.file reads keymap.txt as written; the preset is stored as the lowercase word "premiere".
    EXPECT_EQ(f.file("keymap.txt"), "premiere");
    EXPECT_EQ(app.status.text, "Switched keymap preset: Premiere / Audition.");
    // The menus must hold the new preset after the same frames that handled the click, so their
    // key equivalents match the new rows.
    ASSERT_TRUE(app.native_menu_state);
    EXPECT_EQ(app.native_menu_state->keymap, KeymapPreset::Premiere);
    // The sheet stays pending as a modal after the switch, so it is still shown with the new rows.
    EXPECT_TRUE(app.pending_modal);

    // The active preset's chip does nothing.
    set_status_message(app, "unchanged", false);
    // No hover frame is needed this time: the pointer is still over the chip from the first click.
    f.frame(down);
    f.frame(up);
    EXPECT_EQ(app.keymap, KeymapPreset::Premiere);
    EXPECT_EQ(app.status.text, "unchanged");

    // Every preset and language draws.
    for (Language l : kAllLanguages) {
        // Each of the 4×languages combinations is drawn for one frame; this part only requires
        // that drawing runs without failing.
        app.language = l;
        for (KeymapPreset p : kPresets) {
            app.keymap = p;
            f.frame();
        }
    }
}

// ---- the cross-check: every row of every preset does what it says ----
//
// Each keys text is parsed into key presses the way a user types them on a US
// layout; each press goes through that preset's menu key equivalents and the
// handler, exactly as the event loop hands it over; the effect on a prepared
// application is compared with the row's action, held in the table below.

namespace mod = gui::sdl_mod;
namespace key = gui::sdl_key;

// Every frame position in the effects and in prepare is a multiple or fraction of this, so 3 * kS
// is the 3 s playhead.
constexpr std::uint64_t kS = 48000;  // one second

// A key press as SDL reports it: keycode, modifier mask, and any text it types. Only "?" sets
// typed.
struct KeyPress {
    std::int32_t code = 0;
    std::uint16_t mod = 0;
    std::string typed;
};

// "⇧⌘Z" → Shift+Ctrl+Z; "?" is Shift+/ typing "?"; "+" is Shift+=.
KeyPress press_of(std::string_view token) {
    KeyPress p;
    // take strips one leading modifier glyph and ORs in its mask. Note that ⌘ maps to Ctrl and ⌃
    // maps to GUI.
    auto take = [&](std::string_view glyph, std::uint16_t m) {
        if (token.substr(0, glyph.size()) == glyph) {
            p.mod |= m;
            token.remove_prefix(glyph.size());
            return true;
        }
        return false;
    };
    // The loop body is empty because the conditions do the work. Modifiers are taken in any order
    // until none is left: "⇧⌘Z" sets shift and ctrl and leaves "Z".
    while (take("⌘", mod::kLeftCtrl) || take("⇧", mod::kLeftShift) || take("⌥", mod::kLeftAlt) ||
           take("⌃", mod::kLeftGui)) {
    }
    // Multi-character and arrow names map to keycodes; Space uses the ASCII space keycode.
    static const std::map<std::string_view, std::int32_t> kNamed = {
        {"Space", ' '},         {"Enter", key::kReturn}, {"Home", key::kHome}, {"End", key::kEnd},
        {"←", key::kLeft},      {"→", key::kRight},      {"↑", key::kUp},      {"↓", key::kDown},
        {"⌫", key::kBackspace}, {"F1", key::kF1},        {"F5", key::kF5},
    };
    if (const auto it = kNamed.find(token); it != kNamed.end()) {
        p.code = it->second;
    } else if (token == "?") {
        // On a US layout "?" is Shift+/, so the press carries the slash keycode, the shift bit and
        // the typed "?".
        p.code = '/';
        p.mod |= mod::kLeftShift;
        // Not `= "?"`: g++ 12 at -O3 misreads that assignment as an overflow.
        p.typed.assign(1, '?');
    } else if (token == "+") {
        // "+" is Shift+= and types nothing here; only the keycode and shift are sent.
        p.code = '=';
        p.mod |= mod::kLeftShift;
    } else if (token.size() == 1) {
        const char c = token[0];
        // SDL letter keycodes are lowercase ASCII, so "Z" becomes 'z'. Other single bytes such as
        // ",", "\\" or "'" are used as they are.
        p.code = (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
    }
    // A token matching no branch (an unnamed multi-byte glyph, say) leaves code 0.
    return p;
}

// Splits on spaces and parentheses and drops words that are exactly "/". So "= / -  (⌘+ / ⌘-)"
// gives "=", "-", "⌘+", "⌘-", while "⌘/" stays one token because its slash is not a word of its
// own.
std::vector<std::string> tokens_of(std::string_view keys) {
    std::vector<std::string> out;
    std::string word;
    for (char c : keys) {
        if (c == ' ' || c == '(' || c == ')') {
            if (!word.empty() && word != "/")
                out.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    // The last word has no separator after it, so it is flushed here under the same "/" rule.
    if (!word.empty() && word != "/")
        out.push_back(word);
    return out;
}

// What the test looks at, before and after a press.
struct Seen {
    bool playing = false;
    bool recording = false;
    std::uint64_t playhead = 0;
    bool loop_enabled = false;
    std::optional<core::FrameRange> loop_range;
    std::optional<core::Selection> selection;
    std::optional<ClipRef> selected_clip;
    std::optional<std::uint64_t> selected_track;
    ToolMode tool = ToolMode::Select;
    double pps = 0.0;
    double scroll = 0.0;
    bool inspector = false;
    bool master_tab = false;
    bool auto_scroll = false;
    bool snap = false;
    bool mono = false;
    std::size_t tracks = 0;
    // Clips are copied per track so that checks can index them by track and position after the
    // press, whatever the press did to the project.
    std::vector<std::vector<core::Clip>> clips;
    // Whole Track copies; track_flag compares single members of them through member pointers.
    std::vector<core::Track> track_flags;
    std::size_t markers = 0;
    std::size_t undo = 0;
    std::size_t redo = 0;
    std::string status;
    // First line of the titles file the dialog script writes; empty when no dialog ran since
    // prepare removed the file.
    std::string dialog_title;
    std::optional<PendingModal> modal;
    // A copy of the zoom, scroll and width so zoom checks can recompute the expected view from the
    // before-state.
    TimelineView view;
};

struct Prepared {
    // Track ids returned by add_clip_track for the three prepared tracks, in order; t2, the middle
    // one, is the selected track.
    std::uint64_t t1 = 0, t2 = 0, t3 = 0;
};

using Check = std::function<bool(const Seen& before, const Seen& after, const Prepared& p)>;
struct Effect {
    // Optional setup run inside prepare after the standard state is built, for effects that need a
    // particular starting point; nullptr means none.
    std::function<void(App&, const Prepared&)> prepare;
    Check check;
};

const core::Clip& clip(const Seen& s, std::size_t track, std::size_t index) {
    // at() throws std::out_of_range when a press has removed a track or clip a check indexes,
    // rather than reading past the end.
    return s.clips.at(track).at(index);
}
std::size_t clip_count(const Seen& s) {
    std::size_t n = 0;
    for (const auto& t : s.clips)
        n += t.size();
    return n;
}

// Checks rely on prepare's layout. Track A spans 0–4 s and 6–8 s, C spans 1–4 s and 5–6 s, and D
// spans 0–2 s. Markers sit at 0.5 s and 5.5 s, the selection is 1–2 s on all tracks, the playhead
// is at 3 s, and C is selected.
std::map<std::string, Effect> effects() {
    auto seek_to = [](std::uint64_t frame) {
        // A seek passes only if the playhead is exactly on the frame and the transport is stopped.
        return Effect{nullptr, [frame](const Seen&, const Seen& a, const Prepared&) {
                          return a.playhead == frame && !a.playing;
                      }};
    };
    auto flips = [](auto field) {
        // The field may change either way; only a difference from the before-state counts.
        return Effect{nullptr, [field](const Seen& b, const Seen& a, const Prepared&) {
                          return field(a) != field(b);
                      }};
    };
    auto track_flag = [](bool core::Track::*flag) {
        return Effect{nullptr, [flag](const Seen& b, const Seen& a, const Prepared&) {
                          // The flag must change on track 1 (C, the selected one) and stay as it
                          // was on track 0, so an action that hit the first track fails.
                          return a.track_flags[1].*flag != b.track_flags[1].*flag &&
                                 a.track_flags[0].*flag == b.track_flags[0].*flag;
                      }};
    };
    auto tool = [](ToolMode mode) {
        return Effect{
            [mode](App& app, const Prepared&) {
                // The tool is first set to one other than the expected one (Razor when Select is
                // expected, else Select), so a match after the press cannot be left over from
                // before.
                app.timeline_view.tool =
                    mode == ToolMode::Select ? ToolMode::Razor : ToolMode::Select;
            },
            [mode](const Seen&, const Seen& a, const Prepared&) { return a.tool == mode; }};
    };
    auto status_is = [](std::string text) {
        return Effect{nullptr, [text](const Seen&, const Seen& a, const Prepared&) {
                          return a.status == text;
                      }};
    };
    auto dialog_titled = [](std::string part) {
        return Effect{nullptr, [part](const Seen&, const Seen& a, const Prepared&) {
                          // A substring test, so "M4A" matches any dialog title containing it.
                          return a.dialog_title.find(part) != std::string::npos;
                      }};
    };
    auto modal_is = [](std::size_t index) {
        return Effect{nullptr, [index](const Seen&, const Seen& a, const Prepared&) {
                          // Compares the variant's alternative index only, not its contents.
                          return a.modal && a.modal->index() == index;
                      }};
    };
    std::map<std::string, Effect> e;
    e["play"] = {nullptr, [](const Seen&, const Seen& a, const Prepared&) { return a.playing; }};
    e["record"] = {nullptr,
                   [](const Seen&, const Seen& a, const Prepared&) { return a.recording; }};
    e["go to start"] = seek_to(0);
    // 8 s is the end of track A's second clip (6 s + 2 s), the latest clip end in the project.
    e["go to end"] = seek_to(8 * kS);
    // One second either way from the 3 s playhead: 2 s and 4 s.
    e["seek -1"] = seek_to(2 * kS);
    e["seek +1"] = seek_to(4 * kS);
    // Expected edges are 1 s and 4 s, the ends of the selected track's clip around the playhead.
    // Track D's end at 2 s is not the expected answer.
    e["prev clip edge"] = seek_to(1 * kS);
    e["next clip edge"] = seek_to(4 * kS);
    e["prev marker"] = seek_to(kS / 2);
    e["next marker"] = seek_to(11 * kS / 2);
    // Five seconds back from 3 s ends at 0 and five forward ends at 8 s, so both cases expect the
    // project's bounds.
    e["seek -5"] = seek_to(0);
    e["seek +5"] = seek_to(8 * kS);
    // 0.05 s is 2400 frames at 48000 per second: 144000 ± 2400.
    e["seek -0.05"] = seek_to(3 * kS - 2400);
    e["seek +0.05"] = seek_to(3 * kS + 2400);
    e["shuttle back"] = seek_to(1 * kS);
    // Playback is started in prepare so that stopping has an observable effect.
    e["stop"] = {[](App& app, const Prepared&) { start_playback(app); },
                 [](const Seen&, const Seen& a, const Prepared&) { return !a.playing; }};
    // Shuttling forward is checked only for running playback, the same check as play.
    e["shuttle forward"] = e["play"];
    e["toggle loop"] = {nullptr, [](const Seen& b, const Seen& a, const Prepared&) {
                            // The loop flag must flip while the stored range stays the same.
                            return a.loop_enabled != b.loop_enabled && a.loop_range == b.loop_range;
                        }};
    e["loop selection"] = {
        nullptr, [](const Seen&, const Seen& a, const Prepared&) {
            // The loop must be enabled over the prepared 1–2 s selection.
            return a.loop_enabled && a.loop_range == core::FrameRange{1 * kS, 2 * kS};
        }};
    e["toggle snap"] = flips([](const Seen& s) { return s.snap; });
    e["follow playhead"] = flips([](const Seen& s) { return s.auto_scroll; });
    e["previous track"] = {nullptr, [](const Seen&, const Seen& a, const Prepared& p) {
                               // Moving from t2 must land on its neighbours: t1 above and t3
                               // below.
                               return a.selected_track == p.t1;
                           }};
    e["next track"] = {nullptr, [](const Seen&, const Seen& a, const Prepared& p) {
                           return a.selected_track == p.t3;
                       }};
    e["mute"] = track_flag(&core::Track::muted);
    e["solo"] = track_flag(&core::Track::solo);
    e["arm"] = track_flag(&core::Track::armed);
    e["volume automation"] = track_flag(&core::Track::show_automation);
    e["cycle view"] = {nullptr, [](const Seen&, const Seen& a, const Prepared&) {
                           // One press must move track 1's view mode to Spectrogram.
                           return a.track_flags[1].view_mode == core::ViewMode::Spectrogram;
                       }};
    e["mono"] = flips([](const Seen& s) { return s.mono; });
    e["select tool"] = tool(ToolMode::Select);
    e["move tool"] = tool(ToolMode::Move);
    e["razor tool"] = tool(ToolMode::Razor);
    // The second track: C from 1 s to 4 s, E from 5 s to 6 s; the playhead at 3 s.
    e["split"] = {nullptr, [](const Seen&, const Seen& a, const Prepared&) {
                      // The 3 s playhead lies inside C's 1–4 s clip, so track 1 grows from 2 clips
                      // to 3. Track 0 must keep 2 even though A's 0–4 s clip also spans 3 s.
                      return a.clips[1].size() == 3 && a.clips[0].size() == 2;
                  }};
    e["trim start"] = {nullptr, [](const Seen&, const Seen& a, const Prepared&) {
                           // Plain trim start moves C's first clip to begin at the playhead: 3 s
                           // with 1 s left, ending at 4 s. The next clip stays at 5 s.
                           return clip(a, 1, 0).timeline_start == 3 * kS &&
                                  clip(a, 1, 0).length == kS &&
                                  clip(a, 1, 1).timeline_start == 5 * kS;
                       }};
    e["ripple trim start"] = {nullptr, [](const Seen&, const Seen& a, const Prepared&) {
                                  // The ripple trim keeps the clip at 1 s with the same 1 s
                                  // length, and everything after it moves earlier than 5 s.
                                  return clip(a, 1, 0).timeline_start == 1 * kS &&
                                         clip(a, 1, 0).length == kS &&
                                         clip(a, 1, 1).timeline_start < 5 * kS;
                              }};
    e["trim end"] = {nullptr, [](const Seen&, const Seen& a, const Prepared&) {
                         // Trim end cuts the clip at 3 s and leaves the 5 s clip where it was; the
                         // ripple variant below must pull it earlier.
                         return clip(a, 1, 0).end() == 3 * kS &&
                                clip(a, 1, 1).timeline_start == 5 * kS;
                     }};
    e["ripple trim end"] = {nullptr, [](const Seen&, const Seen& a, const Prepared&) {
                                return clip(a, 1, 0).end() == 3 * kS &&
                                       clip(a, 1, 1).timeline_start < 5 * kS;
                            }};
    e["mark in"] = {nullptr, [](const Seen&, const Seen& a, const Prepared& p) {
                        // Mark in collapses the selection to the playhead on the selected track:
                        // t2, 3 s to 3 s.
                        return a.selection == core::Selection{p.t2, 3 * kS, 3 * kS};
                    }};
    e["mark out"] = {nullptr, [](const Seen&, const Seen& a, const Prepared&) {
                         // Mark out keeps the prepared start of 1 s and its all-tracks scope and
                         // moves the end to 3 s.
                         return a.selection == core::Selection{std::nullopt, 1 * kS, 3 * kS};
                     }};
    e["select clip"] = {nullptr, [](const Seen&, const Seen& a, const Prepared& p) {
                            // The clip under the playhead on t2 is selected, and the selection
                            // covers it on t2 from 1 s to 4 s.
                            return a.selected_clip &&
                                   a.selected_clip->clip_id == clip(a, 1, 0).id &&
                                   a.selection == core::Selection{p.t2, 1 * kS, 4 * kS};
                        }};
    e["fade in"] = {nullptr, [](const Seen&, const Seen& a, const Prepared&) {
                        return clip(a, 1, 0).fade_in_frames > 0;
                    }};
    e["fade out"] = {nullptr, [](const Seen&, const Seen& a, const Prepared&) {
                         return clip(a, 1, 0).fade_out_frames > 0;
                     }};
    e["silence"] = {nullptr, [](const Seen&, const Seen& a, const Prepared&) {
                        // The status must name silencing but not ask for an audio range, so the
                        // prepared 1–2 s selection was silenced.
                        return a.status.find("Silence") != std::string::npos &&
                               a.status.find("Select an audio range") == std::string::npos;
                    }};
    e["nudge -100"] = {nullptr, [](const Seen&, const Seen& a, const Prepared&) {
                           // 100 ms is 4800 frames and 500 ms is 24000, measured from C's first
                           // clip at 1 s.
                           return clip(a, 1, 0).timeline_start == 1 * kS - 4800;
                       }};
    e["nudge +100"] = {nullptr, [](const Seen&, const Seen& a, const Prepared&) {
                           return clip(a, 1, 0).timeline_start == 1 * kS + 4800;
                       }};
    e["nudge -500"] = {nullptr, [](const Seen&, const Seen& a, const Prepared&) {
                           return clip(a, 1, 0).timeline_start == 1 * kS - 24000;
                       }};
    e["nudge +500"] = {nullptr, [](const Seen&, const Seen& a, const Prepared&) {
                           return clip(a, 1, 0).timeline_start == 1 * kS + 24000;
                       }};
    e["delete"] = status_is("Deleted selection.");
    e["ripple delete"] = status_is("Ripple deleted selection.");
    e["marker"] = {nullptr, [](const Seen& b, const Seen& a, const Prepared&) {
                       // Exactly one marker is added to the two prepared ones.
                       return a.markers == b.markers + 1;
                   }};
    e["undo"] = {nullptr, [](const Seen& b, const Seen& a, const Prepared&) {
                     // Prepare leaves one undo and one redo entry; undo must move exactly one
                     // entry from the undo stack to the redo stack.
                     return a.undo + 1 == b.undo && a.redo == b.redo + 1;
                 }};
    e["redo"] = {nullptr, [](const Seen& b, const Seen& a, const Prepared&) {
                     return a.redo + 1 == b.redo;
                 }};
    e["copy"] = status_is("Copied selection.");
    e["cut"] = status_is("Cut selection.");
    e["paste"] = {nullptr, [](const Seen& b, const Seen& a, const Prepared&) {
                      // Prepare filled the clipboard from the 1–2 s selection. Pasting must add
                      // clips and report the paste.
                      return clip_count(a) > clip_count(b) && a.status == "Pasted at playhead.";
                  }};
    e["duplicate"] = {
        [](App& app, const Prepared& p) {
            // Duplicate needs a selected clip, so C's first clip on t2 is selected before the
            // press.
            app.timeline_view.selected_clip = ClipRef{p.t2, app.project.tracks[1].clips[0].id};
        },
        [](const Seen&, const Seen& a, const Prepared&) { return a.clips[1].size() == 3; }};
    e["select all"] = {nullptr, [](const Seen&, const Seen& a, const Prepared&) {
                           // Select all spans the project's 0–8 s on all tracks (no track id).
                           return a.selection == core::Selection{std::nullopt, 0, 8 * kS};
                       }};
    e["deselect all"] = {nullptr,
                         [](const Seen&, const Seen& a, const Prepared&) { return !a.selection; }};
    e["plugin browser"] = {nullptr, [](const Seen&, const Seen& a, const Prepared& p) {
                               // The browser modal must target the selected track t2 and the
                               // inspector must be shown.
                               const auto* m =
                                   a.modal ? std::get_if<AudioUnitsModal>(&*a.modal) : nullptr;
                               return m != nullptr && m->target == p.t2 && a.inspector;
                           }};
    e["track fx tab"] = {
        [](App& app, const Prepared&) {
            // The inspector is hidden and on the master tab, so the press must both show it and
            // switch to the track tab.
            app.master_tab = true;
            app.inspector_shown = false;
        },
        [](const Seen&, const Seen& a, const Prepared&) { return a.inspector && !a.master_tab; }};
    e["master bus tab"] = {
        [](App& app, const Prepared&) { app.inspector_shown = false; },
        [](const Seen&, const Seen& a, const Prepared&) { return a.inspector && a.master_tab; }};
    e["toggle inspector"] = flips([](const Seen& s) { return s.inspector; });
    e["zoom in"] = {nullptr,
                    [](const Seen& b, const Seen& a, const Prepared&) { return a.pps > b.pps; }};
    e["zoom out"] = {nullptr,
                     [](const Seen& b, const Seen& a, const Prepared&) { return a.pps < b.pps; }};
    e["zoom to selection"] = {nullptr, [](const Seen& b, const Seen& a, const Prepared&) {
                                  TimelineView v = b.view;
                                  // The expected view comes from running zoom_to_selection on a
                                  // copy of the before view with the 1–2 s selection at 48000. The
                                  // exact double comparison holds because the same function
                                  // computes both.
                                  zoom_to_selection(v, 1 * kS, 2 * kS, 48000);
                                  return a.pps == v.pixels_per_second &&
                                         a.scroll == v.scroll_seconds;
                              }};
    e["fit all"] = {nullptr, [](const Seen& b, const Seen& a, const Prepared&) {
                        TimelineView v = b.view;
                        // A fresh 48000 project with one 0–8 s clip track has the same extent as
                        // the prepared one, so zoom_to_fit on it gives the zoom the press must
                        // reach, with scroll back at 0.
                        core::Project p(48000);
                        testing::add_clip_track(p, 0, 8 * kS);
                        zoom_to_fit(v, p);
                        return a.pps == v.pixels_per_second && a.scroll == 0.0;
                    }};
    e["import"] = dialog_titled("Import Audio Files");
    e["new track"] = {nullptr,
                      [](const Seen&, const Seen& a, const Prepared&) { return a.tracks == 4; }};
    e["export wav24"] = dialog_titled("WAV 24-bit");
    e["export m4a"] = dialog_titled("M4A");
    e["save"] = dialog_titled("Save Quillet Project");
    // A default-constructed alternative is built only to read its index within PendingModal.
    e["toggle sheet"] = modal_is(PendingModal(ShortcutSheetModal{}).index());
    e["audio devices"] = modal_is(PendingModal(AudioDevicesModal{}).index());
    return e;
}

struct ExpectedRow {
    // keys is the exact row text; effects has one name per token of tokens_of(keys), in the same
    // order.
    std::string_view keys;
    std::vector<std::string> effects;
};
using Expected = std::vector<ExpectedRow>;

// The transport rows shared by Quillet and Logic. Logic loops with C instead of L, because its L
// is not the loop key.
Expected quillet_transport(bool logic) {
    return {{"Space", {"play"}},
            {"⇧Space", {"play"}},
            {"R", {"record"}},
            {"Enter / Home", {"go to start", "go to start"}},
            {"⇧Enter / End", {"go to end", "go to end"}},
            {"← / →", {"seek -1", "seek +1"}},
            {", / .", {"prev clip edge", "next clip edge"}},
            {"[ / ]", {"prev marker", "next marker"}},
            {logic ? "C  /  ⌘L" : "L  /  ⌘L", {"toggle loop", "loop selection"}},
            {"N  /  F", {"toggle snap", "follow playhead"}}};
}
// Track rows shared by Quillet, Premiere and Audacity; Logic has its own list with plain M and S
// and the X row.
const Expected kTracks = {{"↑ / ↓", {"previous track", "next track"}},
                          {"⌥M", {"mute"}},
                          {"⌥S", {"solo"}},
                          {"⌥R", {"arm"}},
                          {"⌥V", {"cycle view"}},
                          {"A", {"volume automation"}},
                          {"⇧M", {"mono"}}};
// Shared by Quillet and Premiere. The zoom row splits into four tokens, which is why it lists four
// effects.
const Expected kQuilletFiles = {
    {"⌘P", {"plugin browser"}},
    {"⌘1  /  ⌘2", {"track fx tab", "master bus tab"}},
    {"⌘\\", {"toggle inspector"}},
    {"Z", {"zoom to selection"}},
    {"= / -  (⌘+ / ⌘-)", {"zoom in", "zoom out", "zoom in", "zoom out"}},
    {"\\  /  ⇧Z  /  ⌘0", {"fit all", "fit all", "fit all"}},
    {"⌘I  /  ⇧⌘N", {"import", "new track"}},
    {"⌘E  /  ⇧⌘E", {"export wav24", "export m4a"}},
    {"⌘S  /  ⇧⌘S", {"save", "save"}}};

Expected join(std::initializer_list<Expected> parts) {
    // Concatenates in order. The result must follow sheet_rows across sections 0, 1, 2, 3, since
    // the test compares rows by position.
    Expected out;
    for (const Expected& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Every row of every section, in order, with the effect of each of its keys.
Expected expected_rows(KeymapPreset preset) {
    switch (preset) {
        case KeymapPreset::Quillet:
            return join({quillet_transport(false),
                         kTracks,
                         {{"1 / 2 / 3", {"select tool", "move tool", "razor tool"}},
                          {"S  /  ⌘K", {"split", "split"}},
                          {"Q  /  W", {"trim start", "trim end"}},
                          {"I  /  O", {"mark in", "mark out"}},
                          {"X", {"select clip"}},
                          {"G  /  H", {"fade in", "fade out"}},
                          {"⌥L", {"silence"}},
                          {"⌘← / ⌘→", {"nudge -100", "nudge +100"}},
                          {"⌫  /  ⇧⌫", {"delete", "ripple delete"}},
                          {"M  /  ⌘B", {"marker", "marker"}},
                          {"⌘Z / ⇧⌘Z", {"undo", "redo"}},
                          {"⌘C / ⌘X / ⌘V", {"copy", "cut", "paste"}},
                          {"⌘A / ⇧⌘A", {"select all", "deselect all"}}},
                         kQuilletFiles});
        case KeymapPreset::Premiere:
            // Premiere adds J/K/L shuttling. Its plain Q/W ripple-trim while the shifted keys trim
            // plainly, and it lists no silence row and no select-all row.
            return join({{{"Space", {"play"}},
                          {"J / K / L", {"shuttle back", "stop", "shuttle forward"}},
                          {"⇧Space", {"play"}},
                          {"R", {"record"}},
                          {"Enter / Home", {"go to start", "go to start"}},
                          {"⇧Enter / End", {"go to end", "go to end"}},
                          {"← / →", {"seek -1", "seek +1"}},
                          {", / .", {"prev clip edge", "next clip edge"}},
                          {"[ / ]", {"prev marker", "next marker"}},
                          {"⌥L / ⌘L", {"toggle loop", "loop selection"}},
                          {"N  /  F", {"toggle snap", "follow playhead"}}},
                         kTracks,
                         {{"V / 2 / C", {"select tool", "move tool", "razor tool"}},
                          {"⌘K  /  S", {"split", "split"}},
                          {"Q  /  W", {"ripple trim start", "ripple trim end"}},
                          {"⇧Q / ⇧W", {"trim start", "trim end"}},
                          {"I  /  O", {"mark in", "mark out"}},
                          {"X", {"select clip"}},
                          {"G  /  H", {"fade in", "fade out"}},
                          {"⌘← / ⌘→", {"nudge -100", "nudge +100"}},
                          {"⌫  /  ⇧⌫", {"delete", "ripple delete"}},
                          {"M  /  ⌘B", {"marker", "marker"}},
                          {"⌘Z / ⇧⌘Z", {"undo", "redo"}},
                          {"⌘C / ⌘X / ⌘V", {"copy", "cut", "paste"}}},
                         kQuilletFiles});
        case KeymapPreset::Logic:
            return join({quillet_transport(true),
                         {{"↑ / ↓", {"previous track", "next track"}},
                          {"M  /  ⌥M", {"mute", "mute"}},
                          {"S  /  ⌥S", {"solo", "solo"}},
                          {"⌥R", {"arm"}},
                          {"⌥V", {"cycle view"}},
                          {"A", {"volume automation"}},
                          {"⇧M", {"mono"}},
                          {"X", {"master bus tab"}}},
                         {{"1 / 2 / 3", {"select tool", "move tool", "razor tool"}},
                          {"⌘T  /  ⌘K", {"split", "split"}},
                          {"Q  /  W", {"trim start", "trim end"}},
                          {"G  /  H", {"fade in", "fade out"}},
                          {"⌥L", {"silence"}},
                          {"⌘← / ⌘→", {"nudge -100", "nudge +100"}},
                          {"⌫  /  ⇧⌫", {"delete", "ripple delete"}},
                          {"⌘B  /  ⌥'", {"marker", "marker"}},
                          {"⌘D", {"duplicate"}},
                          {"⌘Z / ⇧⌘Z", {"undo", "redo"}},
                          {"⌘C / ⌘X / ⌘V", {"copy", "cut", "paste"}},
                          {"⌘A / ⇧⌘A", {"select all", "deselect all"}}},
                         {{"⌘P", {"plugin browser"}},
                          {"I  /  ⌘\\", {"toggle inspector", "toggle inspector"}},
                          {"⌘1  /  ⌘2", {"track fx tab", "master bus tab"}},
                          {"Z", {"zoom to selection"}},
                          {"= / -", {"zoom in", "zoom out"}},
                          {"\\  /  ⇧Z  /  ⌘0", {"fit all", "fit all", "fit all"}},
                          {"⌘I  /  ⇧⌘N", {"import", "new track"}},
                          {"⌘E  /  ⇧⌘E", {"export wav24", "export m4a"}},
                          {"⌘S  /  ⇧⌘S", {"save", "save"}}}});
        case KeymapPreset::Audacity:
            // Audacity jumps with J/K, uses F1/F5 for tools and ⌘1/⌘3 for zoom, and lists both ⌘/
            // and ? for the sheet.
            return join({{{"Space", {"play"}},
                          {"⇧Space", {"play"}},
                          {"R", {"record"}},
                          {"J  /  K", {"go to start", "go to end"}},
                          {"Enter / Home", {"go to start", "go to start"}},
                          {"← / →", {"seek -1", "seek +1"}},
                          {", / .", {"prev clip edge", "next clip edge"}},
                          {"[ / ]", {"prev marker", "next marker"}},
                          {"L  /  ⇧L", {"toggle loop", "loop selection"}},
                          {"N  /  F", {"toggle snap", "follow playhead"}}},
                         kTracks,
                         {{"F1 / F5 / 3", {"select tool", "move tool", "razor tool"}},
                          {"⌘I  /  S", {"split", "split"}},
                          {"Q  /  W", {"trim start", "trim end"}},
                          {"I  /  O", {"mark in", "mark out"}},
                          {"X", {"select clip"}},
                          {"G  /  H", {"fade in", "fade out"}},
                          {"⌘L", {"silence"}},
                          {"⌘← / ⌘→", {"nudge -100", "nudge +100"}},
                          {"⌫  /  ⇧⌫", {"delete", "ripple delete"}},
                          {"⌘B  /  M", {"marker", "marker"}},
                          {"⌘Z / ⇧⌘Z", {"undo", "redo"}},
                          {"⌘C / ⌘X / ⌘V", {"copy", "cut", "paste"}}},
                         {{"⌘P", {"plugin browser"}},
                          {"⌘\\", {"toggle inspector"}},
                          {"⌘1  /  ⌘3", {"zoom in", "zoom out"}},
                          {"⌘E  /  Z", {"zoom to selection", "zoom to selection"}},
                          {"⌘F  /  ⌘0", {"fit all", "fit all"}},
                          {"⇧⌘I  /  ⇧⌘N", {"import", "new track"}},
                          {"⇧⌘E", {"export wav24"}},
                          {"⌘S  /  ⇧⌘S", {"save", "save"}},
                          {"⌘/  /  ?", {"toggle sheet", "toggle sheet"}}}});
    }
    // Reached for no listed preset; an empty list makes the row-count assertion fail for any
    // other.
    return {};
}

// Keys that an action text names beside its row's keys, with what each does:
// the letters of the tools, "· ⌘D Dup", "· ⌘, Audio Devices", and the
// modifier notes of the scrub, trim and nudge rows.
using NamedKeys = std::vector<std::pair<std::string, std::string>>;
const NamedKeys& keys_named_in(const SheetRow& row) {
    // Keyed by the address of the row's action text, so only rows whose action is one of these
    // very objects gain named keys.
    static const std::map<const LocalizedText*, NamedKeys> kNamed = {
        {&texts::kRowToolsLettered, {{"V", "select tool"}, {"C", "razor tool"}}},
        {&texts::kRowCopyCutPasteDup, {{"⌘D", "duplicate"}}},
        {&texts::kRowSave, {{"⌘,", "audio devices"}}},
        {&texts::kRowScrub,
         {{"⇧←", "seek -5"}, {"⇧→", "seek +5"}, {"⌥←", "seek -0.05"}, {"⌥→", "seek +0.05"}}},
        {&texts::kRowTrim, {{"⇧Q", "ripple trim start"}, {"⇧W", "ripple trim end"}}},
        {&texts::kRowNudge, {{"⇧⌘←", "nudge -500"}, {"⇧⌘→", "nudge +500"}}},
    };
    // A static empty list, so the returned reference stays valid for every row without named keys.
    static const NamedKeys kNone;
    const auto it = kNamed.find(row.action);
    return it != kNamed.end() ? it->second : kNone;
}

// A key listed in two rows of one preset's sheet does one of them only (with
// Premiere / Audition ⌥L toggles the loop and cannot also silence): every key,
// in the keys column or named in the action text, is listed once per preset.
TEST(ShortcutSheet, NoKeyIsListedForTwoActions) {
    for (KeymapPreset preset : kPresets) {
        // Key to the English action of the first row that listed it, rebuilt for each preset.
        std::map<std::string, std::string> listed_in;
        for (int s = 0; s < kSheetSections; ++s) {
            for (const SheetRow& row : sheet_rows(preset, s)) {
                const std::string action = sheet_row_action(row, Language::English);
                std::vector<std::string> keys = tokens_of(row.keys);
                for (const auto& [key, effect] : keys_named_in(row))
                    keys.push_back(key);
                // One row may list a key twice for one action ("Enter / Home").
                std::sort(keys.begin(), keys.end());
                // Sorting then unique leaves each key once per row, so a key that appears twice in
                // one row's keys and action text is not reported against itself.
                keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
                for (const std::string& key : keys) {
                    // emplace fails when an earlier row already holds the key; the message then
                    // names both actions.
                    const auto [it, first] = listed_in.emplace(key, action);
                    EXPECT_TRUE(first)
                        << keymap_display_name(preset) << ": \"" << key << "\" is listed for \""
                        << it->second << "\" and for \"" << action << "\"";
                }
            }
        }
    }
}

class SheetCrossCheck : public testing::EngineAppTest {
  protected:
    void SetUp() override {
        EngineAppTest::SetUp();
        // Nothing is set up if the base fixture skipped or failed, so the tests do not run on a
        // half-built app.
        if (IsSkipped() || HasFatalFailure())
            return;
        // A stand-in for the desktop's file dialog: it notes its title and cancels.
        std::filesystem::create_directories(bin_.path());
        const auto script = bin_ / "zenity";
        // Writes a shell script named zenity that appends the value of each --title= argument to
        // the titles file and exits 1. It is placed first on PATH, so a zenity found through PATH
        // records its title and ends without a choice.
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do case \"$a\" in --title=*) printf "
                                 "'%s\\n' \"${a#--title=}\" >> \""
                              << (bin_ / "titles").string() << "\";; esac; done\nexit 1\n";
        // owner_all gives the owner execute permission, which the script needs to be run.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        // The PATH change is held in a member for the fixture's lifetime.
        path_.emplace("PATH", bin_.path().string() + ":" + std::getenv("PATH"));
    }

    Prepared prepare(KeymapPreset preset, const Effect& effect) {
        App& app = *app_;
        // Each key starts from a new project, so one press's edits never reach the next case.
        new_project(app);
        app.keymap = preset;
        app.pending_modal.reset();
        // Zero-crossing snapping is turned off, because the checks compare exact frame positions.
        app.project.snap_zero_crossing = false;
        Prepared p;
        auto add_clip = [&](std::size_t track, std::uint64_t start, std::uint64_t length) {
            // Copies the track's first clip with a new id, start and length, and appends it after
            // the first clip, so clips stay in start order for index-based checks.
            core::Track& t = app.project.tracks.edit(track);
            core::Clip c = t.clips.front();
            c.id = core::next_object_id();
            c.timeline_start = start;
            c.length = length;
            t.clips.push_back(c);
        };
        p.t1 = testing::add_clip_track(app.project, 0, 4 * kS, "A");
        add_clip(0, 6 * kS, 2 * kS);
        p.t2 = testing::add_clip_track(app.project, 1 * kS, 3 * kS, "C");
        add_clip(1, 5 * kS, 1 * kS);
        p.t3 = testing::add_clip_track(app.project, 0, 2 * kS, "D");
        app.project.markers = {core::Marker{core::next_object_id(), kS / 2, "a", 0},
                               core::Marker{core::next_object_id(), 11 * kS / 2, "b", 0}};
        app.project.selection = core::Selection{std::nullopt, 1 * kS, 2 * kS};
        // The clipboard gets the 1–2 s selection so paste has content; copy_selection's result is
        // dereferenced without a check.
        app.clipboard = *app.project.copy_selection();
        // Two pushes followed by one undo leave one entry on each stack, so both undo and redo
        // have something to do.
        app.project.push_undo();
        app.project.mark_changed();
        app.project.push_undo();
        app.project.mark_changed();
        app.project.undo();
        app.timeline_view.selected_track = p.t2;
        app.inspector_shown = true;
        app.master_tab = false;
        // A known status means no status check can pass on a message left from an earlier case.
        set_status_message(app, "prepared", false);
        frame();
        // The seek comes after a frame and before the effect's setup, so setups such as
        // start_playback begin at 3 s.
        seek_engine(app, 3 * kS);
        if (effect.prepare)
            effect.prepare(app, p);
        frame();
        frame();
        // Menu actions queued by the setup frames are drained so they cannot run during the press.
        native::take_menu_actions();
        // The titles file is removed so dialog_title reflects only a dialog opened by this press.
        std::filesystem::remove(bin_ / "titles");
        return p;
    }

    Seen seen() {
        const App& app = *app_;
        Seen s;
        const EngineReadout engine = read_engine(app);
        s.playing = engine.playing;
        s.recording = engine.recording;
        // The playhead is read from the engine, so seeks are checked where playback would actually
        // start.
        s.playhead = playhead_frame(app);
        s.loop_enabled = app.project.loop_enabled;
        s.loop_range = app.project.loop_range;
        s.selection = app.project.selection;
        s.selected_clip = app.timeline_view.selected_clip;
        s.selected_track = app.timeline_view.selected_track;
        s.tool = app.timeline_view.tool;
        s.pps = app.timeline_view.pixels_per_second;
        s.scroll = app.timeline_view.scroll_seconds;
        s.view.pixels_per_second = s.pps;
        s.view.scroll_seconds = s.scroll;
        s.view.view_width = app.timeline_view.view_width;
        s.inspector = app.inspector_shown;
        s.master_tab = app.master_tab;
        s.auto_scroll = app.timeline_view.auto_scroll;
        s.snap = app.timeline_view.magnetic_snap;
        s.mono = app.project.master_fx.mono_monitor;
        s.tracks = app.project.tracks.size();
        for (const core::Track& t : app.project.tracks) {
            s.clips.emplace_back(t.clips.begin(), t.clips.end());
            s.track_flags.push_back(t);
        }
        s.markers = app.project.markers.size();
        s.undo = app.project.undo_stack.size();
        s.redo = app.project.redo_stack.size();
        s.status = app.status.text;
        s.modal = app.pending_modal;
        std::ifstream titles(bin_ / "titles");
        // getline on a missing file leaves dialog_title empty.
        std::getline(titles, s.dialog_title);
        return s;
    }

    // One press as the event loop hands it over, then the frames that carry
    // out a menu's command and answer a file dialog.
    void press(const KeyPress& p) {
        App& app = *app_;
        gui::FrameInput input;
        input.typed_text = p.typed;
        // take_app_key sees the key first (the menus' key equivalents). Only a key it does not
        // take goes into the frame's key events for the shortcut handler, so one press never runs
        // both routes.
        if (const auto e = gui::key_event_from_sdl(p.code, p.mod, false, {})) {
            if (take_app_key(app, *gui_, *e) != gui::KeyDisposition::Taken)
                input.key_events.push_back(*e);
        }
        // One frame delivers the press and a second runs any command a menu queued.
        frame(input);
        frame();
        // Frames run until the dialog closes, up to 20 s, sleeping 10 ms between checks, so the
        // title is written before seen() reads it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (file_dialog_open(app) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            frame();
        }
    }

    // Under the preset, on the prepared application, the key does the effect.
    bool does(KeymapPreset preset, const std::string& key, const Effect& effect) {
        // Prepare runs per press, so every key is checked against the same starting state.
        const Prepared p = prepare(preset, effect);
        const Seen before = seen();
        press(press_of(key));
        return effect.check(before, seen(), p);
    }

    quillet::testing::TempDir bin_;
    std::optional<quillet::testing::ScopedEnv> path_;
};

TEST_F(SheetCrossCheck, EveryRowOfEveryPresetDoesWhatItSays) {
    const auto registry = effects();
    for (KeymapPreset preset : kPresets) {
        // Named once per preset for the failure messages below.
        const std::string name(keymap_display_name(preset));
        std::vector<const SheetRow*> rows;
        for (int s = 0; s < kSheetSections; ++s) {
            for (const SheetRow& r : sheet_rows(preset, s))
                rows.push_back(&r);
        }
        const Expected expected = expected_rows(preset);
        // ASSERT stops here because a count mismatch would misalign every row after it.
        ASSERT_EQ(rows.size(), expected.size()) << name << ": rows listed";
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const SheetRow& row = *rows[i];
            ASSERT_EQ(row.keys, expected[i].keys) << name << " row " << i;
            const auto tokens = tokens_of(row.keys);
            // Each token of the keys text needs exactly one effect name, or the pairing below
            // would be wrong.
            ASSERT_EQ(tokens.size(), expected[i].effects.size()) << name << " " << row.keys;
            NamedKeys presses;
            for (std::size_t t = 0; t < tokens.size(); ++t)
                presses.emplace_back(tokens[t], expected[i].effects[t]);
            const NamedKeys& named = keys_named_in(row);
            // Keys named in the action text are pressed too, after the row's own keys.
            presses.insert(presses.end(), named.begin(), named.end());
            for (const auto& [token, effect_name] : presses) {
                // registry.at throws if an effect name in a table has no entry.
                EXPECT_TRUE(does(preset, token, registry.at(effect_name)))
                    << name << ": \"" << token << "\" of the row \"" << row.keys << "\" should "
                    << effect_name << " (status \"" << app_->status.text << "\")";
            }
        }
    }
}

// The quick tour's key chips are the active preset's, as the sheet's rows are:
// under each preset, every chip that names keys does what its label says.
TEST_F(SheetCrossCheck, TourChipsOfEveryPresetDoWhatTheySay) {
    const auto registry = effects();
    for (KeymapPreset preset : kPresets) {
        // Only Premiere's tour chips ripple-trim, matching its Q/W rows.
        const bool premiere = preset == KeymapPreset::Premiere;
        // Per step, the effects of each chip's keys in order; the double click
        // and the Master button are no keys.
        const std::vector<std::vector<std::vector<std::string>>> expected = {
            {{"select tool", "move tool", "razor tool"}, {"split"}, {"toggle snap"}},
            {{"play"}, {"record"}, {"toggle loop"}},
            {{"mute", "solo"}, {}},
            {{premiere ? "ripple trim start" : "trim start",
              premiere ? "ripple trim end" : "trim end"},
             {"fade in", "fade out"},
             {"zoom in", "zoom out"}},
            {{"toggle inspector"}, {"plugin browser"}, {}},
            {{"export wav24"}, {"save"}, {"audio devices"}},
        };
        for (std::uint64_t step = 0; step < expected.size(); ++step) {
            const TourStepText text = tour_step_text(step, Language::English, preset);
            // The chip count is checked even for chips with no key effects, so a missing or extra
            // chip fails.
            ASSERT_EQ(text.pairs.size(), expected[step].size()) << "step " << step;
            for (std::size_t i = 0; i < text.pairs.size(); ++i) {
                std::vector<std::string> keys;
                for (const std::string& word : tokens_of(text.pairs[i].keys)) {
                    std::size_t from = 0;
                    for (std::size_t slash; (slash = word.find('/', from)) != std::string::npos;
                         from = slash + 1)
                        keys.push_back(word.substr(from, slash - from));
                    keys.push_back(word.substr(from));
                }
                const auto& effects = expected[step][i];
                // Chips for the double click and the Master button carry no keys and are skipped
                // after the count check.
                if (effects.empty())
                    continue;
                ASSERT_EQ(keys.size(), effects.size()) << text.pairs[i].keys;
                for (std::size_t k = 0; k < keys.size(); ++k) {
                    EXPECT_TRUE(does(preset, keys[k], registry.at(effects[k])))
                        << keymap_display_name(preset) << ", tour step " << step + 1 << ": \""
                        << keys[k] << "\" of the chip \"" << text.pairs[i].keys << "\" ("
                        << text.pairs[i].label << ") should " << effects[k] << " (status \""
                        << app_->status.text << "\")";
                }
            }
        }
        // The bodies name the same keys as the chips.
        for (Language l : kAllLanguages) {
            const PresetKeyNames& keys = preset_key_names(preset);
            // Step 1's body must name the preset's loop key and step 5's body its WAV export key,
            // in every language.
            EXPECT_NE(tour_step_text(1, l, preset).body.find(keys.loop), std::string::npos);
            const std::string export_body = tour_step_text(5, l, preset).body;
            EXPECT_NE(export_body.find(keys.export_wav24), std::string::npos);
            // A preset whose WAV export key is not ⇧⌘E must not mention ⇧⌘E in the export step's
            // body.
            if (std::string_view(keys.export_wav24) != "⇧⌘E") {
                EXPECT_EQ(export_body.find("⇧⌘E"), std::string::npos) << export_body;
            }
        }
    }
}

}  // namespace
}  // namespace quillet::ui

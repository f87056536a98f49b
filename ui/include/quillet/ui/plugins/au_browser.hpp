// The plug-in browser: the body of the modal dialog `AudioUnitsModal`. It shows
// the scanned effects as cards, narrowed by a source tab, a group tab and a
// search text, marks the effects the target chain already holds, and hands the
// chosen one back to the modal layer as an `AuAddRequest`.
//
// The rows are rebuilt every frame from the catalogue (`quillet/au/au_catalogue.hpp`);
// the browser keeps no state outside its `AudioUnitsModal`. Its keys (Up, Down,
// Enter, Escape) are read from the frame's key events, whichever widget has
// the focus, and never consumed. What a key or a click does is in the plain
// functions below, which the tests check without a window.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quillet/au/au_catalogue.hpp"
#include "quillet/au/au_effect_info.hpp"
#include "quillet/core/project.hpp"
#include "quillet/gui/geometry.hpp"
#include "quillet/gui/input.hpp"
#include "quillet/settings/au_plugin_slot.hpp"
#include "quillet/ui/dialogs/modal_layer.hpp"
#include "quillet/ui/dialogs/pending_modal.hpp"
#include "quillet/ui/theme/theme.hpp"

namespace quillet::gui {
class Ui;
}  // namespace quillet::gui

namespace quillet::ui {

// Where the browser drew its parts and what it showed, for the tests and the
// window test's probe, which point at them.
struct AuBrowserDrawn {
    gui::Rect search;
    // None while the search text is empty.
    std::optional<gui::Rect> clear_search;
    gui::Rect rescan;
    // By `AuSourceFilter`, and by `AuGroup`.
    std::array<gui::Rect, 3> source_tabs{};
    std::array<std::string, 3> source_labels;
    std::array<gui::Rect, 5> group_tabs{};
    gui::Rect open_ui_check_box;
    // The cards in view: row index, rectangle, marked "Loaded".
    struct Card {
        std::size_t row = 0;
        gui::Rect rect;
        bool loaded = false;
    };
    std::vector<Card> cards;
    // The empty-list notice, the scanning notice, or nothing.
    std::string notice;
    // Where the empty-list notice's text lies, and the list's frame.
    gui::Rect notice_rect;
    gui::Rect list_frame;
    std::string target;
};

// What the browser reads besides its own state.
struct AuBrowserContext {
    Language language;
    const ThemePalette& palette;
    // None until a scan has finished.
    const std::optional<std::vector<au::AuEffectInfo>>& effects;
    bool scan_running = false;
    const core::Project& project;
    // Filled with what was drawn when given.
    AuBrowserDrawn* drawn = nullptr;
};

// Draws one frame of the browser on the modal layer's working copy; reports a
// close, a rescan and a plug-in to add through `flags`.
void draw_au_browser(gui::Ui& ui, AudioUnitsModal& browser, const AuBrowserContext& context,
                     ModalFlags& flags);

// ---- the rules, apart from drawing ----

// The browser's keys in this frame: pressed at least once (repeats count,
// modifiers do not matter).
struct AuBrowserKeys {
    bool down = false;
    bool up = false;
    bool enter = false;
    bool escape = false;
};
AuBrowserKeys au_browser_keys(const std::vector<gui::KeyEvent>& events);

// The selection after this frame's keys over `rows` rows: pulled into range,
// then at most one step, Down before Up; 0 without rows.
std::uint64_t step_au_selection(std::uint64_t selected, std::size_t rows,
                                const AuBrowserKeys& keys);

// (subtype, manufacturer) of every slot of a chain, in chain order.
using AuChainCodes = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
AuChainCodes chain_plugin_codes(const std::vector<settings::AuPluginSlot>& slots);
// The target chain's codes: the master chain for none, no pairs for a track
// that is gone.
AuChainCodes target_chain_codes(const core::Project& project, std::optional<std::uint64_t> target);
// The chain holds this effect: subtype and manufacturer (not the type) match.
bool au_effect_loaded(const au::AuEffectInfo& effect, const AuChainCodes& codes);

// The request for adding `effect` to the browser's target chain.
AuAddRequest au_add_request(const au::AuEffectInfo& effect, const AudioUnitsModal& browser);

// The footer's target text: the master bus, or the track by its name ("Track"
// standing in for a track that is gone).
std::string au_browser_target_text(Language language, const core::Project& project,
                                   std::optional<std::uint64_t> target);

// The descriptions of the platform's effects in `language`, indexed by
// `au::AuDescription`.
std::array<std::string_view, au::kAuDescriptionCount> au_descriptions(Language language);

// The rows for the browser's tabs and search text.
std::vector<au::AuBrowserEntry> au_browser_rows_for(const std::vector<au::AuEffectInfo>& effects,
                                                    const AudioUnitsModal& browser,
                                                    Language language);

// The list's height: what is left below the rows above it, less 36 for the
// footer, at least 260.
float au_browser_list_height(float available_height);
// The search field's width: the row's width less the buttons after it, at
// least 180.
float au_browser_search_width(float row_width, bool search_empty);

}  // namespace quillet::ui

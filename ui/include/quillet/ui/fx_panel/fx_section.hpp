// The card every section of the FX panel sits in and the protocol the pages
// follow for each section: card, header, the header's switch written into the
// effect, the body while the section is open, 6 points before the next card.
// The track page, the master page and the spectrogram settings all build
// their sections from these pieces.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "quillet/gui/color.hpp"
#include "quillet/gui/font.hpp"
#include "quillet/gui/function_ref.hpp"
#include "quillet/gui/ui.hpp"
#include "quillet/ui/app/preferences.hpp"
#include "quillet/ui/fx_panel/fx_panel_request.hpp"
#include "quillet/ui/theme/theme.hpp"

namespace quillet::ui {

// What a page hands to its pieces for one frame.
struct FxPage {
    const ThemePalette& palette;
    Language language;
    // Set by every piece that changes a value; the page's end turns it into
    // one revision step and the unsaved flag.
    bool& changed;
    // Where a piece writes a request: the panel's slot (track page) or the
    // page's own, handed on at its end (master page). A later write wins.
    FxRequestSlot& request;
};

// Between consecutive cards.
inline constexpr float kCardSpacing = 6.0f;

// A frame filled with `control`, a 1-point `border` outline, corner radius 7
// and 10 points of inner margin, as wide as the region. Its content is laid
// out top down with no spacing of its own: the sections add the spaces they
// want.
void section_card(gui::Ui& ui, const ThemePalette& palette,
                  gui::FunctionRef<void(gui::Ui&)> content);

// Text in the emphasised ("strong") style, placed as an item; senses clicks
// when `clickable`.
gui::Response strong_label(gui::Ui& ui, std::string_view text, gui::FontId font, gui::Color colour,
                           bool clickable = false);

// A section's title after its open arrow (pointing down while open, right
// while closed), in the emphasised style; senses clicks. The arrow is drawn,
// not a glyph, so no symbol face has to be baked for it.
gui::Response section_title(gui::Ui& ui, bool open, std::string_view title, gui::FontId font,
                            gui::Color colour);

// The colours of a section's knob groups: class A and class M while it is on,
// `text_faint` for both while it is off.
struct KnobColours {
    gui::Color accent;
    gui::Color muted;
};
KnobColours knob_colours(const ThemePalette& palette, bool on);

// What a section header saw this frame.
struct SectionHeaderClicks {
    // The switch flipped to this state.
    std::optional<bool> switched_to;
    bool title_clicked = false;
    // The summary of a closed section was clicked.
    bool summary_clicked = false;
    // The index of the header chip clicked, -1 for none.
    int chip = -1;
};

// The open flag after the header's clicks: switching a section on opens it,
// switching it off leaves it as it was; a title click flips it; a click on a
// closed section's summary opens it.
bool section_open_after(bool open, const SectionHeaderClicks& clicks);

struct HeaderChip {
    std::string_view label;
    bool selected = false;
};

struct SectionHeader {
    std::string_view title;
    // Shown while the section is closed.
    std::string_view summary;
    // The effect's `enabled` going in; none for a section without a switch.
    std::optional<bool> on;
    // Shown while the section is open, the first at the right edge.
    std::span<const HeaderChip> chips;
};

// The header row every section shares: the switch (`accent` when on), the
// title with its open arrow, then from the right edge the chips (open) or the
// summary (closed). Updates `open` by `section_open_after`.
SectionHeaderClicks section_header(gui::Ui& ui, const ThemePalette& palette,
                                   const SectionHeader& header, bool& open);

// The section protocol: the card; `header` draws the header row and returns a
// new on/off state or none; a new state is handed to `store_on` and sets the
// changed mark; `body` draws while `open` is set (possibly just set by the
// header); then the space before the next card. Returns the rectangle of the
// header row.
gui::Rect fx_section(gui::Ui& ui, FxPage& page, const bool& open,
                     gui::FunctionRef<std::optional<bool>(gui::Ui&)> header,
                     gui::FunctionRef<void(bool)> store_on, gui::FunctionRef<void(gui::Ui&)> body);

}  // namespace quillet::ui

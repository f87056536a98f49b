// Key texts in the interface are written with the modifier glyphs ⌘ ⌥ ⇧ ⌃; on
// Linux they are shown in the platform's form: ⌘ is Ctrl, ⌥ Alt, ⇧ Shift, ⌃
// Super, joined with '+' ("⇧⌘Z" reads "Ctrl+Shift+Z"). Every text that names a
// key goes through this one function before it is drawn.
#pragma once

#include <string>
#include <string_view>

namespace quillet::ui {

// Rewrites every run of modifier glyphs and the key after it; the rest of the
// text is kept. Key glyphs become names: ⌫ Backspace, ⌦ Delete, ← → ↑ ↓ the
// arrow names, ⏎ / ↩ Enter, ⎋ Esc. Alone, ⌫ ⌦ ⏎ ↩ ⎋ become their names too,
// while lone arrows stay arrows. A modifier glyph before a space or a colon
// names the modifier itself ("⇧: Ripple" reads "Shift: Ripple").
std::string linux_key_text(std::string_view text);

}  // namespace quillet::ui

// Font faces found through fontconfig, in place of a system font folder.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "quillet/gui/font.hpp"

namespace quillet::ui {

// A scalable face and the characters it covers.
class SystemFace {
  public:
    struct Charset;
    SystemFace(gui::FontFace face, std::shared_ptr<const Charset> charset)
        : face_(std::move(face)), charset_(std::move(charset)) {}
    const gui::FontFace& face() const { return face_; }
    bool covers(char32_t cp) const;

  private:
    gui::FontFace face_;
    std::shared_ptr<const Charset> charset_;
};

// The face fontconfig chooses for `family` (a family name or a generic name
// such as "sans-serif") in `lang` (an RFC 3066 tag, or empty), which must cover
// every character of `required`. When the preferred match misses one of them,
// the best scalable face that covers them all; none when no face does.
// With `monospace`, only fixed-pitch faces qualify.
std::optional<SystemFace> find_system_face(std::string_view family, std::string_view lang,
                                           std::u32string_view required, bool monospace = false);

// The best scalable sans-serif face that covers `cp`.
std::optional<SystemFace> find_face_covering(char32_t cp);

}  // namespace quillet::ui

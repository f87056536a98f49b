#include "quillet/gui/text_layout.hpp"

#include <vector>

#include "quillet/gui/gui.hpp"

namespace quillet::gui {

std::string elide_with(std::string_view text, float width,
                       const std::function<float(std::string_view)>& measure) {
    if (measure(text) <= width)
        return std::string(text);
    static constexpr std::string_view kEllipsis = "…";
    // Character boundaries, so a cut never splits a multi-byte character.
    std::vector<std::size_t> cuts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            cuts.push_back(i);
    }
    std::size_t lo = 0;  // number of characters known to fit
    std::size_t hi = cuts.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        const std::size_t bytes = mid < cuts.size() ? cuts[mid] : text.size();
        std::string candidate(text.substr(0, bytes));
        candidate += kEllipsis;
        if (measure(candidate) <= width) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    const std::size_t bytes = lo < cuts.size() ? cuts[lo] : text.size();
    std::string out(text.substr(0, bytes));
    out += kEllipsis;
    return out;
}

std::string elide_to_width(const Gui& gui, std::string_view text, FontId font, float width) {
    return elide_with(text, width, [&](std::string_view s) { return gui.text_size(s, font).x; });
}

}  // namespace quillet::gui

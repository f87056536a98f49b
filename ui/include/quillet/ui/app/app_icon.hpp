// The application icon, a 256 × 256 PNG embedded in the program.
#pragma once

#include <cstdint>
#include <span>

namespace quillet::ui {

std::span<const std::uint8_t> app_icon_png();

}  // namespace quillet::ui

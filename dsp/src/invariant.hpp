// Internal consistency checks of the DSP code: a failure is a programming
// error, not a condition of the input, so it stops the program with its text.
#pragma once

namespace quillet::dsp::detail {

[[noreturn]] void invariant_failed(const char* what) noexcept;

}  // namespace quillet::dsp::detail

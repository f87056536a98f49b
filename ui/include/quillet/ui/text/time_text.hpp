// Times as the interface writes them. Every text that shows a time goes through
// these functions, so that minutes and seconds are split the same way
// everywhere: the time is first rounded to the precision that is shown and only
// then split, so a time a hair below a whole minute reads "01:00.000", never
// "00:60.000".
#pragma once

#include <cstdint>
#include <string>

namespace quillet::ui {

// "{:02}:{:06.3f}": whole minutes (at least two digits, no upper limit), then
// seconds with three decimals, of frames / max(rate, 1). 65.5 s → "01:05.500".
std::string format_mm_ss(std::uint64_t frames, std::uint32_t rate);
// The same for a time in seconds; negative and non-finite times read as 0.
std::string format_mm_ss_seconds(double seconds);

// A tick label of the time ruler: "0s" below 0; below a minute "{:.0f}s" on a
// whole second (within 0.001), "{:.1f}s" on a tenth (within 0.01), else
// "{:.2f}s"; from a minute on "{}:{:02}" on a whole second (within 0.01), else
// "{}:{:04.1f}" (1:05, 1:05.5).
std::string format_ruler_time(double seconds);

}  // namespace quillet::ui

// Buffers of whole-selection size for the offline operations.
#pragma once

#include <cstddef>
#include <vector>

namespace quillet::dsp::detail {

// Makes room for `n` floats in `v` without writing them. Large requests ask
// the kernel to back the memory with huge pages before anything touches it:
// faulting in hundreds of megabytes one small page at a time can cost more
// than the signal processing that fills them. The advice is only a hint.
void reserve_large(std::vector<float>& v, std::size_t n);

// n zeros, reserved as above.
std::vector<float> zeroed_large(std::size_t n);

}  // namespace quillet::dsp::detail

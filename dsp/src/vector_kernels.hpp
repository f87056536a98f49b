// The inner loops of the sample-rate converter and the time stretch: dot
// products over short contiguous runs of floats. They are chosen once per
// process: an AVX2+FMA build where the processor has it, else the portable one.
// All are pure functions of their arguments and safe on any thread.
#pragma once

#include <cstddef>
#include <vector>

namespace quillet::dsp::detail {

struct VectorKernels {
    // Σ a[i]·b[i] over n values.
    float (*dot)(const float* a, const float* b, std::size_t n) noexcept;
    // Two signals against the same coefficients: *out0 = Σ x0[i]·h[i], *out1 = Σ x1[i]·h[i].
    void (*dot2)(const float* x0, const float* x1, const float* h, std::size_t n, float* out0,
                 float* out1) noexcept;
    // *cross = Σ a[i]·b[i], *energy = Σ b[i]².
    void (*cross_energy)(const float* a, const float* b, std::size_t n, float* cross,
                         float* energy) noexcept;
    // out[i] = w[0]·rows[i] + w[1]·rows[stride + i] + w[2]·rows[2·stride + i] + w[3]·rows[3·stride
    // + i].
    void (*blend4)(const float* rows, std::size_t stride, const float* w, float* out,
                   std::size_t n) noexcept;
};

const VectorKernels& vector_kernels() noexcept;

// Every set this processor can run, the portable one first (tests compare them).
std::vector<const VectorKernels*> supported_vector_kernels();

}  // namespace quillet::dsp::detail
